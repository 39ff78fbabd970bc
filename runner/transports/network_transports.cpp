/*
 * Carries out the network steps of a scenario run: POP3 receive, FTP download, delete, move and
 * upload, HTTP send and SMTP mail, each writing progress lines to the error log and reporting
 * failures as TransportError. Every transfer goes through a CurlClient given the CA file read
 * fresh from the settings store. FTP keeps one FtpSession in ftp_: ConnectFtp opens it and records
 * a connect failure instead of raising it, later requests reuse its client and raise that recorded
 * cause, and DisconnectFtp or the guard in UploadByFtp ends it. Received files are written only
 * where no file exists yet, and both kinds of mail go through BuildMail and SendBySmtp.
 */
#include "runner/transports/network_transports.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/regional.h"
#include "platform/base/text.h"
#include "platform/settings/settings_store.h"
#include "runner/logs/run_logs.h"
#include "runner/transports/curl_client.h"
#include "runner/transports/mail_message.h"
#include "runner/transports/remote_names.h"

namespace runner {

namespace {

// Only when both the remote and the local file setting contain this does a receive download every
// file of the listed directory.
constexpr std::string_view kWildcard = "*.*";

// The progress lines of the error log.
constexpr std::string_view kConnecting = "Connecting....";
constexpr std::string_view kMessageCount = "# of Messages: ";
constexpr std::string_view kNoMessages = "No messages on server";
constexpr std::string_view kMessageKept =
    "Message #1 kept: no attachment directory to save its attachments";
// The POP3 receive handles only the first message on the server, so these lines name message #1.
constexpr std::string_view kMessageDeleted = "Message #1 Deleted";
constexpr std::string_view kDisconnected = "Disconnected";
constexpr std::string_view kHttpReceive =
    "Receiving by HTTP requests nothing: no file is received by HTTP";
constexpr std::string_view kDownloadBegins = "FTP Beginning Download Data Transfer";
constexpr std::string_view kDownloadCompleted = "Download Completed";
constexpr std::string_view kUploadBegins = "FTP Beginning Upload Data Transfer";
constexpr std::string_view kUploadCompleted = "Upload Completed";

bool HoldsWildcard(std::string_view text) { return text.find(kWildcard) != std::string_view::npos; }

// Both lookups raise when the scenario lacks the link, so callers can use the reference without
// checking.
const DataLink& SourceLink(const RunnerState& state) {
  if (!state.scenario.sourceLink) throw TransportError("The scenario has no source data link");
  return *state.scenario.sourceLink;
}

const DataLink& TargetLink(const RunnerState& state) {
  if (!state.scenario.targetLink) throw TransportError("The scenario has no target data link");
  return *state.scenario.targetLink;
}

// The installation's CA file, read at each transfer so that a changed
// setting holds from the next one on.
std::string CaFile(const RunnerState&) {
  return store::SettingsStore::Load().Get(store::kTlsCaFile);
}

// A host h and port 110 give "h:110", used in URLs and in messages.
std::string Server(const std::string& host, int port) { return host + ":" + std::to_string(port); }

// A read failure of any kind becomes one TransportError that names the file.
std::string ReadLocalFile(const std::string& what, const std::string& path) {
  try {
    return base::ReadWholeFile(path);
  } catch (const std::exception&) {
    throw TransportError(what + ": the file cannot be read: " + path);
  }
}

// Writes a file that must not exist yet; a received file never replaces one.
void WriteNewFile(const std::string& what, const std::string& path, const std::string& bytes) {
  // O_EXCL makes the existence check and the creation one atomic step, so a file that appears
  // after an earlier check is still not replaced; the 0644 mode is reduced by the umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int error = errno;
    if (error == EEXIST) throw TransportError(what + ": the local file exists already: " + path);
    throw TransportError(what + ": cannot create " + path + ": " + std::strerror(error));
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // A write interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    // A failed or zero-byte write removes the partly written file, so no truncated file is left
    // behind.
    if (n <= 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(path.c_str());
      throw TransportError(what + ": cannot write " + path + ": " + std::strerror(error));
    }
    written += static_cast<std::size_t>(n);
  }
  // Close can report a late write error, so its failure also removes the file.
  if (::close(fd) != 0) {
    ::unlink(path.c_str());
    throw TransportError(what + ": cannot write " + path);
  }
}

// symlink_status does not follow links, so a dangling symlink counts as existing; any error other
// than not-found also counts as existing.
bool LocalFileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() !=
         std::filesystem::file_type::not_found;
}

