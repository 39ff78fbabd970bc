// The pipeline of one source file, run as the driver runs it: jobs opened
// with openlog, the real translator reached through the class registry,
// small definitions of the test's own, and a recording stand-in for the
// database steps and transports that shows which of them ran, in order.
#include "runner/pipeline/pipeline.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pipeline_test_support.h"
#include "platform/base/ui_hook.h"
#include "run_database_test_support.h"
#include "runner/logs/job_files.h"

namespace runner {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::kCleanOrder;
using testing::kFixedNow;
using testing::kOrderWithTwoErrors;
using testing::LinesOf;
using testing::PutFile;
using testing::RecordingSeams;
using testing::RunnerLines;
using Lines = std::vector<std::string>;

// Every timestamped runner line below is expected to carry this time.
const std::string kNow = kFixedNow;

// Job builds a job state from partner-file lines and a scenario line. ErrorLog, RunLogLines and
// Counts read the job's log output under Path("logs").
class PipelineTest : public testing::PipelineHomeTest {
 protected:
  // The target link out.lik: FTP upload, HTTP send, mail with note.txt and
  // the target attached.
  ScenarioLine DeliveringScenario() {
    // In the link file, SDBLNK+N keeps database steps out of the delivery, and the three Y flags
    // turn on mail, FTP upload and HTTP send. ATT0+ names the mail's extra attachment.
    PutFile(Path("links/out.lik"),
            "SDBLNK+N\r\nSMTPGO+Y\r\nSMTPDX+Y\r\nFTPUGO+Y\r\nHTTPSD+Y\r\nATT0+" + Path("note.txt") +
                "\r\n");
    ScenarioLine line = OrdersScenario();
    line[ScenarioArgument::TargetLink] = "out.lik";
    return line;
  }

  // The calls RecordingSeams records for one delivery, in their fixed order: FTP, then HTTP, then
  // mail. The mail line lists the attachment before the target.
  Lines Deliveries(const std::string& target) const {
    return {"UploadByFtp " + target, "SendByHttp " + target,
            "SendMail " + Path("note.txt") + " " + target};
  }

