// FTP in scenario runs against a real FTP server: downloads into the home,
// the remote delete step, uploads of the target, and failures that name
// their cause.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// Runs scenarios against a real FTP server: the inbox holds two files plus an empty subdirectory
// sub, and an empty out directory takes uploads. Links are built as KEY+value lines.
class FtpTransportTest : public testing::TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    StartFtp();
    fs::create_directories(FtpRoot() + "/inbox/sub");
    fs::create_directories(FtpRoot() + "/out");
    PutFile(FtpRoot() + "/inbox/x.edi", "first\r\n");
    PutFile(FtpRoot() + "/inbox/y.edi", "second\r\n");
  }

  // The server's and the user's lines of an FTP link side.
  Lines Server(const std::string& user = "bob", const std::string& password = kServerPassword) {
    // The port is read from the running server ftp_, so StartFtp must have run first; element 1 is
    // the port line, which the connect-failure test replaces.
    return {"FTPHST+127.0.0.1", "FTPPRT+" + std::to_string(ftp_->port), "FTPUSR+" + user,
            "FTPPAS+" + password};
  }
  // A receiving source link: the server, then the link's own lines.
  std::string Receiving(const Lines& lines, const Lines& server = {}) {
    // An empty server list means the default user and password; FTPDGO+Y comes ahead of the link's
    // own lines.
    Lines all = server.empty() ? Server() : server;
    all.push_back("FTPDGO+Y");
    all.insert(all.end(), lines.begin(), lines.end());
    return Link("in.lik", all);
  }
  // FTPURF names the remote file or directory; the user can be swapped for one whose store the
  // server refuses.
  std::string Sending(const std::string& remote, const std::string& user = "bob") {
    Lines all = Server(user);
    all.push_back("FTPUGO+Y");
    all.push_back("FTPURF+" + remote);
    return Link("out.lik", all);
  }
};

TEST_F(FtpTransportTest, StarDotStarDownloadsEveryPlainFileIntoTheLocalDirectory) {
  // The local pattern is joined with a backslash, so "\" separators must be accepted; sub is not
  // created locally, and without FTPDDE the remote files stay.
  const std::string link = Receiving({"FTPDRF+inbox/*.*", "FTPDLF+" + Path("in") + "\\*.*"});
  EXPECT_EQ(Run(RunMethod::GetData, TransportScenario(link, "@", "none.txt")), "");
  EXPECT_EQ(FileBytes(Path("in/x.edi")), "first\r\n");
  EXPECT_EQ(FileBytes(Path("in/y.edi")), "second\r\n");
  EXPECT_FALSE(fs::exists(Path("in/sub")));
  EXPECT_EQ(JobLines(), (Lines{"FTP Beginning Download Data Transfer", "Download Completed"}));
  EXPECT_TRUE(fs::exists(FtpRoot() + "/inbox/x.edi"));
}

TEST_F(FtpTransportTest, ADownloadNeverOverwritesALocalFile) {
  PutFile(Path("in/x.edi"), "kept");
  // The local x.edi already exists, so the download is refused and, even with FTPDDE+Y, the remote
  // x.edi is not deleted.
  const std::string link =
      Receiving({"FTPDRF+inbox/x.edi", "FTPDLF+" + Path("in/x.edi"), "FTPDDE+Y"});
  const std::string message = Run(RunMethod::GetData, TransportScenario(link, "@", "none.txt"));
  EXPECT_TRUE(Contains(message, "the local file exists already: " + Path("in/x.edi"))) << message;
  EXPECT_EQ(FileBytes(Path("in/x.edi")), "kept");
  EXPECT_TRUE(fs::exists(FtpRoot() + "/inbox/x.edi"));
}

TEST_F(FtpTransportTest, AListingNameWithAControlCharacterRefusesTheDownload) {
  // A remote name holding a control byte appears with "?" in the message, and the whole listing is
  // refused, so not even x.edi arrives.
  PutFile(FtpRoot() + "/inbox/bad\x01name.edi", "third\r\n");
  const std::string link = Receiving({"FTPDRF+inbox/*.*", "FTPDLF+" + Path("in") + "/*.*"});
  const std::string message = Run(RunMethod::GetData, TransportScenario(link, "@", "none.txt"));
  EXPECT_TRUE(
      Contains(message, "FTP listing name refused: bad?name.edi (holds a control character)"))
      << message;
  EXPECT_FALSE(fs::exists(Path("in/x.edi")));
  EXPECT_EQ(LinesWith(JobLines(), "Error - FTP listing name refused").size(), 1u);
}

struct RemoteDeleteCase {
  const char* name;
  Lines linkLines;
  Lines remoteAfter;  // paths under the FTP root
};