// Feeds a request body from memory.
struct Upload {
  // The referenced bytes must outlive the transfer; Read serves them in chunks of at most
  // size*count bytes and returns 0 once all are sent, which ends the upload.
  const std::string& bytes;
  std::size_t sent = 0;

  static size_t Read(char* buffer, size_t size, size_t count, void* self) {
    auto* upload = static_cast<Upload*>(self);
    // With 10000 bytes and 4096-byte buffers, the calls return 4096, 4096, 1808 and then 0.
    const std::size_t n = std::min(size * count, upload->bytes.size() - upload->sent);
    std::memcpy(buffer, upload->bytes.data() + upload->sent, n);
    upload->sent += n;
    return n;
  }
  void Attach(CurlClient& client) {
    client.Set(CURLOPT_UPLOAD, 1L);
    client.Set(CURLOPT_READFUNCTION, &Upload::Read);
    client.Set(CURLOPT_READDATA, this);
    // The declared size comes from the same bytes Read will serve.
    client.Set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
  }
};

// A curl string list that frees itself.
class StringList {
 public:
  StringList() = default;
  StringList(const StringList&) = delete;
  StringList& operator=(const StringList&) = delete;
  // The whole list is freed once, when the object leaves scope; copying is deleted so it is never
  // freed twice.
  ~StringList() { curl_slist_free_all(list_); }
  void Add(const std::string& item) { list_ = curl_slist_append(list_, item.c_str()); }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

// Connection settings of one SMTP send; login decides whether user and password are given.
struct SmtpServer {
  std::string host;
  int port = 25;
  std::string user;
  std::string password;
  bool login = false;
};

void SendBySmtp(const RunnerState& state, const SmtpServer& server, const OutgoingMail& mail,
                const std::string& what) {
  // The message is built before any connection, so an unreadable attachment or a missing recipient
  // fails without contacting the server.
  const BuiltMail built = BuildMail(mail);
  CurlClient client(CaFile(state));
  client.Start("smtp://" + Server(server.host, server.port), true);
  if (server.login) client.Login(server.user, server.password);
  // Addresses are wrapped in angle brackets for MAIL FROM and RCPT TO, so a@x becomes <a@x>.
  client.Set(CURLOPT_MAIL_FROM, ("<" + built.envelopeSender + ">").c_str());
  // recipients and upload stay alive until Perform returns, since the handle points at both.
  StringList recipients;
  for (const std::string& recipient : built.envelopeRecipients)
    recipients.Add("<" + recipient + ">");
  client.Set(CURLOPT_MAIL_RCPT, recipients.get());
  Upload upload{built.bytes};
  upload.Attach(client);
  // The client is destroyed on return, which closes the connection.
  client.Perform(what + " by " + Server(server.host, server.port) + " failed");
}

}  // namespace

// State of one FTP connection; client is null when connecting failed, and connectFailure then
// holds the reason that every later request raises.
struct NetworkTransports::FtpSession {
  std::string host;
  int port = 21;
  std::string user;
  std::string password;
  std::unique_ptr<CurlClient> client;
  std::string connectFailure;  // why the connect failed; empty when connected
  std::string entryPath;       // the login directory

  // Commands run before the request's own change of directory, in the
  // directory an earlier request left: their paths must not be relative.
  std::string Absolute(const std::string& path) const {
    // With the entry path /home/u, "in/a.txt" is joined to /home/u; without an entry path the root
    // is used.
    if (path.starts_with("/")) return path;
    return RemoteJoin(entryPath.empty() ? "/" : entryPath, path);
  }

