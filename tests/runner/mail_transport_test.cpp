// Mail in scenario runs against real servers: receiving attachments by
// POP3 from dovecot, sending targets and the error-log notification by SMTP
// to a sink that keeps every message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "runner/transports/mail_message.h"
#include "transport_test_support.h"

namespace runner {
namespace {

namespace fs = std::filesystem;
using testing::Contains;
using testing::FileBytes;
using testing::kServerPassword;
using testing::LinesWith;
using testing::PutFile;
using Lines = std::vector<std::string>;
using Attachment = std::pair<std::string, std::string>;  // name, content

// A message with a text part and the attachments given.
std::string MailWith(const std::vector<Attachment>& attachments) {
  // Builds a multipart/mixed message with boundary b1: a text part first, then one octet-stream
  // part per attachment, with the content inserted raw rather than encoded. An empty list gives a
  // message with only the text part, which the empty-mailbox case relies on.
  std::string text =
      "From: partner@example.com\r\nTo: alice@example.com\r\nSubject: orders\r\n"
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
      "--b1\r\nContent-Type: text/plain\r\n\r\nSee the orders.\r\n";
  // Each pair becomes a part whose Content-Disposition filename is the pair's name. Names such as
  // "../x" or "a/b" go in unchanged, so the refusal test can offer hostile names.
  for (const auto& [name, content] : attachments) {
    text +=
        "--b1\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: attachment; filename=\"" +
        name + "\"\r\n\r\n" + content + "\r\n";
  }
  return text + "--b1--\r\n";
}

// The names and contents of a kept message's attachments.
std::vector<Attachment> AttachmentsOfMail(const std::string& message) {
  std::vector<Attachment> found;
  for (const ReceivedAttachment& attachment : AttachmentsOf(message)) {
    found.emplace_back(attachment.name, attachment.bytes);
  }
  return found;
}

// The message's header block.
std::string Headers(const std::string& message) {
  // When there is no blank line, find returns npos and substr returns the whole message. Checks
  // that must stay out of the body, such as Bcc and Subject, look only at this header block.
  return message.substr(0, message.find("\r\n\r\n"));
}

class MailTransportTest : public testing::TransportTest {
 protected:
  // The old server is dropped before its directory is removed, and a new one starts on the emptied
  // directory. Each case therefore begins with only the messages it delivers itself.
  void FreshPop3() {
    pop3_.reset();
    fs::remove_all(ServersDir() + "/pop3");
    StartPop3();
  }
  // With an empty attachmentPath the link still carries "POP3AT+" with nothing after it, which is
  // the no-attachment-path case. POP3DE+Y is added only when deleteMessage is true.
  std::string Receiving(const std::string& attachmentPath, bool deleteMessage) {
    Lines lines = {"POP3HO+127.0.0.1",
                   "POP3PO+" + std::to_string(pop3_->port),
                   "POP3US+alice",
                   "POP3PS+" + std::string(kServerPassword),
                   "POP3AT+" + attachmentPath,
                   "POP3GO+Y"};
    if (deleteMessage) lines.push_back("POP3DE+Y");
    return Link("in.lik", lines);
  }
  // A target link mailing to the sink; the link's own lines follow.
  std::string Sending(const Lines& own) {
    Lines lines = {"SMTPHO+127.0.0.1",
                   "SMTPPO+" + std::to_string(smtp_->port),
                   "SMTPNM+Order Desk",
                   "SMTPEM+desk@example.com",
                   "SMTPTO+Buyer <buyer@example.com>",
                   "SMTPSJ+Orders",
                   "SMTPGO+Y"};
    lines.insert(lines.end(), own.begin(), own.end());
    return Link("out.lik", lines);
  }
  // Reads the messages the SMTP sink kept under the servers directory, each with its envelope and
  // raw message text.
  std::vector<testing::KeptMail> Kept() { return testing::KeptMails(ServersDir() + "/smtp"); }
  Lines Files(const std::string& directory) {
    Lines names;
    // Directory order is unspecified, so the names are sorted before tests compare them with
    // sorted expected lists.
    for (const auto& entry : fs::directory_iterator(Path(directory))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

struct Pop3Case {
  const char* name;
  std::vector<std::vector<Attachment>> mailbox;  // one entry per message
  bool attachmentPath;                           // POP3AT+ in/x, or empty
  Lines lines;
  Lines saved;  // in in/
  // left is the number of messages still on the server after the run. It is 0 when the message was
  // deleted or the mailbox was empty.
  std::size_t left;
};

TEST_F(MailTransportTest, Pop3SavesTheAttachmentsOfMessageOneAndDeletesIt) {
  const std::vector<Pop3Case> cases = {
      {"two attachments saved, then the message deleted",
       {{{"a1.edi", "PO-1"}, {"a2.edi", "PO-2"}}},
       true,
       {"Connecting....", "# of Messages: 1", "Message #1 Deleted", "Disconnected"},
       {"a1.edi", "a2.edi"},
       0},
      {"no attachment path: nothing saved, nothing deleted",
       {{{"a1.edi", "PO-1"}}},
       false,
       {"Connecting....", "# of Messages: 1",
        "Message #1 kept: no attachment directory to save its attachments", "Disconnected"},
       {},
       1},
      {"an empty mailbox passes",
       {},
       true,
       {"Connecting....", "No messages on server", "Disconnected"},
       {},
       0},
  };
  // Every case gets a fresh server and a fresh in/ directory, and the logs are reset afterwards.
  // This keeps one case's saved files and job lines out of the next case.
  for (const Pop3Case& c : cases) {
    FreshPop3();
    for (std::size_t i = 0; i < c.mailbox.size(); ++i) {
      // Message i is delivered as m<i>.example, so messages are stored in mailbox order.
      pop3_->Deliver("m" + std::to_string(i) + ".example", MailWith(c.mailbox[i]));
    }
    fs::remove_all(Path("in"));
    MakeDirectory("in");
    // With in/x as the path, the saved files appear in in/ under their attachment names, as
    // c.saved shows.
    const std::string link = Receiving(c.attachmentPath ? Path("in") + "/x" : "", true);
    EXPECT_EQ(Run(RunMethod::GetData, TransportScenario(link, "@", "none.txt")), "") << c.name;
    EXPECT_EQ(JobLines(), c.lines) << c.name;
    EXPECT_EQ(Files("in"), c.saved) << c.name;
    EXPECT_EQ(pop3_->Messages(), c.left) << c.name;
    FreshLogs();
  }
}

TEST_F(MailTransportTest, Pop3SavesAttachmentsByteForByte) {
  StartPop3();
  // The content holds tabs and CRLFs. The saved file must match these exactly. Because
  // deleteMessage is false, the message stays on the server, and the test checks a count of 1.
  pop3_->Deliver("m.example", MailWith({{"order.edi", "HDR\tPO-9\r\nLIN\tBOLT\t7"}}));
  EXPECT_EQ(Run(RunMethod::GetData,
                TransportScenario(Receiving(Path("in") + "/", false), "@", "none.txt")),
            "");
  EXPECT_EQ(FileBytes(Path("in/order.edi")), "HDR\tPO-9\r\nLIN\tBOLT\t7");
  EXPECT_EQ(pop3_->Messages(), 1u);
}

struct RefusedCase {
  const char* name;
  const char* attachment;
  const char* cause;
};

TEST_F(MailTransportTest, Pop3RefusesHostileAndTakenNamesAndKeepsTheMessage) {
  const std::vector<RefusedCase> cases = {
      {"climbing out", "../x", "Attachment name refused: ../x (holds \"..\")"},
      {"a path", "a/b", "Attachment name refused: a/b (holds a path separator)"},
      {"a file that exists", "a.txt", "the local file exists already: "},
  };
  for (const RefusedCase& c : cases) {
    FreshPop3();
    pop3_->Deliver("m.example", MailWith({{"first.edi", "PO-1"}, {c.attachment, "PO-2"}}));
    const std::string message = Run(
        RunMethod::GetData, TransportScenario(Receiving(Path("in") + "/x", true), "@", "none.txt"));
    EXPECT_TRUE(Contains(message, c.cause)) << c.name << ": " << message;
    // Exactly one error line is logged per refused message.
    EXPECT_EQ(LinesWith(JobLines(), "Error - ").size(), 1u) << c.name;
    EXPECT_EQ(Files("in"), (Lines{"a.txt"})) << c.name;
    EXPECT_EQ(FileBytes(Path("in/a.txt")), testing::kCleanOrder) << c.name;
    EXPECT_EQ(pop3_->Messages(), 1u) << c.name;
    FreshLogs();
  }
}

TEST_F(MailTransportTest, StartTlsRefusesACertificateOfAnUnknownCa) {
  StartPop3();
  StartSmtp();
  // Trusting a different CA makes the servers' certificates fail verification. The POP3 receive
  // then fails, and the message stays on the server.
  TrustCa(ServersDir() + "/ca/other-ca.pem");
  pop3_->Deliver("m.example", MailWith({{"first.edi", "PO-1"}}));
  const std::string message = Run(
      RunMethod::GetData, TransportScenario(Receiving(Path("in") + "/x", true), "@", "none.txt"));
  EXPECT_TRUE(Contains(message, "SSL certificate problem")) << message;
  EXPECT_EQ(pop3_->Messages(), 1u);
  FreshLogs();

  // The SMTP failure does not fail the run, since it returns "". Instead it shows as one job error
  // line, and the sink keeps nothing.
  EXPECT_EQ(Run(RunMethod::CrossWalk, TransportScenario("@", Sending({}))), "");
  const Lines errors = LinesWith(JobLines(), "Error - Sending mail by 127.0.0.1:");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(Contains(errors[0], "SSL certificate problem")) << errors[0];
  EXPECT_TRUE(Kept().empty());
}

TEST_F(MailTransportTest, EachMailOfARunCarriesOnlyItsOwnTarget) {
  StartSmtp();
  PutFile(Path("note.txt"), "terms");
  PutFile(Path("in/c.txt"), "HDR\tPO-2\t31012024\r\nLIN\tNUT\t3\r\n");
  const std::string link =
      Sending({"SMTPDX+Y", "ATT1+note.txt", "TXT1+Dear buyer,", "TXT2+the orders."});
  // Two sources are crosswalked. Each produces its own mail with the fixed attachment note.txt
  // plus the target. The target must hold only that source's order: PO-1 in the first mail, PO-2
  // in the second.
  EXPECT_EQ(Run(RunMethod::CrossWalk, TransportScenario("@", link, "*.txt")), "");
  const auto kept = Kept();
  ASSERT_EQ(kept.size(), 2u);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const auto attachments = AttachmentsOfMail(kept[i].message);
    ASSERT_EQ(attachments.size(), 2u) << i;
    EXPECT_EQ(attachments[0], (Attachment{"note.txt", "terms"})) << i;
    EXPECT_EQ(attachments[1].first, "b.txt") << i;
    EXPECT_TRUE(Contains(attachments[1].second, i == 0 ? "PO-1" : "PO-2")) << i;
    EXPECT_FALSE(Contains(attachments[1].second, i == 0 ? "PO-2" : "PO-1")) << i;
    // TXT lines are joined with CRLF in the message body. SMTPNM and SMTPEM together form the From
    // header.
    EXPECT_TRUE(Contains(kept[i].message, "Dear buyer,\r\nthe orders.\r\n")) << i;
    EXPECT_TRUE(Contains(Headers(kept[i].message), "From: Order Desk <desk@example.com>")) << i;
    EXPECT_TRUE(Contains(Headers(kept[i].message), "Subject: Orders")) << i;
  }
}

TEST_F(MailTransportTest, BlindCopiesAreInTheEnvelopeOnly) {
  StartSmtp();
  const std::string link =
      Sending({"SMTPCC+copy@example.com", "SMTPBC+Hidden <hidden@example.com>"});
  EXPECT_EQ(Run(RunMethod::CrossWalk, TransportScenario("@", link)), "");
  const auto kept = Kept();
  ASSERT_EQ(kept.size(), 1u);
  // All three recipients appear in the envelope, with the display name stripped from the blind
  // copy. "TLS:yes" records that the sink saw an encrypted session.
  EXPECT_EQ(
      kept[0].envelope,
      "TLS:yes\nMAIL FROM:desk@example.com\nRCPT TO:buyer@example.com\nRCPT TO:copy@example.com\n"
      "RCPT TO:hidden@example.com\n");
  EXPECT_TRUE(Contains(Headers(kept[0].message), "Cc: copy@example.com"));
  // The blind copy leaves no trace in the message itself: neither its address nor a Bcc header.
  EXPECT_FALSE(Contains(kept[0].message, "hidden"));
  EXPECT_FALSE(Contains(Headers(kept[0].message), "Bcc"));
}

TEST_F(MailTransportTest, ARefusedMessageIsLoggedAndTheNextFileGoesOn) {
  // With true the sink refuses messages, and the test expects its 554 reply in the log.
  // PROCBX+Source would move sources into done after processing.
  StartSmtp(true);
  Partner("PROC+" + Path("done") + "\r\nPROCBX+Source\r\n");
  MakeDirectory("done");
  PutFile(Path("in/c.txt"), testing::kCleanOrder);
  EXPECT_EQ(Run(RunMethod::CrossWalk, TransportScenario("@", Sending({"SMTPDX+Y"}), "*.txt")), "");
  // Each of the two sources runs as its own job, numbered 1 and 2. Each job logs exactly one send
  // error. Neither source is moved, so done stays empty.
  for (const std::string job : {"1", "2"}) {
    const Lines errors = LinesWith(JobLines(job), "Error - ");
    ASSERT_EQ(errors.size(), 1u) << job;
    EXPECT_TRUE(Contains(errors[0], "Error - Sending mail by 127.0.0.1:")) << errors[0];
    EXPECT_TRUE(Contains(errors[0], "554 5.6.0 Message refused by the test sink")) << errors[0];
  }
  EXPECT_TRUE(fs::exists(Path("in/a.txt")));
  EXPECT_TRUE(fs::exists(Path("in/c.txt")));
  EXPECT_TRUE(fs::is_empty(Path("done")));
}

TEST_F(MailTransportTest, TheNotificationCarriesTheErrorLogUnderItsSubject) {
  StartSmtp();
  // The ERRO lines point the error-log notification at the sink and log in with the server
  // password.
  Partner("NOTIAL+Y\r\nERROHO+127.0.0.1\r\nERROPO+" + std::to_string(smtp_->port) +
          "\r\nERROID+notify@example.com\r\nERROPW+" + kServerPassword +
          "\r\nERROTO+ops@example.com\r\nERROAU+Simple Login\r\n");
  EXPECT_EQ(Run(RunMethod::CrossWalk, TransportScenario("@", "@")), "");
  const auto kept = Kept();
  ASSERT_EQ(kept.size(), 1u);
  // The envelope runs from ERROID to ERROTO. The single attachment must equal the run's error1.log
  // byte for byte.
  EXPECT_EQ(kept[0].envelope, "TLS:yes\nMAIL FROM:notify@example.com\nRCPT TO:ops@example.com\n");
  EXPECT_TRUE(
      Contains(Headers(kept[0].message), "Subject: Kalmora Error Log Notification(error1.log)"));
  EXPECT_TRUE(Contains(Headers(kept[0].message), "From: Kalmora <notify@example.com>"));
  EXPECT_EQ(AttachmentsOfMail(kept[0].message),
            (std::vector<Attachment>{{"error1.log", testing::FileBytes(Path("logs/error1.log"))}}));
}

TEST_F(MailTransportTest, AWrongLoginPasswordFailsTheNotificationWithoutShowingIt) {
  StartSmtp();
  // Only the password differs from the previous test. The run still returns "", nothing reaches
  // the sink, and the failure is written into error1.log.
  Partner("NOTIAL+Y\r\nERROHO+127.0.0.1\r\nERROPO+" + std::to_string(smtp_->port) +
          "\r\nERROID+notify@example.com\r\nERROPW+wrong-" + kServerPassword +
          "\r\nERROTO+ops@example.com\r\nERROAU+Simple Login\r\n");
  EXPECT_EQ(Run(RunMethod::CrossWalk, TransportScenario("@", "@")), "");
  EXPECT_TRUE(Kept().empty());
  const std::string log = FileBytes(Path("logs/error1.log"));
  EXPECT_TRUE(Contains(log, "Sending the error log notification by 127.0.0.1:")) << log;
}

}  // namespace
}  // namespace runner
