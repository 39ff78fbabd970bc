// The HTTP send of the target in scenario runs against real HTTP and HTTPS
// servers, the HTTPS one certified by the test CA.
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
using Lines = std::vector<std::string>;

// The server a case sends to: HTTP, HTTPS, or none listening.
enum class Server { Http, Https, None };

// Runs scenarios whose target link sends over HTTP to a real server kept in http_, started with or
// without TLS. Requests the server receives are read back from files.
class HttpTransportTest : public testing::TransportTest {
 protected:
  // A target link sending to path on the server started (or on a port
  // where none listens); the link's own lines follow.
  std::string Sending(Server server, const std::string& path, const Lines& own) {
    const std::string scheme = server == Server::Https ? "https" : "http";
    // With None the URL points at a free port where nothing listens; otherwise the port comes from
    // http_, so a server must be started first.
    const int port = server == Server::None ? testing::FreePort() : http_->port;
    Lines lines = {"HTTPSD+Y", "HTPURL+" + scheme + "://127.0.0.1:" + std::to_string(port) + path};
    lines.insert(lines.end(), own.begin(), own.end());
    return Link("out.lik", lines);
  }
  std::string Sending(bool tls, const std::string& path, const Lines& own) {
    return Sending(tls ? Server::Https : Server::Http, path, own);
  }
  void Start(Server server) {
    // Any running server is dropped first, so each case gets a fresh one and its request files are
    // numbered from 1.
    http_.reset();
    if (server != Server::None) StartHttp(server == Server::Https);
  }
  // The server keeps each request's body and headers as numbered files under ServersDir()/http.
  std::string Kept(const std::string& name) { return FileBytes(ServersDir() + "/http/" + name); }
};

TEST_F(HttpTransportTest, APostCarriesTheTargetByteForByteWithTheLinksHeaders) {
  StartHttp(false);
  // The header check below expects HTPMET+2 to send a POST, HTPPE1 and HTPPE3 to add headers,
  // HTPPCT to set Content-Type and the user and password to add Basic authorization.
  const std::string link =
      Sending(false, "/orders",
              {"HTPMET+2", "HTPPRO+1", "HTPUSR+bob", "HTPPAS+" + std::string(kServerPassword),
               "HTPPE1+X-Partner: P", "HTPPE3+X-Batch: 7", "HTPPCT+application/edi-x12"});
  EXPECT_EQ(Run(RunMethod::CrossWalk, TransportScenario("@", link)), "");
  const std::string target = FileBytes(Path("out/b.txt"));
  ASSERT_FALSE(target.empty());
  // The body arrives byte for byte as the target file.
  EXPECT_EQ(Kept("1.body"), target);
  const std::string headers = Kept("1.headers");
  for (const char* header :
       {"POST /orders HTTP/1.1", "X-Partner: P", "X-Batch: 7", "Content-Type: application/edi-x12",
        "Accept: text/html, */*", "Authorization: Basic "}) {
    EXPECT_TRUE(Contains(headers, header)) << header << " in " << headers;
  }
  const Lines lines = JobLines();
  EXPECT_EQ(LinesWith(lines, "received "),
            (Lines{"received " + std::to_string(target.size()) + " bytes"}));
  // The debug lines follow, with the request's credentials and the values
  // of the link's own headers masked.
  EXPECT_EQ(LinesWith(lines, "Authorization"), (Lines{"Authorization: ***"}));
  EXPECT_EQ(LinesWith(lines, "X-Partner"), (Lines{"X-Partner: ***"}));
  EXPECT_EQ(LinesWith(lines, "X-Batch"), (Lines{"X-Batch: ***"}));
  EXPECT_EQ(LinesWith(lines, "POST /orders").size(), 1u);
}

struct SendCase {
  const char* name;
  bool tls;
  const char* path;
  Lines linkLines;
  Lines responseLines;  // the run's lines from the first, in order
};