  std::string Name() const { return Server(host, port); }

  CurlClient& Request(const std::string& what, const std::string& url) {
    // A recorded connect failure or a missing client stops every request before anything is sent.
    if (!connectFailure.empty() || !client) {
      throw TransportError(what + ": not connected to the FTP server " + Name() + " (" +
                           connectFailure + ")");
    }
    // Each request restarts the one client, keeping its connection, and sets the login again
    // because Start's reset drops it.
    client->Start(url, true);
    client->Login(user, password);
    return *client;
  }

  std::string RootUrl() const { return FtpUrl(host, port, ""); }

  std::vector<std::string> PlainFiles(const std::string& directory) {
    const std::string what =
        "FTP listing of " + (directory.empty() ? "." : directory) + " on " + Name() + " failed";
    std::string url = FtpUrl(host, port, directory);
    // The trailing slash makes libcurl treat the URL as a directory.
    if (url.back() != '/') url += "/";
    // MLSD is tried first; when it fails on a connected session, the plain LIST output is parsed
    // instead.
    try {
      CurlClient& mlsd = Request(what, url);
      mlsd.Set(CURLOPT_CUSTOMREQUEST, "MLSD");
      return PlainFilesOfMlsd(mlsd.Perform(what));
    } catch (const TransportError&) {
      // A connect failure is raised as is, since the fallback would fail the same way.
      if (!connectFailure.empty()) throw;
    }
    return PlainFilesOfList(Request(what, url).Perform(what));
  }

  // Gets a remote file into a local file that must not exist yet.
  void Get(const std::string& remote, const std::string& local) {
    const std::string what = "FTP download of " + remote + " from " + Name();
    // The early check refuses before anything is downloaded; WriteNewFile still refuses a file
    // that appears in the meantime.
    if (LocalFileExists(local)) {
      throw TransportError(what + " refused: the local file exists already: " + local);
    }
    const std::string bytes =
        Request(what + " failed", FtpUrl(host, port, remote)).Perform(what + " failed");
    WriteNewFile(what, local, bytes);
  }

  // The commands run as quote commands on the root URL with NOBODY set, so nothing is transferred
  // and a failing command fails the whole request.
  void Commands(const std::string& what, const std::vector<std::string>& commands) {
    CurlClient& request = Request(what, RootUrl());
    StringList list;
    for (const std::string& command : commands) list.Add(command);
    request.Set(CURLOPT_QUOTE, list.get());
    request.Set(CURLOPT_NOBODY, 1L);
    request.Perform(what);
  }
};

NetworkTransports::NetworkTransports() = default;
NetworkTransports::~NetworkTransports() = default;

void NetworkTransports::ConnectFtp(RunnerState& state, const std::string& host,
                                   const std::string& port, const std::string& user,
                                   const std::string& password) {
  // A new connect replaces any earlier session, dropping its client.
  ftp_ = std::make_unique<FtpSession>();
  ftp_->host = host;
  ftp_->port = PortNumber("FTP port", port);
  ftp_->user = user;
  ftp_->password = password;
  ftp_->client = std::make_unique<CurlClient>(CaFile(state));
  try {
    CurlClient& client = *ftp_->client;
    // The connect request only logs in, with no body, so it opens the session and learns the login
    // directory.
    client.Start(ftp_->RootUrl(), true);
    client.Login(user, password);
    client.Set(CURLOPT_NOBODY, 1L);
    client.Perform("connect");
    ftp_->entryPath = client.FtpEntryPath();
  } catch (const TransportError& e) {
    // The connect's own failure is not raised; the transfer that follows
    // names it.
    std::string cause = e.what();
    // A cause "connect: X" is kept as "X"; 9 is the length of "connect: ".
    if (cause.starts_with("connect: ")) cause.erase(0, 9);
    ftp_->connectFailure = cause.empty() ? "connect failed" : cause;
    // Dropping the client makes every later Request raise the recorded cause.
    ftp_->client.reset();
  }
}