  // calls records each step by name and argument, failOn makes the named step fail, and
  // notifications collects each notification mail.
  RecordingSeams seams_;
};

TEST_F(PipelineTest, ACleanFileIsTranslatedCheckedDeliveredAndLogged) {
  auto state = Job("", DeliveringScenario());
  // translatefile runs the whole pipeline for the scenario's file: translation, check, delivery,
  // moves, logs and notification.
  translatefile(*state, seams_.Seams());

  EXPECT_EQ(seams_.calls, Deliveries(Path("out/b.txt")));
  // RunnerLines keeps only the runner's own lines of the error log, dropping the translations'
  // lines.
  EXPECT_EQ(RunnerLines(ErrorLog()),
            (Lines{"CHECK DESTINATION FILE START: " + kNow, "TRANSLATION ENDED: " + kNow}));
  // Two translations appended their lines between the runner's.
  EXPECT_EQ(LinesOf(ErrorLog()).size(), 12u + 2 * 3 + 2);
  EXPECT_EQ(FileBytes(Path("out/b.txt")),
            "HDR\tPO-1\t\t\r\nLIN\tWIDGET\t12\t\r\nLIN\tBOLT\t7\t\r\n");
  // Both mapping logs carry the job number, 1 here.
  EXPECT_TRUE(fs::exists(Path("logs/Source_Mapping1.xls")));
  EXPECT_TRUE(fs::exists(Path("logs/Destination_Mapping1.xls")));
  ASSERT_EQ(RunLogLines().size(), 1u);
  // Counts gives source records, checked target records and E, the job's error count: "3,3,0" is a
  // clean run.
  EXPECT_EQ(Counts(RunLogLines()[0]), "3,3,0");
  // Without PROC+ the source is neither moved nor changed.
  EXPECT_EQ(FileBytes(Path("in/a.txt")), kCleanOrder);
  // The job has ended: its log closed, the partner's job lock free.
  EXPECT_FALSE(state->job.errorLog.IsOpen());
  EXPECT_FALSE(state->job.jobLock.held());
}

// ERRMGO+Y stops the job on mapping errors, NOTIER+Y notifies on errors and ERSDIR+ names the
// source error directory. JOBCNT+11 makes this job 12, so the error log is error12 and the moved
// source takes the ".12" suffix.
TEST_F(PipelineTest, MappingErrorsStopBeforeTheCheckAndMoveTheSource) {
  PutFile(Path("in/a.txt"), kOrderWithTwoErrors);
  auto state = Job("ERRMGO+Y\r\nNOTIER+Y\r\nERSDIR+" + Path("err") + "\r\nJOBCNT+11\r\n",
                   DeliveringScenario());
  MakeDirectory("err");
  translatefile(*state, seams_.Seams());

  EXPECT_FALSE(fs::exists(Path("in/a.txt")));
  EXPECT_EQ(FileBytes(Path("err/a.txt.12")), kOrderWithTwoErrors);
  // The job stopped before the check, so no destination mapping log was made.
  EXPECT_FALSE(fs::exists(Path("logs/Destination_Mapping12.xls")));
  // No check, no delivery; the run log and the notification all the same.
  EXPECT_EQ(seams_.calls, Lines{"SendNotification"});
  EXPECT_EQ(RunnerLines(ErrorLog("12")),
            Lines{"PROCESS INTERRUPTED - MAPPING ERRORS NOT ALLOWED: " + kNow});
  ASSERT_EQ(RunLogLines().size(), 1u);
  // The stopped job reports no records, only its two errors.
  EXPECT_EQ(Counts(RunLogLines()[0]), "0,0,2");
}

// The stricter "N1..1" target definition makes a two-digit quantity fail the check. With ERROGO+Y
// the errors stop the job, and ERTDIR+ receives the target.
TEST_F(PipelineTest, ErrorsOfTheCheckStopBeforeDeliveryAndMoveOnlyTheTarget) {
  PutFile(Path("maps/out.for"), testing::OrdersDefinition("N1..1"));
  auto state = Job("ERROGO+Y\r\nERTDIR+" + Path("errt") + "\r\n", DeliveringScenario());
  MakeDirectory("errt");
  translatefile(*state, seams_.Seams());

  // No notification either, since neither NOTIER+ nor NOTIAL+ is set.
  EXPECT_EQ(seams_.calls, Lines{});
  EXPECT_EQ(RunnerLines(ErrorLog()),
            (Lines{"CHECK DESTINATION FILE START: " + kNow, "TRANSLATION ENDED: " + kNow,
                   "PROCESS INTERRUPTED - ERRORS NOT ALLOWED: " + kNow}));
  EXPECT_FALSE(fs::exists(Path("out/b.txt")));
  EXPECT_TRUE(fs::exists(Path("errt/b.txt.1")));
  // The source stays, to be translated again once the definitions are mended.
  EXPECT_EQ(FileBytes(Path("in/a.txt")), kCleanOrder);
  EXPECT_EQ(Counts(RunLogLines()[0]), "3,3,1");
}

// NOERDE+Y skips the check, so the same failing definition never runs and the target is delivered.
TEST_F(PipelineTest, WithoutTheCheckTheSameTargetIsDelivered) {
  PutFile(Path("maps/out.for"), testing::OrdersDefinition("N1..1"));
  auto state = Job("ERROGO+Y\r\nNOERDE+Y\r\nERTDIR+" + Path("errt") + "\r\n", DeliveringScenario());
  translatefile(*state, seams_.Seams());

  EXPECT_EQ(seams_.calls, Deliveries(Path("out/b.txt")));
  EXPECT_FALSE(fs::exists(Path("logs/Destination_Mapping1.xls")));
  // TR is the source translation's record count.
  EXPECT_EQ(Counts(RunLogLines()[0]), "3,3,0");
}

TEST_F(PipelineTest, ASourceOnlyRunNeverChecks) {
  // Built with 0 as the third argument, this job runs only the source side.
  auto state = Job("", DeliveringScenario(), 0);
  translatefile(*state, seams_.Seams());

  EXPECT_EQ(RunnerLines(ErrorLog()), Lines{"TRANSLATION ENDED: " + kNow});
  EXPECT_FALSE(fs::exists(Path("logs/Destination_Mapping1.xls")));
  // The second count is 0 because no check read the target.
  EXPECT_EQ(Counts(RunLogLines()[0]), "3,0,0");
  EXPECT_EQ(seams_.calls, Deliveries(Path("out/b.txt")));
}

// JOBCNT+6 makes this job 7, so both sides move into done with the ".7" suffix. The runner's last
// line names the directory.
TEST_F(PipelineTest, ProcessedFilesOfBothSidesTakeTheJobNumber) {
  auto state = Job("PROC+" + Path("done") + "\r\nPROCBX+Both\r\nJOBCNT+6\r\n");
  MakeDirectory("done");
  translatefile(*state, seams_.Seams());

  EXPECT_EQ(FileBytes(Path("done/a.txt.7")), kCleanOrder);
  EXPECT_TRUE(fs::exists(Path("done/b.txt.7")));
  EXPECT_FALSE(fs::exists(Path("in/a.txt")));
  EXPECT_FALSE(fs::exists(Path("out/b.txt")));
  EXPECT_EQ(RunnerLines(ErrorLog("7")).back(),
            "PROCESSED FILE COPIED TO DIRECTORY : " + Path("done"));
}

// A target of the same name already in done is not overwritten: the move fails with "File exists",
// the source still moves, and the failure line comes just before the final PROCESSED line.
TEST_F(PipelineTest, ATargetThatCannotBeMovedStaysWithALineNamingIt) {
  MakeDirectory("done");
  PutFile(Path("done/b.txt.1"), "an earlier job's target");
  auto state = Job("PROC+" + Path("done") + "\r\nPROCBX+Both\r\n");
  translatefile(*state, seams_.Seams());

  EXPECT_TRUE(fs::exists(Path("out/b.txt")));
  EXPECT_EQ(FileBytes(Path("done/b.txt.1")), "an earlier job's target");
  EXPECT_TRUE(fs::exists(Path("done/a.txt.1")));
  const Lines lines = RunnerLines(ErrorLog());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Cannot move file " + Path("out/b.txt") + " to " +
                                         Path("done/b.txt.1") + ": File exists");
  EXPECT_EQ(lines.back(), "PROCESSED FILE COPIED TO DIRECTORY : " + Path("done"));
}

