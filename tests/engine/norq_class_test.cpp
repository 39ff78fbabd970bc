// The translator as its callers see it: the class "norq.EDI" created through
// a class registry of the test's own, members reached by name.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <regex>
#include <string>
#include <vector>

#include "engine_test_files.h"
#include "platform/automation/client.h"
#include "platform/base/ui_hook.h"

namespace {

using engine_test::DataFile;
using engine_test::OwnDirectory;
using engine_test::ReadFile;
using engine_test::WriteFile;

// The properties that read back exactly as put. transdll, KeywordValues and ErrorRecords are not
// here: the first is invoked, not set, and the other two reject a put.
const char* const kProperties[] = {
    "ErrorFile",  "AckSwitch",   "MapSwitch",  "AutoMapFile", "SourceFile", "SourceMapFile",
    "FilterFile", "DestMapFile", "DestFile",   "TrnTabDir",   "StdTabDir",  "DBgridUse",
    "ExtSet",     "ExtChar",     "JobNum",     "SepVal",      "IsaNum",     "USdate",
    "TBlanks",    "LZeros",      "DebugYN",    "SaveEMemo",   "ViewTLog",   "SaveTlog",
    "ePartner",   "ProjectCode", "BatFileDir", "DBrunType",   "rslt"};

// Each test gets its own directory. That directory also holds the class registry that
// KALMORA_CLASSES points to, so "norq.EDI" is created from the test's own registry.
class NorqClass : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = OwnDirectory();
    const std::string registry = (dir_ / "classes").string();
    // Set before the library is registered and the object is created, so the registry under dir_
    // is the one in effect for both. The final 1 overwrites any value an earlier test left.
    setenv("KALMORA_CLASSES", registry.c_str(), 1);
    automation::RegisterLibrary(NORQ_LIBRARY);
    edi_ = automation::Object::Create("norq.EDI");
  }

  // Builds a path inside the test's own directory. Used for files a run writes and for files that
  // must be missing.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Everything a run needs; JobNum and IsaNum stay empty.
  void SetRunnable() {
    // Both switches must parse as integers: an empty, non-numeric or space-padded value makes the
    // run fail.
    edi_.Set("AckSwitch", "0");
    edi_.Set("MapSwitch", "1");
    edi_.Set("ErrorFile", Path("error.log"));
    edi_.Set("AutoMapFile", Path("map.txt"));
    // Inputs come from the shared test data; everything the run writes goes to the test's own
    // directory.
    edi_.Set("SourceFile", DataFile("orders.txt"));
    edi_.Set("SourceMapFile", DataFile("orders.for"));
    edi_.Set("DestMapFile", DataFile("orders.for"));
    edi_.Set("FilterFile", DataFile("orders.fil"));
  }

  std::filesystem::path dir_;
  automation::Object edi_;
};

// Checked one by one, so a change to any member's id fails and names that member.
TEST_F(NorqClass, MembersHaveTheirDispatchIds) {
  struct Member {
    const char* name;
    int32_t dispid;
  };
  const Member members[] = {
      {"DBgridUse", 1},     {"transdll", 2},    {"ExtSet", 3},         {"ErrorFile", 4},
      {"AckSwitch", 5},     {"MapSwitch", 6},   {"AutoMapFile", 7},    {"SourceFile", 8},
      {"SourceMapFile", 9}, {"FilterFile", 10}, {"DestMapFile", 11},   {"DestFile", 12},
      {"TrnTabDir", 13},    {"StdTabDir", 14},  {"ExtChar", 15},       {"JobNum", 16},
      {"SepVal", 17},       {"IsaNum", 18},     {"USdate", 19},        {"TBlanks", 20},
      {"LZeros", 21},       {"DebugYN", 22},    {"SaveEMemo", 23},     {"ViewTLog", 24},
      {"SaveTlog", 25},     {"ePartner", 26},   {"ProjectCode", 27},   {"BatFileDir", 28},
      {"DBrunType", 29},    {"rslt", 30},       {"KeywordValues", 31}, {"ErrorRecords", 32},
  };
  for (const Member& member : members) {
    EXPECT_EQ(edi_.DispId(member.name), member.dispid) << member.name;
  }
}