void NetworkTransports::ReceiveByPop3(RunnerState& state) {
  const DataLink& link = SourceLink(state);
  WriteErrorLogLine(state, kConnecting);
  const std::string host = link.Value(LinkKey::Pop3Host);
  const int port = PortNumber("POP3 port", link.Value(LinkKey::Pop3Port));
  const std::string server = Server(host, port);
  const std::string url = "pop3://" + server + "/";
  CurlClient client(CaFile(state));
  // Each POP3 request restarts the same client with a new target and the login, keeping one
  // session so that a DELE takes effect when it ends.
  const auto start = [&](const std::string& target) {
    client.Start(url + target, true);
    client.Login(link.Value(LinkKey::Pop3User), link.Value(LinkKey::Pop3Password));
  };

  // The empty target asks for the message list, one non-empty line per message.
  start("");
  std::size_t count = 0;
  for (const std::string& line :
       TextLines(client.Perform("Connecting to the POP3 server " + server + " failed"))) {
    if (!line.empty()) ++count;
  }
  if (count == 0) {
    WriteErrorLogLine(state, kNoMessages);
  } else {
    WriteErrorLogLine(state, std::string(kMessageCount) + std::to_string(count));
    // Only message #1 is retrieved, whatever the count.
    start("1");
    const std::string message = client.Perform("Retrieving message #1 from " + server + " failed");
    const std::vector<ReceivedAttachment> attachments = AttachmentsOf(message);
    const std::string& directoryPath = link.Value(LinkKey::Pop3Directory);
    bool kept = false;
    // Without a directory setting, a message with attachments is kept on the server; one without
    // attachments can still be deleted.
    if (!directoryPath.empty()) {
      const std::string directory = AtHome(state.HomeDir, base::DirectoryPart(directoryPath));
      // Every name is checked before the first file is written, so a refused
      // message leaves nothing behind and stays on the server.
      std::vector<std::string> paths;
      for (const ReceivedAttachment& attachment : attachments) {
        CheckBareName("Attachment", attachment.name);
        paths.push_back(base::JoinPath(directory, attachment.name, state.HomeDir));
        if (LocalFileExists(paths.back())) {
          throw TransportError("Attachment " + attachment.name +
                               " not saved: the local file exists already: " + paths.back());
        }
      }
      for (std::size_t i = 0; i < attachments.size(); ++i) {
        WriteNewFile("Saving attachment " + attachments[i].name, paths[i], attachments[i].bytes);
      }
    } else if (!attachments.empty()) {
      kept = true;
    }
    // Deleting runs only when the flag is set and no attachment was left unsaved.
    if (link.Flag(LinkKey::Pop3Delete)) {
      if (kept) {
        WriteErrorLogLine(state, kMessageKept);
      } else {
        start("1");
        // DELE with NOBODY sends the command for message 1 without fetching it; the server removes
        // the message when the session ends at Close.
        client.Set(CURLOPT_CUSTOMREQUEST, "DELE");
        client.Set(CURLOPT_NOBODY, 1L);
        client.Perform("Deleting message #1 on " + server + " failed");
        WriteErrorLogLine(state, kMessageDeleted);
      }
    }
  }
  client.Close();
  WriteErrorLogLine(state, kDisconnected);
}

void NetworkTransports::ReceiveByHttp(RunnerState& state) {
  // Only logs the line; nothing is fetched.
  WriteErrorLogLine(state, kHttpReceive);
}