TEST_F(HttpTransportTest, HeadAndGetWriteTheResponseToTheErrorLog) {
  // As the expected lines show, HTPMET+1 gets the body, following the redirect from /moved, and
  // HTPMET+0 logs the response headers under a fixed heading.
  const std::vector<SendCase> cases = {
      {"get over TLS from the test CA",
       true,
       "/",
       {"HTPMET+1", "HTPSSL+Y"},
       {"hello", "from the test server"}},
      {"get following a redirect",
       false,
       "/moved",
       {"HTPMET+1"},
       {"hello", "from the test server"}},
      {"head",
       false,
       "/",
       {"HTPMET+0"},
       {"This is an example of some of the headers returned: ",
        "---------------------------------------------------", "Content-Type: text/plain"}},
  };
  for (const SendCase& c : cases) {
    Start(c.tls ? Server::Https : Server::Http);
    EXPECT_EQ(
        Run(RunMethod::CrossWalk, TransportScenario("@", Sending(c.tls, c.path, c.linkLines))), "")
        << c.name;
    const Lines lines = JobLines();
    const auto first = std::find(lines.begin(), lines.end(), c.responseLines.front());
    ASSERT_NE(first, lines.end()) << c.name;
    // The expected block is compared from its first line, clipped at the log's end, so a log cut
    // short fails instead of being read past its end.
    EXPECT_EQ(
        Lines(first, first + std::min<std::ptrdiff_t>(lines.end() - first, c.responseLines.size())),
        c.responseLines)
        << c.name;
    EXPECT_TRUE(LinesWith(lines, "Error - ").empty()) << c.name;
    // Over TLS the traffic is not written.
    EXPECT_EQ(LinesWith(lines, " HTTP/1.0").empty(), c.tls) << c.name;
    FreshLogs();
  }
}

struct FailureCase {
  const char* name;
  Server server;
  bool trustTestCa;
  const char* path;
  Lines linkLines;
  const char* cause;
};

TEST_F(HttpTransportTest, AFailedSendIsLoggedAndKeepsTheSource) {
  const std::vector<FailureCase> cases = {
      {"no method", Server::Http, true, "/", {}, "no method chosen (HTPMET+ -1)"},
      {"status 500", Server::Http, true, "/status/500", {"HTPMET+2"}, "failed: status 500"},
      {"status 404 on a get",
       Server::Http,
       true,
       "/status/404",
       {"HTPMET+1"},
       "failed: status 404"},
      {"unknown CA",
       Server::Https,
       false,
       "/",
       {"HTPMET+2", "HTPSSL+Y"},
       "SSL certificate problem"},
      {"SSL with an http URL",
       Server::Http,
       true,
       "/",
       {"HTPMET+2", "HTPSSL+Y"},
       "refused: SSL is on and the URL is not https"},
      {"unreachable server", Server::None, true, "/", {"HTPMET+2"}, "Couldn't connect"},
  };
  Partner("PROC+" + Path("done") + "\r\nPROCBX+Source\r\n");
  MakeDirectory("done");
  for (const FailureCase& c : cases) {
    Start(c.server);
    // Trust is set on every case; the other CA leaves the test server's certificate unknown, which
    // the "unknown CA" case expects.
    TrustCa(c.trustTestCa ? ServersDir() + "/ca/ca.pem" : ServersDir() + "/ca/other-ca.pem");
    const std::string link = Sending(c.server, c.path, c.linkLines);
    EXPECT_EQ(Run(RunMethod::CrossWalk, TransportScenario("@", link)), "") << c.name;
    const Lines errors = LinesWith(JobLines(), "Error - HTTP send to ");
    ASSERT_EQ(errors.size(), 1u) << c.name;
    EXPECT_TRUE(Contains(errors[0], c.cause)) << c.name << ": " << errors[0];
    // A failed send keeps the source in in/, and nothing is moved into done.
    EXPECT_TRUE(fs::exists(Path("in/a.txt"))) << c.name;
    EXPECT_TRUE(fs::is_empty(Path("done"))) << c.name;
    FreshLogs();
  }
}

}  // namespace
}  // namespace runner
