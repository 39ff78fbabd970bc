// Loading a scenario run's settings: which directories a run uses, how the
// scenario's names are completed, what the partner and link files switch,
// and what a second scenario of the same call starts from.
#include "runner/loading/settings_loading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/loading/partner_counters.h"
#include "runner_test_support.h"

namespace runner {
namespace {

using testing::FileBytes;
using testing::MessageOf;
using testing::PutFile;
using testing::Scenario;

class SettingsLoadingTest : public testing::RunnerHomeTest {
 protected:
  // The configuration's table: messages and crosswalks in maps/, sources in
  // in/, targets in out/, links in links/.
  void SetUp() override {
    RunnerHomeTest::SetUp();
    DirectoryTable table;
    table.SetRow(DirectoryKind::Message, "*.for", Path("maps"));
    table.SetRow(DirectoryKind::CrossWalk, "*.fil", Path("maps"));
    table.SetRow(DirectoryKind::Source, "*.*", Path("in"));
    table.SetRow(DirectoryKind::Target, "*.*", Path("out"));
    table.SetRow(DirectoryKind::DataLink, "*.lik", Path("links"));
    WriteConfiguration(table);
    MakeDirectory("links");
  }

  // Writes the line as S.bat in the home directory, makes a RunnerState for it through NewState
  // and runs LoadScenario once; the returned state holds the loaded result.
  std::unique_ptr<RunnerState> Load(const ScenarioLine& line) {
    auto state = NewState(WriteScenario("S.bat", line));
    LoadScenario(*state);
    return state;
  }
};

TEST_F(SettingsLoadingTest, APartnerWithoutTableRunsInTheConfigurationsDirectories) {
  // The partner has no CODE lines, so the run's directories are the configuration's table as set
  // in SetUp.
  PutFile(Path("P.ini"), "DESC+Acme\r\nJOBCNT+41\r\n");
  const auto state = Load(Scenario("P.ini"));

  Directories expected;
  expected[DirectoryKind::Message] = Path("maps");
  expected[DirectoryKind::CrossWalk] = Path("maps");
  expected[DirectoryKind::Source] = Path("in");
  expected[DirectoryKind::Target] = Path("out");
  expected[DirectoryKind::DataLink] = Path("links");
  EXPECT_EQ(state->directories, expected);

  const ScenarioHolder& s = state->scenario;
  // The holder's fields map to the arguments. BatchEdit is the scenario file and Scenarioedit the
  // partner. FormatEdit and destformatedit are the source and target messages, FileEdit and
  // DestFileEdit the source and target files, FIlterEdit the crosswalk, and DBedit and DestDbEdit
  // the two links.
  EXPECT_EQ(s.BatchEdit, Path("S.bat"));
  EXPECT_EQ(s.Scenarioedit, Path("P.ini"));
  EXPECT_EQ(s.FormatEdit, Path("maps/IN.for"));
  EXPECT_EQ(s.destformatedit, Path("maps/OUT.for"));
  EXPECT_EQ(s.FileEdit, Path("in/in.txt"));
  EXPECT_EQ(s.FIlterEdit, Path("maps/MAP.fil"));
  EXPECT_EQ(s.DestFileEdit, Path("out/out.txt"));
  EXPECT_EQ(s.DBedit, "@");
  EXPECT_EQ(s.DestDbEdit, "@");
  EXPECT_EQ(state->partnerFile, Path("P.ini"));
  // BusinessPartner is the partner file's name without its directory and extension, so the full
  // path of P.ini gives P.
  EXPECT_EQ(state->BusinessPartner, "P");
  EXPECT_EQ(state->partner.Value(Key::PartnerName), "Acme");
}

TEST_F(SettingsLoadingTest, APartnerTableMovesTheTargetDirectoryOnlyForWhatIsBuiltLater) {
  // The scenario's names are completed before the partner file is read, so
  // a relative target lands in the configuration's target directory; an
  // AUTO target is named later, in the run directories, which are by then
  // the partner's.
  PutFile(Path("P.ini"), "CODE+Target Files\r\nCODE+*.*\r\nCODE+/partner/out\r\nDESC+Acme\r\n");
  const auto relative = Load(Scenario("P.ini"));
  EXPECT_EQ(relative->scenario.DestFileEdit, Path("out/out.txt"));
  EXPECT_EQ(relative->directories[DirectoryKind::Target], "/partner/out");
  EXPECT_EQ(relative->directories[DirectoryKind::Source], Path("in"));

  ScenarioLine line = Scenario("P.ini");
  line[ScenarioArgument::TargetFile] = "AUTO";
  const auto automatic = Load(line);
  EXPECT_EQ(automatic->scenario.DestFileEdit, "AUTO");
  EXPECT_EQ(automatic->directories[DirectoryKind::Target], "/partner/out");
}

TEST_F(SettingsLoadingTest, NamesTheTableLeavesRelativeLieInTheHomeDirectory) {
  PutFile(Path("P.ini"), "DESC+Acme\r\n");
  ScenarioLine line = Scenario("P.ini");
  // A / or a backslash in a name keeps the table from completing it, so the name is taken relative
  // to the home directory, with the backslash turned into /.
  line[ScenarioArgument::SourceMessage] = "sub/x.for";
  line[ScenarioArgument::TargetMessage] = "sub\\y.for";
  line[ScenarioArgument::NextScenario] = "B.bat";
  const auto state = Load(line);
  EXPECT_EQ(state->scenario.FormatEdit, Path("sub/x.for"));
  EXPECT_EQ(state->scenario.destformatedit, Path("sub/y.for"));
  EXPECT_EQ(state->NextScenario, Path("B.bat"));

  // A relative scenario file too.
  RunnerState relative("Kalmora", "S.bat", "kalmora.ini", Home(), testing::FixedClock());
  LoadScenario(relative);
  EXPECT_EQ(relative.scenario.BatchEdit, Path("S.bat"));
}

TEST_F(SettingsLoadingTest, MarkersStayAsWritten) {
  PutFile(Path("P.ini"), "DESC+Acme\r\n");
  ScenarioLine line = Scenario("P.ini");
  // Database specs holding a |, the XMLMAPPER marker and empty names must reach the scenario
  // unchanged, with no directory put before them.
  line[ScenarioArgument::SourceFile] = "ADOINS|DSN=x|7|in.txt|";
  line[ScenarioArgument::TargetFile] = "ADOTRG|DSN=x|AUTO|";
  line[ScenarioArgument::SourceMessage] = "XMLMAPPER";
  line[ScenarioArgument::CrossWalk] = "";
  line[ScenarioArgument::TargetMessage] = "";
  const auto state = Load(line);
  EXPECT_EQ(state->scenario.FileEdit, "ADOINS|DSN=x|7|in.txt|");
  EXPECT_EQ(state->scenario.DestFileEdit, "ADOTRG|DSN=x|AUTO|");
  EXPECT_EQ(state->scenario.FormatEdit, "XMLMAPPER");
  EXPECT_EQ(state->scenario.FIlterEdit, "");
  EXPECT_EQ(state->scenario.destformatedit, "");
  EXPECT_EQ(state->NextScenario, "");
}

TEST_F(SettingsLoadingTest, PartnerKeysSetTheRunsSwitches) {
  struct Case {
    const char* name;
    const char* lines;
    bool saveMapping;
    const char* ackSide;
    int notifyAuthKind;
  };
  // The defaults are save-mapping on, acknowledgement side S and notification authentication kind
  // 0. FASD+Target turns the side to D, ERROAU+Simple Login makes the kind 1, and values not
  // listed keep the default.
  const std::vector<Case> cases = {
      {"no lines: the defaults", "", true, "S", 0},
      {"SAVMAP+N switches save-mapping off", "SAVMAP+N\r\n", false, "S", 0},
      {"SAVMAP+Y leaves it on", "SAVMAP+Y\r\n", true, "S", 0},
      {"FASD+Target acknowledges on the target check", "FASD+Target\r\n", true, "D", 0},
      {"FASD+Source", "FASD+Source\r\n", true, "S", 0},
      {"FASD+ of no listed value keeps the default", "FASD+Both\r\n", true, "S", 0},
      {"ERROAU+Simple Login", "ERROAU+Simple Login\r\n", true, "S", 1},
      {"ERROAU+ of no listed value keeps the default", "ERROAU+Kerberos\r\n", true, "S", 0},
  };
  for (const Case& c : cases) {
    // Each case rewrites P.ini and loads a fresh state, so no case starts from another case's
    // values.
    PutFile(Path("P.ini"), c.lines);
    const auto state = Load(Scenario("P.ini"));
    EXPECT_EQ(state->scenario.SaveMapping, c.saveMapping) << c.name;
    // The run's save-mapping switch and the partner record's flag must agree.
    EXPECT_EQ(state->partner.Flag(Key::SaveMapping), c.saveMapping) << c.name;
    EXPECT_EQ(state->AckSide, c.ackSide) << c.name;
    EXPECT_EQ(state->NotifyAuthKind, c.notifyAuthKind) << c.name;
  }
}

TEST_F(SettingsLoadingTest, ASecondScenarioStartsFromTheDefaultsNotTheFirstPartners) {
  PutFile(Path("A.ini"),
          "CODE+Target Files\r\nCODE+*.*\r\nCODE+/a/out\r\n"
          "FASD+Target\r\nERROAU+Simple Login\r\nSAVMAP+N\r\n");
  // The target link's SMTPAU+Simple Login sets the run's SMTP authentication kind to 1.
  PutFile(Path("links/mail.lik"), "SDBLNK+N\r\nSMTPAU+Simple Login\r\n");
  PutFile(Path("B.ini"), "DESC+Bravo\r\n");
  ScenarioLine first = Scenario("A.ini");
  first[ScenarioArgument::TargetLink] = "mail.lik";
  const std::string firstFile = WriteScenario("A.bat", first);
  const std::string secondFile = WriteScenario("B.bat", Scenario("B.ini"));

  auto state = NewState(firstFile);
  LoadScenario(*state);
  EXPECT_EQ(state->AckSide, "D");
  EXPECT_EQ(state->NotifyAuthKind, 1);
  EXPECT_EQ(state->SmtpAuthKind, 1);
  EXPECT_EQ(state->directories[DirectoryKind::Target], "/a/out");

  // The same state is loaded again from B.bat. Every switch that A.ini or mail.lik set must return
  // to its default, the target link must be gone, and the target directory must again be the
  // configuration's.
  state->BatchFile = secondFile;
  LoadScenario(*state);
  EXPECT_EQ(state->AckSide, "S");
  EXPECT_EQ(state->NotifyAuthKind, 0);
  EXPECT_EQ(state->SmtpAuthKind, 0);
  EXPECT_TRUE(state->scenario.SaveMapping);
  EXPECT_FALSE(state->scenario.targetLink.has_value());
  EXPECT_EQ(state->directories[DirectoryKind::Target], Path("out"));
  // B, taken from B.ini, shows that the second partner was read.
  EXPECT_EQ(state->BusinessPartner, "B");
}

TEST_F(SettingsLoadingTest, LinksAreReadWithoutManualInputAndTheTargetsTimeOutWins) {
  PutFile(Path("P.ini"), "DESC+Acme\r\n");
  struct Case {
    const char* name;
    const char* source;
    const char* target;
    int timeOut;
  };
  // The time-out is at least 600, and the target's wins when it is above 600. So 300 and none give
  // 600, 900 and 600 give the source's 900, and 900 and 700 give the target's 700.
  const std::vector<Case> cases = {
      {"no time-out above 600", "SDBLNK+Y\r\nDATABASE+DSN=a\r\nCTIMEOUT+300\r\n",
       "SDBLNK+Y\r\nDATABASE+DSN=b\r\n", 600},
      {"the source's above 600", "SDBLNK+Y\r\nDATABASE+DSN=a\r\nCTIMEOUT+900\r\n",
       "SDBLNK+Y\r\nDATABASE+DSN=b\r\nCTIMEOUT+600\r\n", 900},
      {"both above 600: the target's", "SDBLNK+Y\r\nDATABASE+DSN=a\r\nCTIMEOUT+900\r\n",
       "SDBLNK+Y\r\nDATABASE+DSN=b\r\nCTIMEOUT+700\r\n", 700},
  };
  ScenarioLine line = Scenario("P.ini");
  line[ScenarioArgument::SourceLink] = "source.lik";
  line[ScenarioArgument::TargetLink] = "target.lik";
  for (const Case& c : cases) {
    PutFile(Path("links/source.lik"), c.source);
    PutFile(Path("links/target.lik"), c.target);
    const auto state = Load(line);
    // The login and query time-outs both get the chosen value.
    EXPECT_EQ(state->scenario.linkConnection.loginTimeoutSeconds, c.timeOut) << c.name;
    EXPECT_EQ(state->scenario.linkConnection.queryTimeoutSeconds, c.timeOut) << c.name;
    EXPECT_EQ(state->scenario.sourceLink->database.connectionString, "DSN=a") << c.name;
    EXPECT_EQ(state->scenario.targetLink->database.connectionString, "DSN=b") << c.name;
  }

  // The files set the manual flags, a POP3 host and SMTPAU+None. Loading leaves the manual and
  // POP3-receive flags off while keeping the host, and None gives kind 0.
  PutFile(Path("links/source.lik"), "SDBLNK+N\r\nMANURC+Y\r\nPOP3HO+mail.example.com\r\n");
  PutFile(Path("links/target.lik"), "SDBLNK+N\r\nMANUSD+Y\r\nSMTPAU+None\r\n");
  const auto manual = Load(line);
  EXPECT_FALSE(manual->scenario.sourceLink->Flag(LinkKey::ManualReceive));
  EXPECT_FALSE(manual->scenario.targetLink->Flag(LinkKey::ManualSend));
  EXPECT_FALSE(manual->scenario.sourceLink->Flag(LinkKey::Pop3Receive));
  EXPECT_EQ(manual->scenario.sourceLink->Value(LinkKey::Pop3Host), "mail.example.com");
  EXPECT_EQ(manual->SmtpAuthKind, 0);
}

TEST_F(SettingsLoadingTest, ParameterRowsAreEmptiedBeforeALinkIsRead) {
  PutFile(Path("P.ini"), "DESC+Acme\r\n");
  // The STORPROC line gives one parameter row whose first cell is p1.
  PutFile(Path("links/source.lik"), "SDBLNK+Y\r\nDATABASE+DSN=a\r\nSTORPROC+p1,n,ftString\r\n");
  PutFile(Path("links/target.lik"), "SDBLNK+Y\r\nDATABASE+DSN=b\r\n");
  ScenarioLine line = Scenario("P.ini");
  line[ScenarioArgument::SourceLink] = "source.lik";
  line[ScenarioArgument::TargetLink] = "target.lik";
  const auto state = Load(line);
  ASSERT_EQ(state->scenario.sourceLink->database.parameterRows.size(), 1u);
  EXPECT_EQ(state->scenario.sourceLink->database.parameterRows[0][0], "p1");

  // Loading the same side again gives the file's rows, not twice as many.
  loadlink(*state);
  EXPECT_EQ(state->scenario.sourceLink->database.parameterRows.size(), 1u);
  // paraminit_source on its own empties the source side's rows.
  paraminit_source(*state);
  EXPECT_TRUE(state->scenario.sourceLink->database.parameterRows.empty());
}

TEST_F(SettingsLoadingTest, BadFilesFailNamingTheFileOrTheValue) {
  PutFile(Path("P.ini"), "DESC+Acme\r\n");
  PutFile(Path("links/slow.lik"), "SDBLNK+Y\r\nDATABASE+DSN=a\r\nCTIMEOUT+ten\r\n");
  struct Case {
    const char* name;
    ScenarioArgument argument;
    const char* value;
    std::string message;
  };
  // Partner names are looked for in the home directory and link names in links/; a time-out that
  // is no integer fails with the value quoted.
  const std::vector<Case> cases = {
      {"missing partner file", ScenarioArgument::BusinessPartner, "Q.ini",
       "File not found: " + Path("Q.ini")},
      {"missing source link", ScenarioArgument::SourceLink, "none.lik",
       "File not found: " + Path("links/none.lik")},
      {"missing target link", ScenarioArgument::TargetLink, "none.lik",
       "File not found: " + Path("links/none.lik")},
      {"a time-out that is no number", ScenarioArgument::SourceLink, "slow.lik",
       "'ten' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    ScenarioLine line = Scenario("P.ini");
    line[c.argument] = c.value;
    auto state = NewState(WriteScenario("S.bat", line));
    EXPECT_EQ(MessageOf([&] { LoadScenario(*state); }), c.message) << c.name;
  }

  // A missing scenario and, after its removal, a missing configuration fail with the same
  // file-not-found form.
  auto noScenario = NewState(Path("none.bat"));
  EXPECT_EQ(MessageOf([&] { LoadScenario(*noScenario); }), "File not found: " + Path("none.bat"));

  std::filesystem::remove(Path("kalmora.ini"));
  auto noConfiguration = NewState(WriteScenario("S.bat", Scenario("P.ini")));
  EXPECT_EQ(MessageOf([&] { LoadScenario(*noConfiguration); }),
            "File not found: " + Path("kalmora.ini"));
}

TEST_F(SettingsLoadingTest, AFailedLinkLeavesItsSideAtTheDefaults) {
  PutFile(Path("P.ini"), "DESC+Acme\r\n");
  PutFile(Path("links/source.lik"), "SDBLNK+Y\r\nDATABASE+DSN=a\r\nCTIMEOUT+900\r\n");
  ScenarioLine line = Scenario("P.ini");
  line[ScenarioArgument::SourceLink] = "source.lik";
  // The first load succeeds with DSN=a and a time-out of 900; the file is then rewritten with a
  // time-out that is no number.
  const auto state = Load(line);
  PutFile(Path("links/source.lik"), "SDBLNK+Y\r\nDATABASE+DSN=b\r\nCTIMEOUT+slow\r\n");
  EXPECT_THROW(loadlink(*state), SettingsError);
  ASSERT_TRUE(state->scenario.sourceLink.has_value());
  // After the failed reload the source side equals a new default source link, holding neither
  // DSN=a from the first load nor DSN=b from the half-read file.
  EXPECT_EQ(*state->scenario.sourceLink, DataLink(LinkSide::Source, state->settingsStore));
}

TEST_F(SettingsLoadingTest, SavetransChangesOnlyTheCounterLineAndKeepsEditsMadeMeanwhile) {
  const std::string loaded = "DESC+Acme\r\nUSRSEC+Y\r\nISACNT+7\r\nJOBCNT+41\r\nWEFM+Y\r\n";
  PutFile(Path("P.ini"), loaded);
  const auto state = Load(Scenario("P.ini"));
  // The workbench saves the partner meanwhile.
  const std::string edited = "DESC+Acme Ltd\r\nUSRSEC+Y\r\nISACNT+7\r\nJOBCNT+41\r\nWEFM+Y\r\n";
  PutFile(Path("P.ini"), edited);

  // Only the in-memory counter changes, to 8. savetrans reads the file as it is now and replaces
  // just the ISACNT line, so the newer description stays.
  state->partner.SetValue(Key::InterchangeCounter, "8");
  savetrans(*state, Key::InterchangeCounter);
  EXPECT_EQ(FileBytes(Path("P.ini")),
            "DESC+Acme Ltd\r\nUSRSEC+Y\r\nISACNT+8\r\nJOBCNT+41\r\nWEFM+Y\r\n");

  std::filesystem::remove(Path("P.ini"));
  // With the partner file gone, savetrans fails naming it and creates no new file.
  EXPECT_EQ(MessageOf([&] { savetrans(*state, Key::InterchangeCounter); }),
            "File not found: " + Path("P.ini"));
  EXPECT_FALSE(std::filesystem::exists(Path("P.ini")));
}

TEST(CounterLineTest, TheLineReadersTakeIsTheLineChanged) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  // The line changed is the last one that starts with the tag after any leading blanks, which is
  // the one readers take. Line ends and other lines keep their bytes. When no line matches, a
  // CRLF-ended line is added, first adding a CRLF after an unterminated last line.
  const std::vector<Case> cases = {
      {"the value only", "DESC+A\r\nJOBCNT+41\r\nNULLDF+\r\n",
       "DESC+A\r\nJOBCNT+42\r\nNULLDF+\r\n"},
      {"the last of two lines", "JOBCNT+1\r\nJOBCNT+41\r\n", "JOBCNT+1\r\nJOBCNT+42\r\n"},
      {"leading blanks kept", "  JOBCNT+41\r\n", "  JOBCNT+42\r\n"},
      {"LF line ends kept", "DESC+A\nJOBCNT+41\nWEFM+Y\n", "DESC+A\nJOBCNT+42\nWEFM+Y\n"},
      {"a last line without line end", "DESC+A\r\nJOBCNT+41", "DESC+A\r\nJOBCNT+42"},
      {"an empty value", "JOBCNT+\r\n", "JOBCNT+42\r\n"},
      {"no line: one added", "DESC+A\r\n", "DESC+A\r\nJOBCNT+42\r\n"},
      {"no line and no last line end", "DESC+A", "DESC+A\r\nJOBCNT+42\r\n"},
      {"an empty file", "", "JOBCNT+42\r\n"},
      {"a tag inside another line is no counter", "DESC+JOBCNT+41\r\n",
       "DESC+JOBCNT+41\r\nJOBCNT+42\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithCounterLine(c.before, Key::JobCounter, "42"), c.after) << c.name;
  }
}

}  // namespace
}  // namespace runner