std::vector<std::string> NetworkTransports::ReceiveByFtp(RunnerState& state) {
  const DataLink& link = SourceLink(state);
  ConnectFtp(state, link.Value(LinkKey::FtpHost), link.Value(LinkKey::FtpPort),
             link.Value(LinkKey::FtpUser), link.Value(LinkKey::FtpPassword));
  WriteErrorLogLine(state, kDownloadBegins);
  const std::string& remote = link.Value(LinkKey::FtpRemoteFile);
  const std::string& local = link.Value(LinkKey::FtpLocalFile);
  std::vector<std::string> listed;
  // The remote directory is listed only when both settings hold *.*; otherwise the single named
  // file is fetched and the returned list stays empty.
  if (HoldsWildcard(remote) && HoldsWildcard(local)) {
    const std::string remoteDirectory = RemoteDirectory(remote);
    listed = ftp_->PlainFiles(remoteDirectory);
    // Every listed name is checked before the first download, so a name carrying a path stops the
    // receive before any file is written.
    for (const std::string& name : listed) CheckBareName("FTP listing", name);
    const std::string localDirectory = AtHome(state.HomeDir, base::DirectoryPart(local));
    for (const std::string& name : listed) {
      ftp_->Get(RemoteJoin(remoteDirectory, name),
                base::JoinPath(localDirectory, name, state.HomeDir));
    }
  } else {
    ftp_->Get(RemotePath(remote), AtHome(state.HomeDir, local));
  }
  WriteErrorLogLine(state, kDownloadCompleted);
  // listed holds the bare names downloaded in wildcard mode and is empty after a single-file
  // download.
  return listed;
}

void NetworkTransports::DeleteByFtp(RunnerState& state, const std::string& remoteFile) {
  const DataLink& link = SourceLink(state);
  std::string path = RemotePath(remoteFile);
  const std::string& remote = link.Value(LinkKey::FtpRemoteFile);
  // A listed name stands in the directory that was listed.
  if (path.find('/') == std::string::npos && HoldsWildcard(remote)) {
    path = RemoteJoin(RemoteDirectory(remote), path);
  }
  // Raises when no session is held; a session whose connect failed raises in Commands instead.
  if (!ftp_) throw TransportError("FTP delete of " + path + ": no FTP session");
  const std::string& moveDirectory = link.Value(LinkKey::FtpMoveDir);
  // Without a move directory the file is deleted; with one it is renamed there under a name built
  // from the current time.
  if (moveDirectory.empty()) {
    ftp_->Commands("FTP delete of " + path + " on " + ftp_->Name() + " failed",
                   {"DELE " + ftp_->Absolute(path)});
    return;
  }
  // The run's clock is formatted with the regional long time format.
  const std::string timeText = base::FormatDateTime(base::Regional().longTimeFormat, state.clock());
  const std::string moved = MovedName(moveDirectory, timeText, path);
  // RNFR and RNTO run in one request, so a failure of either fails the move.
  ftp_->Commands("FTP move of " + path + " to " + moved + " on " + ftp_->Name() + " failed",
                 {"RNFR " + ftp_->Absolute(path), "RNTO " + ftp_->Absolute(moved)});
}

// Resetting destroys the session and its client, closing the connection.
void NetworkTransports::DisconnectFtp(RunnerState&) noexcept { ftp_.reset(); }

void NetworkTransports::UploadByFtp(RunnerState& state, const std::string& file) {
  const DataLink& link = TargetLink(state);
  ConnectFtp(state, link.Value(LinkKey::FtpHost), link.Value(LinkKey::FtpPort),
             link.Value(LinkKey::FtpUser), link.Value(LinkKey::FtpPassword));
  // The guard ends the session on every exit, a throw included, so an upload never leaves it open.
  struct Disconnect {
    std::unique_ptr<FtpSession>& session;
    ~Disconnect() { session.reset(); }
  } disconnect{ftp_};
  WriteErrorLogLine(state, kUploadBegins);
  const std::string local = AtHome(state.HomeDir, file);
  const std::string remote = UploadName(link.Value(LinkKey::FtpUploadFile), local);
  const std::string what = "FTP upload of " + local + " to " + remote + " on " + ftp_->Name();
  // The local file is read in full before the upload request starts.
  const std::string bytes = ReadLocalFile(what + " failed", local);
  // A failed connect raises here with its recorded cause.
  CurlClient& client = ftp_->Request(what + " failed", FtpUrl(ftp_->host, ftp_->port, remote));
  Upload upload{bytes};
  upload.Attach(client);
  client.Perform(what + " failed");
  WriteErrorLogLine(state, kUploadCompleted);
}

