#include "runner/transports/remote_names.h"

#include <cctype>
#include <charconv>

#include "platform/base/text.h"

namespace runner {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Each control byte (below 0x20, and DEL) becomes '?', so a refused name quoted in an error
// message stays on one log line.
std::string Shown(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return shown;
}

// The segments of a path that curl must see escaped, "/" kept.
std::string EscapedPath(std::string_view path) {
  // Only unreserved URL characters and '/' are kept; every other byte, each byte of a multi-byte
  // UTF-8 character included, becomes %XX in upper-case hex, so "a b" gives "a%20b".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[u >> 4];
      escaped += kHex[u & 0xf];
    }
  }
  return escaped;
}

}  // namespace

std::string RefusedNameCause(std::string_view name) {
  if (name.empty()) return "empty";
  // "." and any ".." are checked before the per-character tests, so "a..b" is refused for its ".."
  // although it holds no separator.
  if (name == "." || name.find("..") != std::string_view::npos) return "holds \"..\"";
  for (char c : name) {
    if (IsSeparator(c)) return "holds a path separator";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "holds a control character";
  }
  return "";
}

void CheckBareName(std::string_view what, std::string_view name) {
  const std::string cause = RefusedNameCause(name);
  if (!cause.empty()) {
    // The name is quoted through Shown and followed by the cause, for example "Listing name
    // refused: ../x (holds "..")".
    throw TransportError(std::string(what) + " name refused: " + Shown(name) + " (" + cause + ")");
  }
}

// The lines of a text, CR LF or LF ended; a last line without an end too.
std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Only one CR directly before the LF is dropped; a CR elsewhere stays in the line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // With no LF left, end is npos: the rest becomes the last line and text empties, so a final LF
    // adds no empty line, while "\n\n" gives two empty lines.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// The plain files of an MLSD answer ("type=file;size=3; a.txt").
std::vector<std::string> PlainFilesOfMlsd(std::string_view answer) {
  std::vector<std::string> names;
  for (const std::string& line : TextLines(answer)) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    const std::string facts = base::ToLowerAscii(line.substr(0, blank));
    // The leading ";" lets type=file match as the first fact as well as a later one; the name is
    // everything after the first blank, so names with spaces survive.
    if ((";" + facts).find(";type=file;") == std::string::npos) continue;
    names.push_back(line.substr(blank + 1));
  }
  return names;
}

// The plain files of a Unix-style LIST answer, for servers without MLSD.
std::vector<std::string> PlainFilesOfList(std::string_view answer) {
  std::vector<std::string> names;
  for (const std::string& line : TextLines(answer)) {
    // Only entries whose mode starts with '-' are plain files; 'd' and 'l' entries and "total"
    // lines are skipped.
    if (line.empty() || line.front() != '-') continue;
    std::size_t at = 0;
    // Each step skips one field and its run of blanks; after eight (mode, links, owner, group,
    // size, month, day, time or year) at is on the name, which keeps its own spaces. A shorter
    // line ends with npos and is dropped.
    for (int field = 0; field < 8 && at != std::string::npos; ++field) {
      at = line.find_first_not_of(' ', line.find(' ', at));
    }
    if (at != std::string::npos) names.push_back(line.substr(at));
  }
  return names;
}

