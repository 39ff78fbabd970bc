// The runner's automation class as its callers reach it: libexecute_norq.so
// registered in a class registry of the test's own beside the translator,
// objects created by ProgID, members by name.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pipeline_test_support.h"
#include "platform/automation/client.h"

namespace runner {
namespace {

namespace fs = std::filesystem;
using testing::kCleanOrder;
using testing::MessageOf;
using testing::PutFile;

// ProgID under which the registered library's class is created; every test reaches the object only
// through this name and its member names.
constexpr const char* kProgId = "execute_norq.RUNNORQ";
// Output properties in the order Outputs reads them, so each expected vector below lists the Rslt,
// Coreci, ErFileName and MapFileName values in that order.
const std::vector<std::string> kOutputs = {"Rslt", "Coreci", "ErFileName", "MapFileName"};

class RunnorqClassTest : public testing::PipelineHomeTest {
 protected:
  void SetUp() override {
    PipelineHomeTest::SetUp();
    // The library is registered before any test creates an object by ProgID. P.ini's ELOG line
    // places the logs under logs/, which is where the expected ErFileName and MapFileName values
    // lie.
    automation::RegisterLibrary(EXECUTE_NORQ_LIBRARY);
    PutFile(Path("P.ini"), "ELOG+" + Path("logs") + "\r\n");
    WriteScenario("S.bat", OrdersScenario());
  }

  // Each call creates a new object, so its outputs start empty, as AFreshObjectHasEmptyOutputs
  // checks; only the four input properties are set.
  automation::Object Runner(const std::string& batchFile) {
    automation::Object runner = automation::Object::Create(kProgId);
    runner.Set("ProdName", "Kalmora");
    runner.Set("BatchFile", batchFile);
    runner.Set("ProdIni", "kalmora.ini");
    runner.Set("HomeDir", Home());
    return runner;
  }

  static std::vector<std::string> Outputs(const automation::Object& runner) {
    std::vector<std::string> values;
    for (const std::string& name : kOutputs) values.push_back(runner.Get(name));
    return values;
  }
};

TEST_F(RunnorqClassTest, MembersHaveTheirDispatchIdentifiers) {
  const automation::Object runner = automation::Object::Create(kProgId);
  const std::vector<std::string> members = {"GetData",  "PostData", "CrossWalk", "ProdName",
                                            "BatchFile", "ProdIni", "HomeDir",   "Rslt",
                                            "Coreci",   "ErFileName", "MapFileName"};
  // The expected dispatch identifier is the list position plus one: GetData is 1, CrossWalk 3,
  // HomeDir 7 and MapFileName 11.
  for (std::size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(runner.DispId(members[i]), static_cast<int32_t>(i + 1)) << members[i];
  }
}

TEST_F(RunnorqClassTest, AFreshObjectHasEmptyOutputs) {
  const automation::Object runner = automation::Object::Create(kProgId);
  EXPECT_EQ(Outputs(runner), (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(RunnorqClassTest, CrossWalkReportsTheLastJob) {
  PutFile(Path("in/c.txt"), "HDR\tPO-2\t01022024\r\nLIN\tNUT\t3\r\n");
  // The scenario is rewritten with *.txt as its source file, which takes in c.txt as well as a.txt
  // and makes the call run two jobs.
  WriteScenario("S.bat", [&] {
    ScenarioLine line = OrdersScenario();
    line[ScenarioArgument::SourceFile] = "*.txt";
    return line;
  }());
  automation::Object runner = Runner(Path("S.bat"));
  runner.Invoke("CrossWalk");

  // a.txt in job 1, c.txt in job 2 (its items took interchange 1): the
  // outputs are those of the check of c.txt's target.
  EXPECT_EQ(Outputs(runner), (std::vector<std::string>{"0/2/1////", "2", Path("logs/error2.log"),
                                                        Path("logs/Destination_Mapping2.xls")}));
}

TEST_F(RunnorqClassTest, GetDataAndPostDataReportTheirOwnJob) {
  automation::Object runner = Runner(Path("S.bat"));
  // GetData is the object's first call, so its files carry job number 1; the next call's files
  // carry 2.
  runner.Invoke("GetData");
  EXPECT_EQ(Outputs(runner), (std::vector<std::string>{"0/3/0////", "3", Path("logs/error1.log"),
                                                        Path("logs/Source_Mapping1.xls")}));

  // A new call translates nothing: no result of an earlier call.
  PutFile(Path("out/b.txt"), kCleanOrder);
  runner.Invoke("PostData");
  EXPECT_EQ(Outputs(runner), (std::vector<std::string>{"", "0", Path("logs/error2.log"),
                                                        Path("logs/Source_Mapping2.xls")}));
}

TEST_F(RunnorqClassTest, AFailedCallNamesTheScenarioAndKeepsTheOutputs) {
  automation::Object runner = Runner(Path("S.bat"));
  runner.Invoke("CrossWalk");
  const std::vector<std::string> before = Outputs(runner);

  // Pointing BatchFile at a file that does not exist makes this call fail without changing any
  // output.
  runner.Set("BatchFile", Path("missing.bat"));
  const std::string message = MessageOf([&] { runner.Invoke("CrossWalk"); });
  EXPECT_EQ(message, "File not found: " + Path("missing.bat"));
  EXPECT_EQ(Outputs(runner), before);

  // The same object goes on working.
  runner.Set("BatchFile", Path("S.bat"));
  // ErFileName ends in 2 although two calls came before, so the failed call took no job number.
  runner.Invoke("CrossWalk");
  EXPECT_EQ(runner.Get("ErFileName"), Path("logs/error2.log"));
}

TEST_F(RunnorqClassTest, AnUnknownMemberFailsNamingIt) {
  automation::Object runner = automation::Object::Create(kProgId);
  // Only a substring is checked, so the wording around the member name is free to change.
  const std::string invoke = MessageOf([&] { runner.Invoke("RunScenario"); });
  const std::string get = MessageOf([&] { runner.Get("Result"); });
  EXPECT_NE(invoke.find("RunScenario"), std::string::npos) << invoke;
  EXPECT_NE(get.find("Result"), std::string::npos) << get;
}

}  // namespace
}  // namespace runner
