// Names and addresses the transports build from a link's settings, and the
// checks on names that come from another system. Pure functions, so that
// the rules are plain to see and to test apart from any server.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

// A transfer that failed: the message names the step, the server and the
// cause, never a password.
class TransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a file name that came from outside (a mail attachment, an FTP
// listing) cannot be used as a local file name: it is empty, is "." or
// "..", holds "..", a "/" or "\" or a control character. Empty when the
// name is a bare name that may be used.
std::string RefusedNameCause(std::string_view name);
// Raises TransportError "<what> name refused: <name> (<cause>)" for such a
// name; control characters are shown as "?".
void CheckBareName(std::string_view what, std::string_view name);

// The lines of a server's answer, CR LF or LF ended; a last line without
// an end too.
std::vector<std::string> TextLines(std::string_view text);
// The names of the plain files in a listing, as the server gives them: an
// MLSD answer ("type=file;size=3; a.txt"), or a Unix-style LIST answer for
// servers without MLSD. Each still needs CheckBareName before it is used.
std::vector<std::string> PlainFilesOfMlsd(std::string_view answer);
std::vector<std::string> PlainFilesOfList(std::string_view answer);

// A remote path as the server gets it: its parts split at "/" or "\" and
// joined with "/".
std::string RemotePath(std::string_view stored);
// The remote directory of a stored path, up to and without its last
// separator; empty when it has none.
std::string RemoteDirectory(std::string_view stored);
// A remote name inside a remote directory.
std::string RemoteJoin(std::string_view directory, std::string_view name);
// The remote name of an upload: the stored name, or with "*.*" in it the
// local file's name in the stored name's directory.
std::string UploadName(std::string_view stored, std::string_view localFile);
// The name a moved remote file gets: inside the move directory, the time
// text without its ":" before the file's own name.
std::string MovedName(std::string_view moveDirectory, std::string_view timeText,
                      std::string_view remoteFile);

// An ftp:// URL of a remote path; a path that begins with "/" stays
// absolute on the server, any other is taken from the login directory.
std::string FtpUrl(std::string_view host, int port, std::string_view remotePath);

// A port setting as a number; a text that is no whole number of 1 to 65535
// raises TransportError naming the setting.
int PortNumber(std::string_view setting, std::string_view text);
// The port of a proxy field: 80 when it is no whole number.
int ProxyPort(std::string_view text);
// The port an HTTP send connects to: 0 when the URL names its own (or the
// link names none), else the link's, except that 443 with an "http://" URL
// means the scheme's own.
int HttpPort(std::string_view url, std::string_view linkPort);

// A line of request or response headers as the error log may show it: the
// value of an Authorization, Proxy-Authorization, Cookie or Set-Cookie
// header, or of a header named in secretHeaders (a link's own headers,
// which carry API keys and tokens), masked. Names compare without regard
// to case.
std::string MaskAuthorization(std::string_view headerLine,
                              const std::vector<std::string>& secretHeaders = {});

// The name of a header row "Name: value" (the text before its ":").
std::string HeaderName(std::string_view headerRow);

}  // namespace runner