// A processed-file or error-directory move that fails leaves its file in
// place and is an error of the job: E counts it and NOTIER+ tells.
struct FailedMoveCase {
  // partner is added after NOTIER+Y, source is what in/a.txt holds, and counts is the run-log line
  // expected for the case.
  const char* name;
  std::string partner;
  std::string source;
  std::string counts;
};

TEST_F(PipelineTest, AMoveThatFailsIsAnErrorOfTheJobAndNotifies) {
  const std::vector<FailedMoveCase> cases = {
      {"processed target already there", "PROC+" + Path("done") + "\r\nPROCBX+Both\r\n",
       kCleanOrder, "3,3,1"},
      {"error directory missing", "ERRMGO+Y\r\nERSDIR+" + Path("missing") + "\r\n",
       kOrderWithTwoErrors, "0,0,3"},
  };
  // Each case starts from empty logs and done directories, so it is job 1 again with a single
  // run-log line.
  for (const FailedMoveCase& c : cases) {
    fs::remove_all(Path("logs"));
    fs::remove_all(Path("done"));
    MakeDirectory("logs");
    MakeDirectory("done");
    // The earlier target in done matters only to the PROC+ case, where it blocks the target's
    // move.
    PutFile(Path("done/b.txt.1"), "an earlier job's target");
    PutFile(Path("in/a.txt"), c.source);
    seams_.calls.clear();
    auto state = Job("NOTIER+Y\r\n" + c.partner);
    translatefile(*state, seams_.Seams());

    // The source stays in place unless the case is PROC+, whose source move succeeds as in the
    // previous test.
    EXPECT_TRUE(fs::exists(Path("in/a.txt")) || c.partner.starts_with("PROC+")) << c.name;
    ASSERT_EQ(RunLogLines().size(), 1u) << c.name;
    // The failed move adds one to E: 0 becomes 1 in the PROC+ case, and two mapping errors become
    // 3 when the error directory is missing.
    EXPECT_EQ(Counts(RunLogLines()[0]), c.counts) << c.name;
    EXPECT_EQ(seams_.calls, Lines{"SendNotification"}) << c.name;
    EXPECT_NE(ErrorLog().find("Cannot move file "), std::string::npos) << c.name;
  }
}