TEST_F(NorqClass, PropertiesStartEmptyAndReadBackAsPut) {
  // A fresh object answers every property with an empty string.
  for (const char* name : kProperties) EXPECT_EQ(edi_.Get(name), "") << name;
  for (const char* name : kProperties) {
    // The value carries bytes outside ASCII, so a property that altered or cut non-ASCII text
    // would not read back equal.
    edi_.Set(name, std::string(name) + " \xE9\xFF value");
  }
  for (const char* name : kProperties) {
    EXPECT_EQ(edi_.Get(name), std::string(name) + " \xE9\xFF value") << name;
  }
}

TEST_F(NorqClass, ARunFillsRsltAndZeroesEmptyCounters) {
  SetRunnable();
  // Neither JobNum nor IsaNum was set. The run writes "0" back into both, and the third
  // slash-separated field of rslt shows the IsaNum it used.
  edi_.Invoke("transdll");
  EXPECT_EQ(edi_.Get("rslt"), "0/4/0////");
  EXPECT_EQ(edi_.Get("JobNum"), "0");
  EXPECT_EQ(edi_.Get("IsaNum"), "0");

  // A non-empty IsaNum is kept as is and echoed: 41 gives "0/4/41////".
  edi_.Set("IsaNum", "41");
  edi_.Invoke("transdll");
  EXPECT_EQ(edi_.Get("rslt"), "0/4/41////");
  EXPECT_EQ(edi_.Get("IsaNum"), "41");

  // Both runs add to the same error log, each with one START / ERRORS = 0 / END block ending in CR
  // LF. The whole file must be exactly two such blocks.
  const std::regex log(
      "(START: [0-9/]{10} [0-9:]{8}\r\nERRORS = 0\r\nEND: [0-9/]{10} [0-9:]{8}\r\n){2}");
  EXPECT_TRUE(std::regex_match(ReadFile(Path("error.log")), log)) << ReadFile(Path("error.log"));
  // Although it ran twice, the map file holds one run's records, so each run writes it afresh.
  EXPECT_EQ(ReadFile(Path("map.txt")),
            "#1\tHDR\t\tORDERNO\t\tORDERDATE\t\r\n\t()\tPO-1\t31012024\r\n"
            "#2\tLIN\t\tITEM\t\tQTY\t\r\n\t()\tWIDGET\t12\r\n"
            "#4\tLIN\t\tITEM\t\tQTY\t\r\n\t()\tBOLT\t7\r\n");
}

TEST_F(NorqClass, ANonNumericDatabaseSwitchRunsAsZero) {
  SetRunnable();
  // Unlike the two switches, a non-numeric DBgridUse does not fail the run; the result equals the
  // default run's.
  edi_.Set("DBgridUse", "rows");
  edi_.Invoke("transdll");
  EXPECT_EQ(edi_.Get("rslt"), "0/4/0////");
}

