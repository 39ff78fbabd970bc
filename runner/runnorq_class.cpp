// The runner's automation class "execute_norq.RUNNORQ": four input strings,
// three methods that each run a scenario through the run driver, and four
// output strings that a method sets only when its run succeeds, so a failed
// call leaves the outputs of the last good one.
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/automation/server.h"
#include "runner/database/statement_runner.h"
#include "runner/driver/run_driver.h"
#include "runner/pipeline/pipeline_seams.h"
#include "runner/transports/network_transports.h"

namespace runner {

namespace {

// Dispids 1 to 3 are the methods and 4 to 11 the properties; Invoke and Run switch on these
// numbers, so each one must stay in step with its row in kMembers.
enum Dispid : int32_t {
  kGetData = 1,
  kPostData = 2,
  kCrossWalk = 3,
  kProdName = 4,
  kBatchFile = 5,
  kProdIni = 6,
  kHomeDir = 7,
  kRslt = 8,
  kCoreci = 9,
  kErFileName = 10,
  kMapFileName = 11,
};

// One row of the member table: the name a client asks for, its dispid, and whether it is called or
// read and written.
struct Member {
  const char* name;
  Dispid dispid;
  automation::MemberKind kind;
};

// RunnorqClassInfo copies these rows into the class info in this order; the array size, 11, must
// equal the number of rows.
constexpr std::array<Member, 11> kMembers = {{
    {"GetData", kGetData, automation::MemberKind::Method},
    {"PostData", kPostData, automation::MemberKind::Method},
    {"CrossWalk", kCrossWalk, automation::MemberKind::Method},
    {"ProdName", kProdName, automation::MemberKind::Property},
    {"BatchFile", kBatchFile, automation::MemberKind::Property},
    {"ProdIni", kProdIni, automation::MemberKind::Property},
    {"HomeDir", kHomeDir, automation::MemberKind::Property},
    {"Rslt", kRslt, automation::MemberKind::Property},
    {"Coreci", kCoreci, automation::MemberKind::Property},
    {"ErFileName", kErFileName, automation::MemberKind::Property},
    {"MapFileName", kMapFileName, automation::MemberKind::Property},
}};

// Builds the description the automation server publishes: library, interface and coclass names
// with their identifiers, the ProgID, and one member per row of kMembers.
automation::ClassInfo RunnorqClassInfo() {
  automation::ClassInfo info;
  info.libraryName = "execute_norq";
  info.helpString = "execute_norq Library";
  info.version = "1.0";
  info.libid = "{971DA7D0-9011-46C2-A5CA-47A7B3C55228}";
  info.interfaceName = "IRUNNORQ";
  info.iid = "{0B6F4DF0-C94F-4F8D-A9F8-A026751C2DE1}";
  info.coclassName = "RUNNORQ";
  info.clsid = "{3239A9B1-D459-4FA4-AFC5-E59F19D34D6B}";
  info.progId = "execute_norq.RUNNORQ";
  for (const Member& member : kMembers) info.members.push_back({member.name, member.dispid, member.kind});
  return info;
}

// The database steps and transports every run of the library uses.
PipelineSeams LibrarySeams() {
  // Function-local statics are built on the first call and live until program exit, so every run
  // gets the same two objects and they outlive each run.
  static LinkStatements database;
  static NetworkTransports transports;
  return PipelineSeams{database, transports};
}

// The served object: its property values live in the PropertyBag base, and only the three method
// dispids do any work.
class TRUNNORQ : public automation::PropertyBag {
 public:
  // Arguments are ignored because each method reads its inputs from the properties. The result is
  // always an empty string. A property's dispid reaches the default case and throws
  // std::invalid_argument.
  std::string Invoke(const automation::MemberInfo& member,
                     const std::vector<std::string>&) override {
    switch (member.dispid) {
      case kGetData:
        Run(RunMethod::GetData);
        break;
      case kPostData:
        Run(RunMethod::PostData);
        break;
      case kCrossWalk:
        Run(RunMethod::CrossWalk);
        break;
      default:
        throw std::invalid_argument(member.name + " is not a method");
    }
    return std::string();
  }

 private:
  // Reads the four input properties by dispid, runs the scenario with the shared seams, then
  // assigns the four output properties.
  void Run(RunMethod method) {
    RunInputs inputs;
    inputs.BatchFile = Value(kBatchFile);
    inputs.HomeDir = Value(kHomeDir);
    inputs.ProdName = Value(kProdName);
    inputs.ProdIni = Value(kProdIni);
    const RunOutputs outputs = RunCall(method, inputs, LibrarySeams());
    Value(kRslt) = outputs.Rslt;
    Value(kErFileName) = outputs.ErFileName;
    Value(kMapFileName) = outputs.MapFileName;
    Value(kCoreci) = outputs.Coreci;
  }
};

}  // namespace

}  // namespace runner

const std::vector<automation::ServedClass>& ServedClasses() {
  // Built once on the first call; each call of the factory makes a new TRUNNORQ, so two objects
  // never share property values.
  static const std::vector<automation::ServedClass> classes{
      {runner::RunnorqClassInfo(), [] { return std::make_unique<runner::TRUNNORQ>(); }}};
  return classes;
}