// A target named with the .rnm extension is also kept unwrapped under a timestamped name. The file
// under its own name becomes the envelope: an 8-byte header, the translated bytes and four zero
// bytes.
TEST_F(PipelineTest, AnRnmTargetIsWrappedBeforeItsCheck) {
  ScenarioLine line = OrdersScenario();
  line[ScenarioArgument::TargetFile] = "b.rnm";
  auto state = Job("", line);
  translatefile(*state, seams_.Seams());

  const std::string translated = "HDR\tPO-1\t\t\r\nLIN\tWIDGET\t12\t\r\nLIN\tBOLT\t7\t\r\n";
  EXPECT_EQ(FileBytes(Path("out/05_03_2024_14_07_09_b.rnm")), translated);
  const std::string envelope = FileBytes(Path("out/b.rnm"));
  EXPECT_EQ(envelope,
            std::string("\x00\x01\x01\x00\x00\x00\x00\x29", 8) + translated + std::string(4, '\0'));
  // The check read the envelope: its first record, which begins with the
  // marker, is no segment of the target definition.
  EXPECT_EQ(Counts(RunLogLines()[0]), "3,3,1");
  // The error line quotes record 1 as read from the envelope, beginning with the 8 header bytes.
  EXPECT_NE(ErrorLog().find("RECORD #1 : " + envelope.substr(0, 8) + "HDR\tPO-1"),
            std::string::npos);
}

TEST_F(PipelineTest, KeywordsAndErrorsAreStoredWithTheSideOfTheirTranslation) {
  // A SQLite database, reached through ODBC, receives the run's keyword, error and log rows.
  const std::string database = testing::SqliteConnectionString(Path("run.db"));
  {
    // The setup connection is scoped so it closes before the job opens its own.
    odbc::Connection setup(database);
    testing::CreateRunTables(setup, "sqlite.sql");
  }
  // One unknown record in the source; a quantity of two digits fails the
  // check's stricter definition.
  PutFile(Path("in/a.txt"), "HDR\tPO/1\t31012024\r\nXYZ\r\nLIN\tWIDGET\t12\r\n");
  PutFile(Path("maps/out.for"), testing::OrdersDefinition("N1..1"));
  auto state = Job("DBSERV+" + database + "\r\n");
  translatefile(*state, seams_.Seams());

  odbc::Connection check(database);
  EXPECT_EQ(testing::Rows(check, "SELECT * FROM EDI_Keywords"), Lines{"P|1|S|PO/1"});
  // One error row per side: S for the source translation and T for the checked target, each with
  // its own detail.
  EXPECT_EQ(testing::Rows(check, "SELECT * FROM EDI_Errors ORDER BY ST"),
            (Lines{"P|1|S|2|S1||||", "P|1|T|2|D5||LIN|QTY|12"}));
  EXPECT_EQ(testing::Rows(check,
                          "SELECT SourceRecords, SourceErrors, TargetRecords, "
                          "TargetErrors FROM Edi_Log"),
            Lines{"2|1|2|1"});
}