void NetworkTransports::SendByHttp(RunnerState& state, const std::string& file) {
  const DataLink& link = TargetLink(state);
  std::string url = link.Value(LinkKey::HttpUrl);
  const int method = link.Index(LinkKey::HttpMethod);
  // Index 0 is HEAD (NOBODY), 1 is GET and 2 is a POST of the file; any other value is refused
  // before any connection.
  if (method < 0 || method > 2) {
    throw TransportError("HTTP send to " + url + " failed: no method chosen (HTPMET+ " +
                         base::CutForMessage(link.Value(LinkKey::HttpMethod)) + ")");
  }
  const bool ssl = link.Flag(LinkKey::HttpSsl);
  if (ssl) {
    // With SSL on, nothing is ever sent in the clear.
    if (base::StartsWithNoCase(url, "http://")) {
      throw TransportError("HTTP send to " + url + " refused: SSL is on and the URL is not https");
    }
    if (url.find("://") == std::string::npos) url = "https://" + url;
  }
  const std::string what = "HTTP send to " + url;

  std::string body;
  // Only a POST reads the file, and it does so before connecting.
  if (method == 2) body = ReadLocalFile(what + " failed", AtHome(state.HomeDir, file));

  CurlClient client(CaFile(state));
  client.Start(url, false);
  // Protocol index 1 selects HTTP/1.1; any other value selects HTTP/1.0.
  client.Set(CURLOPT_HTTP_VERSION, link.Index(LinkKey::HttpProtocol) == 1
                                       ? static_cast<long>(CURL_HTTP_VERSION_1_1)
                                       : static_cast<long>(CURL_HTTP_VERSION_1_0));
  // A zero port keeps the port the URL implies.
  if (const int port = HttpPort(url, link.Value(LinkKey::HttpPort)); port != 0) {
    client.Set(CURLOPT_PORT, static_cast<long>(port));
  }
  if (!link.Value(LinkKey::HttpUser).empty()) {
    client.Set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    client.Login(link.Value(LinkKey::HttpUser), link.Value(LinkKey::HttpPassword));
  }
  // A non-empty proxyServer routes the request through that proxy, with the port from ProxyPort.
  if (!proxyServer.empty()) {
    client.Set(CURLOPT_PROXY, proxyServer.c_str());
    client.Set(CURLOPT_PROXYPORT, static_cast<long>(ProxyPort(proxyPort)));
  }
  // Up to 10 redirects are followed; with SSL on both the first request and every redirect are
  // limited to https, so a redirect to http fails.
  client.Set(CURLOPT_FOLLOWLOCATION, 1L);
  client.Set(CURLOPT_MAXREDIRS, 10L);
  client.Set(CURLOPT_PROTOCOLS_STR, ssl ? "https" : "http,https");
  client.Set(CURLOPT_REDIR_PROTOCOLS_STR, ssl ? "https" : "http,https");
  StringList headers;
  headers.Add("Accept: text/html, */*");
  std::vector<std::string> ownHeaders;
  for (LinkKey key : {LinkKey::HttpHeader1, LinkKey::HttpHeader2, LinkKey::HttpHeader3,
                      LinkKey::HttpHeader4, LinkKey::HttpHeader5}) {
    // Each non-empty header of the link is sent as given, and its name is collected for masking.
    if (link.Value(key).empty()) continue;
    headers.Add(link.Value(key));
    ownHeaders.push_back(HeaderName(link.Value(key)));
  }
  // The link's own headers carry API keys and tokens: the traffic lines
  // show their names only.
  client.MaskHeaders(std::move(ownHeaders));
  if (!link.Value(LinkKey::HttpContentType).empty()) {
    headers.Add("Content-Type: " + link.Value(LinkKey::HttpContentType));
  }
  client.Set(CURLOPT_HTTPHEADER, headers.get());
  switch (method) {
    case 0:
      client.Set(CURLOPT_NOBODY, 1L);
      break;
    case 1:
      client.Set(CURLOPT_HTTPGET, 1L);
      break;
    default:
      client.Set(CURLOPT_POST, 1L);
      // body lives to the end of the function, so it is still alive when Perform reads it.
      client.Set(CURLOPT_POSTFIELDS, body.data());
      client.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      break;
  }
  const std::string answer = client.Perform(what + " failed");
  const long status = client.ResponseCode();

  std::vector<std::string> lines;
  // For HEAD the log shows only the Content-Type and the Date in the regional short date format,
  // each empty when the header is absent; other methods log the lines of the response body.
  if (method == 0) {
    std::string type;
    std::string date;
    for (const std::string& line : client.HeaderLines()) {
      if (base::StartsWithNoCase(line, "Content-Type:"))
        type = std::string(base::TrimSpacesAndTabs(line.substr(13)));
      if (base::StartsWithNoCase(line, "Date:")) {
        // curl_getdate returns -1 for a date it cannot parse, and the date then stays empty.
        const time_t when = curl_getdate(line.substr(5).c_str(), nullptr);
        std::tm local{};
        if (when != -1 && localtime_r(&when, &local) != nullptr) {
          date = base::FormatDateTime(base::Regional().shortDateFormat, local);
        }
      }
    }
    lines = {"This is an example of some of the headers returned: ",
             "---------------------------------------------------",
             "Content-Type: " + type,
             "Date: " + date,
             "",
             "You can view all the headers by examining HTTP.Response"};
  } else {
    lines = TextLines(answer);
  }
  // Without SSL the traffic's header lines follow as the debug lines.
  if (!ssl) {
    for (const std::string& line : client.HeaderLines()) lines.push_back(line);
  }
  for (const std::string& line : lines) WriteErrorLogLine(state, line);
  // A status of 400 or more fails only after the lines are written, so the log holds the server's
  // answer.
  if (status >= 400) throw TransportError(what + " failed: status " + std::to_string(status));
}

