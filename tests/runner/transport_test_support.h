// Scenario runs with the network transports against the real servers of
// transport_servers.h: a home as the pipeline's tests have it (in/a.txt
// translated by the orders definitions into out/b.txt), a data-link file
// the test writes, the test CA as the CA file of the settings store, and a
// check after every test that no password reached a log.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pipeline_test_support.h"
#include "runner/driver/run_driver.h"
#include "runner/transports/network_transports.h"
#include "transport_servers.h"

namespace runner::testing {

// The password of every server's user; no log may show it.
inline constexpr const char* kServerPassword = "Pw-s3cret-41";

class TransportTest : public PipelineHomeTest {
 protected:
  void SetUp() override {
    PipelineHomeTest::SetUp();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "transport_servers_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    servers_ = ServerDirectory(pattern);
    ca_ = std::make_unique<TestCa>(servers_ + "/ca");
    TrustCa(ca_->Ca());
    Partner();
  }
  void TearDown() override {
    ExpectNoPasswordInLogs();
    pop3_.reset();
    smtp_.reset();
    ftp_.reset();
    http_.reset();
    std::filesystem::remove_all(servers_);
    unsetenv("KALMORA_SETTINGS");
    PipelineHomeTest::TearDown();
  }

  // The CA file of the settings store.
  void TrustCa(const std::string& caFile) {
    PutFile(Path("settings"), "TlsCaFile=" + caFile + "\n");
    setenv("KALMORA_SETTINGS", Path("settings").c_str(), 1);
  }

  std::string ServerDir(const std::string& name) { return ServerDirectory(servers_ + "/" + name); }

  void StartPop3() {
    pop3_ = std::make_unique<Pop3Server>(ServerDir("pop3"), "alice", kServerPassword,
                                         ca_->Certificate(), ca_->Key());
  }
  // The sink keeps messages in servers/smtp.
  void StartSmtp(bool rejectData = false) {
    std::vector<std::string> arguments = {"smtp", ServerDir("smtp"), ca_->Certificate(), ca_->Key(),
                                          kServerPassword};
    if (rejectData) arguments.push_back("reject-data");
    smtp_ = std::make_unique<ScriptServer>(ServerDir("smtp"), arguments);
  }
  // The FTP root is servers/ftp/root; its user is "bob" (and "reader").
  void StartFtp() {
    ServerDir("ftp/root");
    ftp_ = std::make_unique<ScriptServer>(
        ServerDir("ftp"), std::vector<std::string>{"ftp", FtpRoot(), "bob", kServerPassword});
  }
  std::string FtpRoot() const { return servers_ + "/ftp/root"; }
  // Requests kept in servers/http; with TLS, the test CA's certificate.
  void StartHttp(bool tls) {
    std::vector<std::string> arguments = {"http", ServerDir("http")};
    if (tls) {
      arguments.push_back(ca_->Certificate());
      arguments.push_back(ca_->Key());
    }
    http_ = std::make_unique<ScriptServer>(ServerDir("http"), arguments);
  }
  std::string ServersDir() const { return servers_; }

  void Partner(const std::string& lines = "") {
    partnerLines_ = lines;
    PutFile(Path("P.ini"), "ELOG+" + Path("logs") + "\r\n" + lines);
  }

  void ExpectNoPasswordInLogs() {
    for (const auto& entry : std::filesystem::directory_iterator(Path("logs"))) {
      EXPECT_EQ(FileBytes(entry.path().string()).find(kServerPassword), std::string::npos)
          << entry.path();
    }
  }
  // Between the cases of a table: the logs checked and emptied, and the
  // partner's job counter back at its start.
  void FreshLogs() {
    ExpectNoPasswordInLogs();
    std::filesystem::remove_all(Path("logs"));
    std::filesystem::create_directories(Path("logs"));
    Partner(partnerLines_);
  }

  // The orders scenario S.bat with the links and the source mask given.
  std::string TransportScenario(const std::string& sourceLink, const std::string& targetLink,
                                const std::string& source = "a.txt") {
    ScenarioLine line = OrdersScenario();
    line[ScenarioArgument::SourceFile] = source;
    line[ScenarioArgument::SourceLink] = sourceLink;
    line[ScenarioArgument::TargetLink] = targetLink;
    return WriteScenario("S.bat", line);
  }

  // A data-link file in links/ of the given lines, after "SDBLNK+N".
  std::string Link(const std::string& name, const std::vector<std::string>& lines) {
    std::string text = "SDBLNK+N\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    PutFile(Path("links/" + name), text);
    return name;
  }

  // Runs the scenario through the run driver with the network transports;
  // the failure's message, or empty.
  std::string Run(RunMethod method, const std::string& batchFile) {
    return MessageOf([&] {
      RunCall(method, RunInputs{"Kalmora", batchFile, "kalmora.ini", Home()},
              PipelineSeams{database_, transports_}, FixedClock());
    });
  }

  // The runner's lines of a job's error log.
  std::vector<std::string> JobLines(const std::string& job = "1") const {
    return RunnerLines(ErrorLog(job));
  }

  NetworkTransports transports_;
  UnavailableDatabaseSteps database_;
  std::unique_ptr<Pop3Server> pop3_;
  std::unique_ptr<ScriptServer> smtp_;
  std::unique_ptr<ScriptServer> ftp_;
  std::unique_ptr<ScriptServer> http_;

 private:
  std::string servers_;
  std::string partnerLines_;
  std::unique_ptr<TestCa> ca_;
};

// The lines of text that contain part.
inline std::vector<std::string> LinesWith(const std::vector<std::string>& lines,
                                          const std::string& part) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace runner::testing