// Two files run through one state; openlog starts the second job before its translation.
TEST_F(PipelineTest, EachMailCarriesOnlyItsOwnTarget) {
  auto state = Job("", DeliveringScenario());
  translatefile(*state, seams_.Seams());
  PutFile(Path("in/c.txt"), kCleanOrder);
  state->scenario.FileEdit = Path("in/c.txt");
  state->scenario.DestFileEdit = Path("out/d.txt");
  openlog(*state);
  translatefile(*state, seams_.Seams());

  // Each delivery makes three calls with the mail last, so indexes 2 and 5 are the two mails, each
  // naming only its own target.
  EXPECT_EQ(seams_.calls.at(2), "SendMail " + Path("note.txt") + " " + Path("out/b.txt"));
  EXPECT_EQ(seams_.calls.at(5), "SendMail " + Path("note.txt") + " " + Path("out/d.txt"));
}

TEST_F(PipelineTest, AFailedTranslationLeavesMinusOneAndAnErrorLineNotTheLastFilesCounts) {
  auto state = Job("NOTIER+Y\r\n", DeliveringScenario());
  translatefile(*state, seams_.Seams());
  ASSERT_EQ(Counts(RunLogLines()[0]), "3,3,0");

  // The next file's source definition is gone.
  PutFile(Path("in/c.txt"), kCleanOrder);
  state->scenario.FileEdit = Path("in/c.txt");
  // The second file's source definition does not exist, so its translation fails.
  state->scenario.FormatEdit = Path("maps/none.for");
  seams_.calls.clear();
  openlog(*state);
  translatefile(*state, seams_.Seams());

  ASSERT_EQ(RunLogLines().size(), 2u);
  // The failure reports 0,0,-1 rather than repeating the first file's 3,3,0; the second job's
  // error log is error2.
  EXPECT_EQ(Counts(RunLogLines()[1]), "0,0,-1");
  const Lines lines = RunnerLines(ErrorLog("2"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Error - ")) << lines[0];
  EXPECT_NE(lines[0].find(Path("maps/none.for")), std::string::npos) << lines[0];
  // Nothing delivered, nothing moved; the notification tells of the failure.
  EXPECT_EQ(seams_.calls, Lines{"SendNotification"});
  EXPECT_EQ(FileBytes(Path("in/c.txt")), kCleanOrder);
}

TEST_F(PipelineTest, ATranslatorThatIsNotRegisteredFailsTheFileAndTheNextGoesOn) {
  auto state = Job("", DeliveringScenario());
  // KALMORA_CLASSES points the class registry at a directory, here one where the translator class
  // cannot be found.
  setenv("KALMORA_CLASSES", Path("no-classes").c_str(), 1);
  translatefile(*state, seams_.Seams());

  const Lines lines = RunnerLines(ErrorLog());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Error - Class not registered: norq.EDI")) << lines[0];
  EXPECT_EQ(Counts(RunLogLines()[0]), "0,0,-1");
  EXPECT_EQ(seams_.calls, Lines{});
  EXPECT_EQ(FileBytes(Path("in/a.txt")), kCleanOrder);

  // With the registry restored, the next file in the same state translates normally.
  setenv("KALMORA_CLASSES", Path("classes").c_str(), 1);
  openlog(*state);
  translatefile(*state, seams_.Seams());
  EXPECT_EQ(Counts(RunLogLines()[1]), "3,3,0");
}

// NOTIER+Y sends when E is not zero, including -1 for a failure; NOTIAL+Y sends always; without
// either, nothing is sent.
TEST_F(PipelineTest, TheNotificationFollowsNotierAndNotial) {
  struct Case {
    const char* name;
    std::string partnerLines;
    std::string source;
    std::string sourceMessage;
    bool sent;
  };
  const Case cases[] = {
      {"NOTIER+Y, E = 0", "NOTIER+Y\r\n", kCleanOrder, "in.for", false},
      {"NOTIER+Y, E = 2", "NOTIER+Y\r\n", kOrderWithTwoErrors, "in.for", true},
      {"NOTIER+Y, a failure", "NOTIER+Y\r\n", kCleanOrder, "none.for", true},
      {"NOTIAL+Y, E = 0", "NOTIAL+Y\r\n", kCleanOrder, "in.for", true},
      {"neither, E = 2", "", kOrderWithTwoErrors, "in.for", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutFile(Path("in/a.txt"), c.source);
    ScenarioLine line = OrdersScenario();
    // "none.for" names a missing source definition, which makes the translation fail.
    line[ScenarioArgument::SourceMessage] = c.sourceMessage;
    // A fresh recorder for each case, so the notification counts do not add up across cases.
    RecordingSeams seams;
    auto state = Job(c.partnerLines, line);
    translatefile(*state, seams.Seams());
    EXPECT_EQ(seams.notifications.size(), c.sent ? 1u : 0u);
  }
}

TEST_F(PipelineTest, TheNotificationCarriesTheErrorLogAndItsFailureIsALine) {
  // The mail is built from partner keys: ERROHO+ gives the host, ERROPO+ the port as a number,
  // ERROID+ both the user and the sender address, ERROPW+ the password, ERROTO+ the recipients,
  // and "Simple Login" gives authentication 1.
  auto state =
      Job("NOTIAL+Y\r\nERROHO+mail.example\r\nERROPO+2525\r\nERROID+ops@example\r\n"
          "ERROPW+secret\r\nERROTO+a@example;b@example\r\nERROAU+Simple Login\r\n");
  // The notification is still recorded, and then it fails.
  seams_.failOn = "SendNotification";
  translatefile(*state, seams_.Seams());

  ASSERT_EQ(seams_.notifications.size(), 1u);
  NotificationMail expected;
  expected.host = "mail.example";
  expected.port = 2525;
  expected.user = "ops@example";
  expected.password = "secret";
  expected.authentication = 1;
  expected.senderName = "Kalmora";
  expected.senderAddress = "ops@example";
  expected.recipients = "a@example;b@example";
  // The subject and attachment name the job's own error log, error1.log here.
  expected.subject = "Kalmora Error Log Notification(error1.log)";
  expected.attachment = Path("logs/error1.log");
  EXPECT_EQ(seams_.notifications[0], expected);
  // The failure comes after the run logs; it is the error log's last line.
  EXPECT_EQ(RunLogLines().size(), 1u);
  EXPECT_EQ(RunnerLines(ErrorLog()).back(),
            "ERROR LOG NOTIFICATION NOT SENT: SendNotification refused");
  // The job lock is released even when the notification fails.
  EXPECT_FALSE(state->job.jobLock.held());
}

// A port that is not a number stops the mail before any send; the conversion message becomes the
// error log's last line.
TEST_F(PipelineTest, ANotificationWhosePortIsNoNumberIsALine) {
  auto state = Job("NOTIAL+Y\r\nERROPO+smtp\r\n");
  translatefile(*state, seams_.Seams());
  EXPECT_EQ(seams_.notifications.size(), 0u);
  EXPECT_EQ(RunnerLines(ErrorLog()).back(),
            "ERROR LOG NOTIFICATION NOT SENT: 'smtp' is not a valid integer value");
}

TEST_F(PipelineTest, DatabaseStepsRunBeforeTheTranslationAndAfterTheDelivery) {
  // In the link file, SDBLNK+Y turns on the database steps, DATABASE+ gives the connection,
  // SAVERS+Y is set, and the following line is the statement to run.
  PutFile(Path("links/db.lik"), "SDBLNK+Y\r\nDATABASE+DSN=orders\r\nSAVERS+Y\r\nSELECT 1\r\n");
  ScenarioLine line = OrdersScenario();
  line[ScenarioArgument::SourceLink] = "db.lik";
  line[ScenarioArgument::TargetLink] = "db.lik";
  auto state = Job("", line);
  translatefile(*state, seams_.Seams());

  // Source statements run before the translation, then the connection closes, and destination
  // statements run after delivery.
  EXPECT_EQ(seams_.calls, (Lines{"RunStatements SOURCE", "CloseConnection", "RunStatements DEST"}));
  EXPECT_EQ(Counts(RunLogLines()[0]), "3,3,0");

  // A delivery of the existing target inserts it too.
  seams_.calls.clear();
  openlog(*state);
  // sendfiles alone runs only the delivery-side database steps.
  sendfiles(*state, seams_.Seams());
  EXPECT_EQ(seams_.calls, (Lines{"CloseConnection", "RunStatements DEST"}));
}

TEST_F(PipelineTest, AFailingSourceQueryTranslatesNothing) {
  PutFile(Path("links/db.lik"), "SDBLNK+Y\r\nDATABASE+DSN=orders\r\nSAVERS+Y\r\nSELECT 1\r\n");
  ScenarioLine line = OrdersScenario();
  line[ScenarioArgument::SourceLink] = "db.lik";
  auto state = Job("", line);
  seams_.failOn = "RunStatements";
  // The source query fails before any translation, so no mapping log is made and E is -1.
  translatefile(*state, seams_.Seams());

  EXPECT_EQ(RunnerLines(ErrorLog()), Lines{"Error - RunStatements SOURCE refused"});
  EXPECT_FALSE(fs::exists(Path("logs/Source_Mapping1.xls")));
  EXPECT_EQ(Counts(RunLogLines()[0]), "0,0,-1");
}

TEST_F(PipelineTest, AnInputOutputFailureGoesThroughTheUiHook) {
  // The source is a link to a file that is gone: its backup (the link
  // itself) is made, its reading fails.
  fs::create_symlink(Path("in/gone.txt"), Path("in/dev.txt"));
  ScenarioLine line = OrdersScenario();
  line[ScenarioArgument::SourceFile] = "dev.txt";
  const std::string refused =
      "Error - Cannot open file " + Path("in/dev.txt") + ": No such file or directory";

  auto state = Job("CRLFFM+Y\r\n", line);
  translatefile(*state, seams_.Seams());
  // With no UI hook set, the error log records the dialog that was not shown, before the error
  // line.
  EXPECT_EQ(RunnerLines(ErrorLog()), (Lines{"Clearing I/O Error (no dialog shown)", refused}));

  std::vector<base::BoxRequest> boxes;
  // The hook records each box and answers Ok, so the run goes on without a person.
  base::SetUiHook([&](const base::BoxRequest& box) {
    boxes.push_back(box);
    return base::BoxAnswer::Ok;
  });
  // Clears the logs so the second job is job 1 again and ErrorLog() reads only its lines.
  fs::remove_all(Path("logs"));
  MakeDirectory("logs");
  state = Job("CRLFFM+Y\r\n", line);
  translatefile(*state, seams_.Seams());
  // Resets the hook so later tests run without it.
  base::SetUiHook(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Clearing I/O Error");
  EXPECT_EQ(RunnerLines(ErrorLog()), Lines{refused});
}

// sendfiles delivers the target already in place without translating; its job ends and releases
// its lock.
TEST_F(PipelineTest, SendfilesDeliversTheExistingTargetWithoutTranslating) {
  PutFile(Path("out/b.txt"), "an existing target\r\n");
  auto state = Job("NOTIER+Y\r\n", DeliveringScenario());
  sendfiles(*state, seams_.Seams());

  EXPECT_EQ(seams_.calls, Deliveries(Path("out/b.txt")));
  EXPECT_EQ(RunnerLines(ErrorLog()), Lines{});
  // Nothing was translated: E is -1, and NOTIER+Y sends nothing for it.
  EXPECT_EQ(Counts(RunLogLines()[0]), "0,0,-1");
  EXPECT_FALSE(fs::exists(Path("logs/Source_Mapping1.xls")));
  EXPECT_FALSE(state->job.jobLock.held());

  seams_.calls.clear();
  // Failing the HTTP send stops the delivery before the mail, and the error makes NOTIER+Y send.
  // This second job writes to error2.
  seams_.failOn = "SendByHttp";
  openlog(*state);
  sendfiles(*state, seams_.Seams());
  EXPECT_EQ(seams_.calls, (Lines{"UploadByFtp " + Path("out/b.txt"),
                                 "SendByHttp " + Path("out/b.txt"), "SendNotification"}));
  EXPECT_EQ(RunnerLines(ErrorLog("2")),
            Lines{"Error - SendByHttp " + Path("out/b.txt") + " refused"});
}

}  // namespace
}  // namespace runner
