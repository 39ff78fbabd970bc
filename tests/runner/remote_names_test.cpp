// The names and addresses the transports build from a link's settings, and
// the names from another system that they refuse.
#include "runner/transports/remote_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runner {
namespace {

// One received name and whether it must be refused; a non-empty RefusedNameCause means refused, an
// empty one means the name is taken.
struct NameCase {
  const char* name;
  std::string received;
  bool refused;
};

// Blanks and single dots inside a name pass, while "..", either kind of slash, a control character
// and the empty name are each refused, whether alone or inside a longer name.
TEST(RemoteNames, OnlyBareNamesFromOutsideAreTaken) {
  const std::vector<NameCase> cases = {
      {"plain name", "order 1.edi", false},
      {"dots inside a name", "a.b.c", false},
      {"parent directory", "..", true},
      {"climbing out", "../x", true},
      {"two dots inside", "a..b", true},
      {"slash", "a/b", true},
      {"backslash", "a\\b", true},
      {"control character", std::string("a\nb"), true},
      {"empty", "", true},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(!RefusedNameCause(c.received).empty(), c.refused) << c.name;
  }
}

// stored is the name kept in the link's settings, local is the file's path on this side, and
// remote is the name expected on the server.
struct UploadCase {
  const char* name;
  const char* stored;
  const char* local;
  const char* remote;
};

// Only plain files are taken from a listing, their names as the server
// gives them (blanks inside kept); the bare-name check comes after.
TEST(RemoteNames, ListingsGiveThePlainFilesNames) {
  // MLSD facts are matched whatever their case ("Type=File" counts), and only type=file entries
  // that carry a name after the blank count; cdir, pdir, dir, the slink entry and the bare
  // "type=file;" give nothing.
  EXPECT_EQ(PlainFilesOfMlsd("type=cdir; .\r\ntype=pdir; ..\r\ntype=dir; sub\r\n"
                             "type=file;size=3; a.edi\r\nSize=5;Type=File; b c.x12\r\n"
                             "type=file;\r\ntype=OS.unix=slink:/x; l\n"),
            (std::vector<std::string>{"a.edi", "b c.x12"}));
  // Only lines starting with "-" give a name, which is everything after the time or year field, so
  // inner blanks stay. The directory, the link, the line that stops before its name and "total 3"
  // give nothing, and both CR LF and bare LF end a line.
  EXPECT_EQ(PlainFilesOfList("-rw-r--r-- 1 ftp ftp 120 Nov 14 10:15 order1.x12\r\n"
                             "drwxr-xr-x 2 ftp ftp 4096 Nov 14 10:15 archive\r\n"
                             "-rw-r--r--   1 ftp   ftp     7 Jan  1  2026 two  blanks.txt\r\n"
                             "lrwxrwxrwx 1 ftp ftp 7 Nov 14 10:15 l -> /etc/passwd\r\n"
                             "-rw-r--r-- 1 ftp ftp 7 Nov 14\r\n"
                             "total 3\n-rw-r--r-- 1 ftp ftp 1 Nov 14 10:15 ../up"),
            (std::vector<std::string>{"order1.x12", "two  blanks.txt", "../up"}));
  EXPECT_FALSE(RefusedNameCause("../up").empty());
}

// A wildcard stored name takes its directory part (backslashes turned to slashes) and adds the
// local file's bare name; any other stored name is sent as written, again with slashes.
TEST(RemoteNames, UploadNamesJoinTheDirectoryPartWithSlash) {
  const std::vector<UploadCase> cases = {
      {"relative directory with backslash", "out\\*.*", "/home/OUT/a.edi", "out/a.edi"},
      {"absolute directory", "/out/*.*", "/home/OUT/a.edi", "/out/a.edi"},
      {"no directory", "*.*", "/home/OUT/a.edi", "a.edi"},
      {"a name of its own", "a.txt", "/home/OUT/a.edi", "a.txt"},
      {"a path of its own", "in\\b\\a.txt", "/home/OUT/a.edi", "in/b/a.txt"},
  };
  for (const UploadCase& c : cases) EXPECT_EQ(UploadName(c.stored, c.local), c.remote) << c.name;
}

// Trace: "14:07:09" loses its colons to "140709" and prefixes the bare name "x.edi", while
// "\done\" becomes "/done" with no doubled slash.
TEST(RemoteNames, MovedFilesGoIntoTheMoveDirectoryUnderTheTimeWithoutColons) {
  EXPECT_EQ(MovedName("done", "14:07:09", "/inbox/x.edi"), "done/140709x.edi");
  EXPECT_EQ(MovedName("\\done\\", "14:07:09", "x.edi"), "/done/140709x.edi");
}

// A leading slash is written as "%2F" so the path stays absolute; a blank becomes %20 and "#"
// becomes %23.
TEST(RemoteNames, FtpUrlsKeepAbsolutePathsAbsoluteAndEscapeNames) {
  EXPECT_EQ(FtpUrl("h", 21, "/out/a b.edi"), "ftp://h:21/%2Fout/a%20b.edi");
  EXPECT_EQ(FtpUrl("h", 2121, "out/a#1"), "ftp://h:2121/out/a%231");
}

// port is what HttpPort should give; 0 stands where the URL's own port or its scheme's default is
// left to apply.
struct PortCase {
  const char* name;
  const char* url;
  const char* linkPort;
  int port;
};

// A port in the URL beats the link's port. "443" on an http URL gives 0, but on https it is kept.
// The "u:p@" before the host is not read as a host and port, so the link's 81 stands.
TEST(RemoteNames, TheUrlsOwnPortWinsAnd443MeansTheSchemesOwnForHttp) {
  const std::vector<PortCase> cases = {
      {"url names a port", "https://h:8443/x", "443", 0},
      {"link port", "https://h/x", "8443", 8443},
      {"443 for http", "http://h/x", "443", 0},
      {"443 for https", "https://h/x", "443", 443},
      {"no link port", "http://h/x", "", 0},
      {"user and password before the host", "http://u:p@h/x", "81", 81},
  };
  for (const PortCase& c : cases) EXPECT_EQ(HttpPort(c.url, c.linkPort), c.port) << c.name;
  // A proxy port that is not a number, or is empty, gives 80.
  EXPECT_EQ(ProxyPort("8080"), 8080);
  EXPECT_EQ(ProxyPort("proxy"), 80);
  EXPECT_EQ(ProxyPort(""), 80);
}

TEST(RemoteNames, AWrongPortIsQuotedCutAfter200Characters) {
  // Returns the TransportError text, or an empty string when PortNumber accepts the text.
  const auto message = [](const std::string& text) {
    try {
      PortNumber("SMTP port", text);
    } catch (const TransportError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(message("25x"), "SMTP port: '25x' is not a valid port number");
  // Trace: a text of 1 << 20 sevens is quoted as its first 200 characters followed by "...".
  EXPECT_EQ(message(std::string(1 << 20, '7')),
            "SMTP port: '" + std::string(200, '7') + "...' is not a valid port number");
}

TEST(RemoteNames, AuthorizationValuesAreMasked) {
  // For the four known headers the value becomes "***" and the name is given in its usual
  // capitals, whatever case it came in; other headers pass unchanged.
  EXPECT_EQ(MaskAuthorization("Authorization: Basic Ym9iOnB3"), "Authorization: ***");
  EXPECT_EQ(MaskAuthorization("proxy-authorization: Basic eA=="), "Proxy-Authorization: ***");
  EXPECT_EQ(MaskAuthorization("Cookie: session=abc123"), "Cookie: ***");
  EXPECT_EQ(MaskAuthorization("set-cookie: session=abc123; HttpOnly"), "Set-Cookie: ***");
  EXPECT_EQ(MaskAuthorization("Accept: text/html, */*"), "Accept: text/html, */*");
  // A link's own headers by name.
  EXPECT_EQ(MaskAuthorization("x-api-key:  k-123", {"X-Api-Key"}), "x-api-key: ***");
  // A link's own names match only the whole header name, so "X-Api-Keys" keeps its value, while a
  // match keeps the received case and a single blank after the colon.
  EXPECT_EQ(MaskAuthorization("X-Api-Keys: k-123", {"X-Api-Key"}), "X-Api-Keys: k-123");
}

}  // namespace
}  // namespace runner
