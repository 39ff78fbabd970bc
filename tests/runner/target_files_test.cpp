// The target file helpers: automatic target names, line-break cleaning and
// the .rnm envelope, each rewrite after a dated backup that never replaces
// another.
#include "runner/targets/target_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "runner/logs/run_logs.h"
#include "runner_test_support.h"

namespace runner {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::MessageOf;
using testing::PutFile;
using testing::Scenario;

// Every test gets a configuration whose Source row points at in and whose Target row points at out
// under the scratch home, and those directories exist together with logs.
class TargetFilesTest : public testing::RunnerHomeTest {
 protected:
  void SetUp() override {
    RunnerHomeTest::SetUp();
    DirectoryTable table;
    table.SetRow(DirectoryKind::Source, "*.*", Path("in"));
    table.SetRow(DirectoryKind::Target, "*.*", Path("out"));
    WriteConfiguration(table);
    for (const char* directory : {"in", "out", "logs"}) MakeDirectory(directory);
  }

  // A job of partner P with these lines; the scenario reads in/a.txt into
  // the target field given.
  std::unique_ptr<RunnerState> Job(const std::string& partnerLines,
                                   const std::string& target = "b.txt") {
    // ELOG comes first and points at logs, so openlog below opens the error log there; the partner
    // lines given must end in CRLF like it.
    PutFile(Path("P.ini"), "ELOG+" + Path("logs") + "\r\n" + partnerLines);
    ScenarioLine line = Scenario("P.ini");
    line[ScenarioArgument::SourceFile] = "a.txt";
    line[ScenarioArgument::TargetFile] = target;
    auto state = NewState(WriteScenario("S.bat", line));
    // The scenario is loaded before openlog, which needs the partner settings it reads.
    LoadScenario(*state);
    openlog(*state);
    return state;
  }