TEST_F(NorqClass, AFailedCallNamesTheCauseAndKeepsTheLastResult) {
  SetRunnable();
  edi_.Invoke("transdll");
  // Every later comparison takes this result as the last good one.
  ASSERT_EQ(edi_.Get("rslt"), "0/4/0////");

  struct Case {
    const char* property;
    std::string value;
    std::string message;  // a part of the failure's message
  };
  const Case cases[] = {
      {"AckSwitch", "", "AckSwitch: '' is not a valid integer value"},
      {"AckSwitch", "yes", "AckSwitch: 'yes' is not a valid integer value"},
      {"MapSwitch", "1 ", "MapSwitch: '1 ' is not a valid integer value"},
      {"SourceMapFile", Path("none.for"), Path("none.for")},
      {"SourceFile", Path("none.txt"), Path("none.txt")},
      {"ErrorFile", Path("none/error.log"), Path("none/error.log")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    SetRunnable();
    // IsaNum 9 is set on every failing case. rslt still reads "0/4/0////" afterwards, so a failed
    // run writes nothing into rslt, not even the echoed counter.
    edi_.Set("IsaNum", "9");
    // Only one property differs from a runnable setup. The SetRunnable call at the top of each
    // pass undoes the previous case's change.
    edi_.Set(c.property, c.value);
    try {
      edi_.Invoke("transdll");
      ADD_FAILURE() << "no failure";
    } catch (const automation::Error& e) {
      // A substring check: for the file cases the message only needs to contain the path.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(edi_.Get("rslt"), "0/4/0////");
  }

  // The same object and a new one both run again.
  SetRunnable();
  // After six failed runs the same object still runs, and the new IsaNum shows in rslt.
  edi_.Set("IsaNum", "5");
  edi_.Invoke("transdll");
  EXPECT_EQ(edi_.Get("rslt"), "0/4/5////");
  // The new object gets only these five properties; the map and filter files stay empty.
  automation::Object other = automation::Object::Create("norq.EDI");
  for (const char* name : {"AckSwitch", "MapSwitch", "ErrorFile", "AutoMapFile", "SourceFile"}) {
    other.Set(name, edi_.Get(name));
  }
  other.Invoke("transdll");
  // No source definition was copied over: every non-empty record is an
  // unrecognized segment.
  EXPECT_EQ(other.Get("rslt"), "3/1/0///1|S1|||||1|S1|||||2|S1|||||/");
}

// The keyword values and error records of a run, whole: a "/" inside a
// keyword value cuts rslt's field 5 short, never these two.
TEST_F(NorqClass, KeywordValuesAndErrorRecordsReadWholeAfterARun) {
  SetRunnable();
  // The shared filter file is edited in memory and written to the test's directory, so the data
  // file itself never changes.
  std::string crosswalk = ReadFile(DataFile("orders.fil"));
  // The first row's FORMULA cell: the order number becomes a keyword value.
  const std::string firstFormula = "MAP+ORDERNO\r\nMAP+\r\n";
  // The search starts one byte past the first "MAP+ORDERNO". The match replaced is therefore a
  // later one that is followed by an empty "MAP+" cell.
  const std::size_t at = crosswalk.find(firstFormula, crosswalk.find("MAP+ORDERNO") + 1);
  ASSERT_NE(at, std::string::npos);
  crosswalk.replace(at, firstFormula.size(), "MAP+ORDERNO\r\nMAP+KEYWORD\r\n");
  WriteFile(Path("keyword.fil"), crosswalk);
  // The order number contains a "/". The second record "XYZ" is not recognized and becomes error
  // record 2.
  WriteFile(Path("orders.txt"), "HDR\tPO/1\t31012024\r\nXYZ\r\nLIN\tBOLT\t7\r\n");
  edi_.Set("FilterFile", Path("keyword.fil"));
  edi_.Set("SourceFile", Path("orders.txt"));

  EXPECT_EQ(edi_.Get("KeywordValues"), "");
  EXPECT_EQ(edi_.Get("ErrorRecords"), "");
  edi_.Invoke("transdll");
  // The keyword value's own "/" sits among rslt's separators. The two properties below hold the
  // same values with no splitting to undo.
  EXPECT_EQ(edi_.Get("rslt"), "1/2/0//PO/1|/2|S1|||||/");
  EXPECT_EQ(edi_.Get("KeywordValues"), "PO/1|");
  EXPECT_EQ(edi_.Get("ErrorRecords"), "2|S1|||||");

  // A failed run leaves them with rslt; a caller never puts them.
  edi_.Set("SourceFile", Path("none.txt"));
  // Fails because the source file is missing.
  EXPECT_THROW(edi_.Invoke("transdll"), automation::Error);
  EXPECT_EQ(edi_.Get("KeywordValues"), "PO/1|");
  EXPECT_EQ(edi_.Get("ErrorRecords"), "2|S1|||||");
  for (const char* name : {"KeywordValues", "ErrorRecords"}) {
    try {
      // A put must raise exactly this message and leave the value unchanged.
      edi_.Set(name, "x");
      ADD_FAILURE() << name << " was put";
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.what(), std::string(name) + " is a read-only property");
    }
    EXPECT_NE(edi_.Get(name), "x");
  }
}

// The translator is a library that keeps its insides to itself; a box it
// raises in the middle of a run still reaches the hook its host installed.
TEST_F(NorqClass, ABoxOfARunReachesTheHostsHook) {
  std::vector<std::string> asked;
  // Plays the host: records each box's kind and text, and answers Cancel.
  base::SetUiHook([&asked](const base::BoxRequest& box) {
    asked.push_back(box.kind + ": " + box.text);
    return base::BoxAnswer::Cancel;  // no further step boxes in this run
  });
  SetRunnable();
  // "Y" makes the run raise step boxes.
  edi_.Set("DebugYN", "Y");
  edi_.Invoke("transdll");
  // Removed right after the run, so no later code reaches a lambda that holds this test's local
  // vector.
  base::SetUiHook({});
  ASSERT_EQ(asked.size(), 1u);
  // rfind from position 0 tests for the prefix only.
  EXPECT_EQ(asked[0].rfind("step: ", 0), 0u) << asked[0];
  // The error log must contain no "no dialog shown" note.
  EXPECT_EQ(ReadFile(Path("error.log")).find("no dialog shown"), std::string::npos);
}

}  // namespace