std::string RemotePath(std::string_view stored) {
  std::string path(stored);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string RemoteDirectory(std::string_view stored) {
  const std::string path = RemotePath(stored);
  const std::size_t last = path.rfind('/');
  if (last == std::string::npos) return "";
  // "/a" has the root "/" as its directory; "a" alone has none.
  if (last == 0) return "/";
  return path.substr(0, last);
}

std::string RemoteJoin(std::string_view directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return std::string(directory) + std::string(name);
  return std::string(directory) + "/" + std::string(name);
}

std::string UploadName(std::string_view stored, std::string_view localFile) {
  // With "*.*" only the local file's last part is kept: stored "out\*.*" and local "/tmp/r.csv"
  // give "out/r.csv".
  if (stored.find("*.*") == std::string_view::npos) return RemotePath(stored);
  const std::string local = RemotePath(localFile);
  const std::size_t last = local.rfind('/');
  const std::string name = last == std::string::npos ? local : local.substr(last + 1);
  return RemoteJoin(RemoteDirectory(stored), name);
}

std::string MovedName(std::string_view moveDirectory, std::string_view timeText,
                      std::string_view remoteFile) {
  std::string stamp;
  for (char c : timeText) {
    // Every ':' is dropped: move "/done", time "12:30:05" and remote "in/a.txt" give
    // "/done/123005a.txt".
    if (c != ':') stamp += c;
  }
  const std::string remote = RemotePath(remoteFile);
  const std::size_t last = remote.rfind('/');
  const std::string name = last == std::string::npos ? remote : remote.substr(last + 1);
  return RemoteJoin(RemotePath(moveDirectory), stamp + name);
}

std::string FtpUrl(std::string_view host, int port, std::string_view remotePath) {
  std::string url = "ftp://" + std::string(host) + ":" + std::to_string(port) + "/";
  // curl takes the URL's path from the login directory; "%2F" starts it at
  // the server's root.
  if (!remotePath.empty() && remotePath.front() == '/') {
    url += "%2F";
    remotePath.remove_prefix(1);
  }
  return url + EscapedPath(remotePath);
}

int PortNumber(std::string_view setting, std::string_view text) {
  const std::string_view trimmed = base::TrimSpacesAndTabs(text);
  int port = 0;
  const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), port);
  // The whole trimmed text must be read and lie in 1..65535: " 21 " gives 21, while "21x", "0",
  // "-1", "70000" and "" raise.
  if (error != std::errc() || end != trimmed.data() + trimmed.size() || trimmed.empty() ||
      port < 1 || port > 65535) {
    throw TransportError(std::string(setting) + ": '" + base::CutForMessage(text) +
                         "' is not a valid port number");
  }
  return port;
}

int ProxyPort(std::string_view text) {
  try {
    return PortNumber("Proxy port", text);
  } catch (const TransportError&) {
    // Any bad proxy port, an empty one included, falls back to 80 instead of failing the send.
    return 80;
  }
}

int HttpPort(std::string_view url, std::string_view linkPort) {
  const std::size_t scheme = url.find("://");
  const std::size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  const std::size_t hostEnd = url.find_first_of("/?#", hostStart);
  const std::string_view authority = url.substr(
      hostStart, hostEnd == std::string_view::npos ? std::string_view::npos : hostEnd - hostStart);
  const std::size_t at = authority.rfind('@');
  const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  const std::size_t bracket = host.rfind(']');
  const std::size_t colon = host.rfind(':');
  // A ':' after the last ']' is the URL's own port: "h:8080" gives 0, while "[::1]" keeps its
  // colons inside the brackets and falls through to the link port.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    return 0;
  }
  if (base::TrimSpacesAndTabs(linkPort).empty()) return 0;
  const int port = PortNumber("HTTP port", linkPort);
  if (port == 443 && base::StartsWithNoCase(url, "http://")) return 0;
  return port;
}

std::string MaskAuthorization(std::string_view headerLine,
                              const std::vector<std::string>& secretHeaders) {
  for (std::string_view name :
       {"Authorization:", "Proxy-Authorization:", "Cookie:", "Set-Cookie:"}) {
    // The fixed name is returned in its own spelling, so "cookie: a=b" is shown as "Cookie: ***".
    if (base::StartsWithNoCase(headerLine, name)) return std::string(name) + " ***";
  }
  const std::string name = HeaderName(headerLine);
  for (const std::string& secret : secretHeaders) {
    // An empty entry is skipped, since a row without ':' has an empty name and would match it.
    if (!secret.empty() && base::EqualsNoCase(name, secret)) return name + ": ***";
  }
  return std::string(headerLine);
}

std::string HeaderName(std::string_view headerRow) {
  const std::size_t colon = headerRow.find(':');
  if (colon == std::string_view::npos) return {};
  // " X-Key :v" gives "X-Key"; a row with no ':' gives an empty name.
  return std::string(base::TrimSpacesAndTabs(headerRow.substr(0, colon)));
}

}  // namespace runner