  // A sorted set of bare file names, so a directory's content compares equal whatever order the
  // listing gives.
  std::set<std::string> Names(const std::string& directory) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path(directory))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(TargetFilesTest, AutomaticNamesTakeEveryPartInOrder) {
  struct Case {
    const char* name;
    std::string partnerLines;
    std::string target;  // the scenario's target field
    std::string source;
    std::string jobNumber;
    std::string expected;
  };
  // The first case turns job number 0042 into 42, so the number is used as an integer. A target
  // holding a directory keeps that directory, with backslashes read as slashes, while a bare AUTO
  // lands in out. @SFNAME takes the source name up to its first dot, so orders.2024.dat with
  // AUTOXT+out gives orders.out. With no parts only the directory and its slash remain.
  const Case cases[] = {
      {"date, text and job number",
       "AUTOX1+ORD\r\nAUTODT+Y\r\nAUTOX2+_\r\nAUTONO+Y\r\nAUTOXT+txt\r\n", Path("orders/AUTO"), "",
       "0042", Path("orders/ORD240305_42.txt")},
      {"every part", "AUTOX1+A\r\nAUTODT+Y\r\nAUTOTM+Y\r\nAUTOX2+B\r\nAUTONO+Y\r\nAUTOXT+edi\r\n",
       "sub\\AUTO", "", "7", Path("sub/A240305140709B7.edi")},
      {"bare AUTO", "AUTOX1+ORD\r\n", "AUTO", "", "1", Path("out/ORD")},
      {"the source's name", "AUTOX1+@SFNAME\r\nAUTOXT+out\r\n", "AUTO", Path("in/orders.2024.dat"),
       "1", Path("out/orders.out")},
      {"no parts", "", Path("x/AUTO"), "", "1", Path("x/")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = Job(c.partnerLines, c.target);
    // An empty source leaves the scenario's own FileEdit as it is.
    if (!c.source.empty()) state->scenario.FileEdit = c.source;
    state->job.jobNumber = c.jobNumber;
    autofilename(*state);
    EXPECT_EQ(state->scenario.DestFileEdit, c.expected);
  }
}

TEST_F(TargetFilesTest, AnAutomaticNumberNeedsAWholeJobNumber) {
  auto state = Job("AUTONO+Y\r\n", "AUTO");
  state->job.jobNumber = "4x";
  // The job number must convert in full; the trailing x makes the conversion fail with this
  // message.
  EXPECT_EQ(MessageOf([&] { autofilename(*state); }), "'4x' is not a valid integer value");
}

TEST(WithoutLineBreaksTest, EveryLineBreakGoesAndWrappingCountsBytes) {
  const std::string line200(200, 'x');
  const std::string split = std::string(120, 'x') + "\r\n" + std::string(80, 'x') + "\n";
  struct Case {
    const char* name;
    std::string bytes;
    bool wrap;
    std::string expected;
  };
  // Line breaks are removed before wrapping, so the 120 and 80 byte lines join into 200 bytes and
  // are cut at 80 and 160. An input of exactly 80 bytes ends with CRLF after wrapping. Lone CRs
  // and LFs are dropped and the byte E9 is kept.
  const Case cases[] = {
      {"200 bytes wrapped", line200, true,
       std::string(80, 'x') + "\r\n" + std::string(80, 'x') + "\r\n" + std::string(40, 'x')},
      {"two lines wrapped", split, true,
       std::string(80, 'x') + "\r\n" + std::string(80, 'x') + "\r\n" + std::string(40, 'x')},
      {"two lines, no wrap", split, false, line200},
      {"exactly 80 wrapped", std::string(80, 'x') + "\r\n", true, std::string(80, 'x') + "\r\n"},
      {"lone CRs and 8-bit bytes", "a\rb\xE9\r\n\nc", false,
       "ab\xE9"
       "c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutLineBreaks(c.bytes, c.wrap), c.expected) << c.name;
  }
}

TEST(RnmEnvelopeTest, FiveBytesBecomeSeventeen) {
  // The envelope adds 8 bytes before the content and 4 zero bytes after it, so 5 bytes become 5 +
  // 12 = 17.
  EXPECT_EQ(RnmEnvelope("ABCDE"), std::string("\x00\x01\x01\x00\x00\x00\x00\x05"
                                              "ABCDE\x00\x00\x00\x00",
                                              17));
  // The length, most significant byte first.
  const std::string envelope = RnmEnvelope(std::string(0x010203, 'z'));
  // A length of 0x010203 fills bytes 4 to 7, so the length field has room for four bytes.
  EXPECT_EQ(envelope.substr(4, 4), std::string("\x00\x01\x02\x03", 4));
  EXPECT_EQ(envelope.size(), 0x010203u + 12);
}

TEST_F(TargetFilesTest, CleaningActsOnTheSideItsFlagNames) {
  struct Case {
    const char* name;
    std::string partnerLines;
    int side;
    bool sourceCleaned;
    bool targetCleaned;
  };
  // CRLFFM acts only when sideFlag is 0 and only on the source file; CRLFTO acts only when
  // sideFlag is 1 and only on the target file. Any other pairing leaves both files as they were.
  const Case cases[] = {
      {"CRLFFM+Y on the source side", "CRLFFM+Y\r\n", 0, true, false},
      {"CRLFFM+Y on the target side", "CRLFFM+Y\r\n", 1, false, false},
      {"CRLFTO+Y on the target side", "CRLFTO+Y\r\n", 1, false, true},
      {"CRLFTO+Y on the source side", "CRLFTO+Y\r\n", 0, false, false},
      {"neither", "", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutFile(Path("in/a.txt"), "A\r\nB\r\n");
    PutFile(Path("out/b.txt"), "C\r\nD\r\n");
    auto state = Job(c.partnerLines);
    state->translation.sideFlag = c.side;
    cleancrlf(*state);
    EXPECT_EQ(FileBytes(Path("in/a.txt")), c.sourceCleaned ? "AB" : "A\r\nB\r\n");
    EXPECT_EQ(FileBytes(Path("out/b.txt")), c.targetCleaned ? "CD" : "C\r\nD\r\n");
    // The directories are made again so each case starts without the backups of the case before.
    fs::remove_all(Path("in"));
    fs::remove_all(Path("out"));
    MakeDirectory("in");
    MakeDirectory("out");
  }
}

// Both steps back up b.rnm within the same second. The second backup gets _2 after the timestamp
// instead of replacing the first, and it holds the cleaned ABCDE that the envelope then wraps.
TEST_F(TargetFilesTest, CleaningAndTheEnvelopeOfOneSecondKeepBothBackups) {
  PutFile(Path("out/b.rnm"), "ABC\r\nDE\r\n");
  auto state = Job("CRLFTO+Y\r\nWRAP80+N\r\n", "b.rnm");
  state->translation.sideFlag = 1;
  cleancrlf(*state);
  writernm(*state);

  EXPECT_EQ(FileBytes(Path("out/b.rnm")), std::string("\x00\x01\x01\x00\x00\x00\x00\x05"
                                                      "ABCDE\x00\x00\x00\x00",
                                                      17));
  EXPECT_EQ(FileBytes(Path("out/05_03_2024_14_07_09_b.rnm")), "ABC\r\nDE\r\n");
  EXPECT_EQ(FileBytes(Path("out/05_03_2024_14_07_09_2_b.rnm")), "ABCDE");
  EXPECT_EQ(Names("out"), (std::set<std::string>{"b.rnm", "05_03_2024_14_07_09_b.rnm",
                                                 "05_03_2024_14_07_09_2_b.rnm"}));
}

TEST_F(TargetFilesTest, WithoutABackupTheFileStaysAsItWasAndALineSaysWhy) {
  PutFile(Path("in/a.txt"), "A\r\nB\r\n");
  auto state = Job("CRLFFM+Y\r\n");
  // The Source directory is pointed at a directory that does not exist, so the backup copy fails
  // and cleaning must leave a.txt alone.
  fs::remove_all(Path("in-backups"));
  state->directories[DirectoryKind::Source] = Path("in-backups");
  state->translation.sideFlag = 0;
  cleancrlf(*state);

  EXPECT_EQ(FileBytes(Path("in/a.txt")), "A\r\nB\r\n");
  // The log is closed before it is read back, and its last line carries the reason from the failed
  // copy.
  CloseErrorLog(*state);
  const std::string log = FileBytes(state->job.errorLogPath);
  EXPECT_TRUE(log.ends_with(
      "BACKUP NOT MADE, FILE LEFT AS IT WAS: Cannot copy file " + Path("in/a.txt") + " to " +
      Path("in-backups/05_03_2024_14_07_09_a.txt") + ": No such file or directory\r\n"))
      << log;
}

}  // namespace
}  // namespace runner