TEST_F(FtpTransportTest, TheRemoteDeleteStepDeletesOrMovesTheDownloadedFiles) {
  // FTPDLF is relative here, so files land at Path("x.edi"); leading "/" and backslashes in the
  // remote and move paths must resolve the same; without FTPDDE+Y, FTPMOV moves nothing.
  const std::vector<RemoteDeleteCase> cases = {
      {"one file deleted", {"FTPDRF+inbox/x.edi", "FTPDLF+x.edi", "FTPDDE+Y"}, {"inbox/y.edi"}},
      {"every listed file deleted", {"FTPDRF+inbox/*.*", "FTPDLF+*.*", "FTPDDE+Y"}, {}},
      {"moved into the move directory",
       {"FTPDRF+/inbox/x.edi", "FTPDLF+x.edi", "FTPDDE+Y", "FTPMOV+done"},
       {"done/140709x.edi", "inbox/y.edi"}},
      {"every listed file moved",
       {"FTPDRF+inbox\\*.*", "FTPDLF+*.*", "FTPDDE+Y", "FTPMOV+\\done"},
       {"done/140709x.edi", "done/140709y.edi"}},
      {"kept without the delete flag",
       {"FTPDRF+inbox/*.*", "FTPDLF+*.*", "FTPMOV+done"},
       {"inbox/x.edi", "inbox/y.edi"}},
  };
  for (const RemoteDeleteCase& c : cases) {
    // Each case rebuilds the remote tree and clears the local copies and logs, since the case
    // before downloaded, deleted or moved these same files.
    fs::remove_all(FtpRoot());
    fs::create_directories(FtpRoot() + "/inbox");
    fs::create_directories(FtpRoot() + "/done");
    PutFile(FtpRoot() + "/inbox/x.edi", "first\r\n");
    PutFile(FtpRoot() + "/inbox/y.edi", "second\r\n");
    fs::remove(Path("x.edi"));
    fs::remove(Path("y.edi"));
    FreshLogs();
    EXPECT_EQ(Run(RunMethod::GetData, TransportScenario(Receiving(c.linkLines), "@", "none.txt")),
              "")
        << c.name;
    Lines remote;
    // Every regular file under the root, relative to it and sorted, so the listing order of the
    // directory iterator does not matter.
    for (const auto& entry : fs::recursive_directory_iterator(FtpRoot())) {
      if (entry.is_regular_file()) remote.push_back(fs::relative(entry.path(), FtpRoot()).string());
    }
    std::sort(remote.begin(), remote.end());
    EXPECT_EQ(remote, c.remoteAfter) << c.name;
    EXPECT_EQ(FileBytes(Path("x.edi")), "first\r\n") << c.name;
  }
}

struct UploadCase {
  const char* name;
  const char* remote;
  const char* stored;  // under the FTP root
};

TEST_F(FtpTransportTest, TheTargetIsStoredUnderTheNameTheLinkGives) {
  // A remote name ending in *.* stores the target under its own name b.txt in that directory; any
  // other name is used as the stored file name.
  const std::vector<UploadCase> cases = {
      {"relative directory", "out\\*.*", "out/b.txt"},
      {"absolute directory", "/out/*.*", "out/b.txt"},
      {"a name of its own", "a.txt", "a.txt"},
  };
  for (const UploadCase& c : cases) {
    // The stored copy of the case before is removed, so the byte check cannot pass on an old file.
    fs::remove(FtpRoot() + "/" + c.stored);
    EXPECT_EQ(Run(RunMethod::CrossWalk, TransportScenario("@", Sending(c.remote))), "") << c.name;
    EXPECT_EQ(FileBytes(FtpRoot() + "/" + c.stored), FileBytes(Path("out/b.txt"))) << c.name;
    EXPECT_EQ(LinesWith(JobLines(), "Upload"),
              (Lines{"FTP Beginning Upload Data Transfer", "Upload Completed"}))
        << c.name;
    FreshLogs();
  }
}

TEST_F(FtpTransportTest, ARefusedStoreIsLoggedAndKeepsTheSourceForTheNextRun) {
  // Sources are to be moved into done after processing; the test expects done to stay empty and
  // both a.txt and c.txt to stay in in/ when the store is refused.
  Partner("PROC+" + Path("done") + "\r\nPROCBX+Source\r\n");
  MakeDirectory("done");
  PutFile(Path("in/c.txt"), testing::kCleanOrder);
  EXPECT_EQ(
      Run(RunMethod::CrossWalk, TransportScenario("@", Sending("out/*.*", "reader"), "*.txt")), "");
  // Two sources give jobs 1 and 2, and each must log exactly one error naming the FTP upload and
  // status 550.
  for (const std::string job : {"1", "2"}) {
    const Lines errors = LinesWith(JobLines(job), "Error - ");
    ASSERT_EQ(errors.size(), 1u) << job;
    EXPECT_TRUE(Contains(errors[0], "FTP upload of")) << errors[0];
    EXPECT_TRUE(Contains(errors[0], "550")) << errors[0];
  }
  EXPECT_TRUE(fs::exists(Path("in/a.txt")));
  EXPECT_TRUE(fs::exists(Path("in/c.txt")));
  EXPECT_TRUE(fs::is_empty(Path("done")));
}

struct ReceiveFailureCase {
  const char* name;
  bool reachable;
  const char* password;
  const char* cause;
};

TEST_F(FtpTransportTest, AFailedConnectFailsTheDownloadNamingTheCause) {
  const std::vector<ReceiveFailureCase> cases = {
      {"unreachable server", false, kServerPassword, "Couldn't connect"},
      {"refused login", true, "wrong-Pw-s3cret-41", "Access denied"},
  };
  for (const ReceiveFailureCase& c : cases) {
    Lines server = Server("bob", c.password);
    // A free port stands for an unreachable server; a wrong password stands for a refused login.
    if (!c.reachable) server[1] = "FTPPRT+" + std::to_string(testing::FreePort());
    const std::string link = Receiving({"FTPDRF+inbox/x.edi", "FTPDLF+x.edi"}, server);
    const std::string message = Run(RunMethod::GetData, TransportScenario(link, "@", "none.txt"));
    EXPECT_TRUE(Contains(message, "not connected to the FTP server 127.0.0.1:")) << message;
    EXPECT_TRUE(Contains(message, c.cause)) << c.name << ": " << message;
    // The message must name the host and the cause but never echo the password.
    EXPECT_FALSE(Contains(message, c.password)) << c.name;
    EXPECT_EQ(LinesWith(JobLines(), "Error - ").size(), 1u) << c.name;
    EXPECT_FALSE(fs::exists(Path("x.edi"))) << c.name;
    FreshLogs();
  }
}

}  // namespace
}  // namespace runner