void NetworkTransports::SendMail(RunnerState& state, const std::vector<std::string>& attachments) {
  const DataLink& link = TargetLink(state);
  SmtpServer server;
  server.host = link.Value(LinkKey::SmtpHost);
  server.port = PortNumber("SMTP port", link.Value(LinkKey::SmtpPort));
  server.user = link.Value(LinkKey::SmtpUserId);
  server.password = link.Value(LinkKey::SmtpPassword);
  // SmtpAuthKind 1 sends the user and password; any other value sends without login.
  server.login = state.SmtpAuthKind == 1;
  OutgoingMail mail;
  mail.senderName = link.Value(LinkKey::SmtpName);
  mail.senderAddress = link.Value(LinkKey::SmtpAddress);
  mail.to = link.Value(LinkKey::SmtpTo);
  mail.cc = link.Value(LinkKey::SmtpCc);
  mail.bcc = link.Value(LinkKey::SmtpBcc);
  mail.subject = link.Value(LinkKey::SmtpSubject);
  mail.bodyLines = link.bodyLines;
  for (const std::string& attachment : attachments) {
    mail.attachments.push_back(AtHome(state.HomeDir, attachment));
  }
  SendBySmtp(state, server, mail, "Sending mail");
}

void NetworkTransports::SendNotification(RunnerState& state, const NotificationMail& notification) {
  SmtpServer server;
  server.host = notification.host;
  server.port = notification.port;
  server.user = notification.user;
  server.password = notification.password;
  server.login = notification.authentication == 1;
  OutgoingMail mail;
  mail.senderName = notification.senderName;
  mail.senderAddress = notification.senderAddress;
  mail.to = notification.recipients;
  mail.subject = notification.subject;
  // A notification carries exactly one attachment and no body lines, and its recipients go to the
  // To list only.
  mail.attachments = {notification.attachment};
  SendBySmtp(state, server, mail, "Sending the error log notification");
}

}  // namespace runner
