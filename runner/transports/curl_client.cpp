/*
 * Wraps one libcurl easy handle that Start creates on first use and resets on later calls, so
 * successive requests can share its connection until Close. Start clears what the previous request
 * collected, then installs the shared timeouts, TLS checks and the body and debug callbacks;
 * options set before Start are lost in its reset. Perform runs the request, turns a failure into a
 * TransportError built from the error buffer and the last server line, and moves the body out.
 */
#include "runner/transports/curl_client.h"

#include <mutex>

#include "runner/transports/remote_names.h"

namespace runner {

namespace {

// Runs libcurl's global setup once per process, before any handle is made.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A connection that neither answers nor fails would hold the run forever.
constexpr long kConnectSeconds = 30;
// With the limit of 1 byte per second set in Start, a transfer that stays slower than that for 120
// seconds is aborted.
constexpr long kStalledSeconds = 120;

// Strips trailing CR and LF only, so "550 no\r\n" becomes "550 no".
std::string TrimLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

CurlClient::CurlClient(std::string caFile) : caFile_(std::move(caFile)) { GlobalInit(); }

CurlClient::~CurlClient() { Close(); }

void CurlClient::Start(const std::string& url, bool explicitTls) {
  if (handle_ == nullptr) {
    handle_ = curl_easy_init();
    if (handle_ == nullptr) throw TransportError("The network client could not be created");
  } else {
    // The reset drops every option of the previous request but keeps its open connection.
    curl_easy_reset(handle_);
  }
  body_.clear();
  lastAnswer_.clear();
  headerLines_.clear();
  errorBuffer_[0] = '\0';
  Set(CURLOPT_URL, url.c_str());
  Set(CURLOPT_ERRORBUFFER, errorBuffer_);
  Set(CURLOPT_NOSIGNAL, 1L);
  Set(CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  Set(CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
  Set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  Set(CURLOPT_SSL_VERIFYPEER, 1L);
  Set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile_.empty()) Set(CURLOPT_CAINFO, caFile_.c_str());
  if (explicitTls) Set(CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  Set(CURLOPT_WRITEFUNCTION, &CurlClient::OnBody);
  Set(CURLOPT_WRITEDATA, this);
  Set(CURLOPT_DEBUGFUNCTION, &CurlClient::OnDebug);
  Set(CURLOPT_DEBUGDATA, this);
  // Verbose must be on for OnDebug to be called at all.
  Set(CURLOPT_VERBOSE, 1L);
}

void CurlClient::Login(const std::string& user, const std::string& password) {
  if (user.empty()) return;
  Set(CURLOPT_USERNAME, user.c_str());
  Set(CURLOPT_PASSWORD, password.c_str());
}

std::string CurlClient::Perform(const std::string& what) {
  const CURLcode code = curl_easy_perform(handle_);
  if (code != CURLE_OK) {
    // libcurl's detailed message is preferred; the generic text of the code is used only when the
    // buffer stayed empty.
    std::string cause =
        errorBuffer_[0] != '\0' ? TrimLineEnd(errorBuffer_) : curl_easy_strerror(code);
    if (!lastAnswer_.empty()) cause += " (server: " + lastAnswer_ + ")";
    throw TransportError(what + ": " + cause);
  }
  return std::move(body_);
}

long CurlClient::ResponseCode() const {
  long code = 0;
  if (handle_ != nullptr) curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

std::string CurlClient::FtpEntryPath() const {
  char* path = nullptr;
  if (handle_ != nullptr) curl_easy_getinfo(handle_, CURLINFO_FTP_ENTRY_PATH, &path);
  return path == nullptr ? std::string() : std::string(path);
}

void CurlClient::Close() {
  if (handle_ == nullptr) return;
  curl_easy_cleanup(handle_);
  handle_ = nullptr;
}

size_t CurlClient::OnBody(char* data, size_t size, size_t count, void* self) {
  // Returning the full count accepts every byte; any other value would make libcurl abort the
  // transfer.
  static_cast<CurlClient*>(self)->body_.append(data, size * count);
  return size * count;
}

int CurlClient::OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
  auto* client = static_cast<CurlClient*>(self);
  if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
  std::string_view text(data, size);
  // A block can hold several lines, so "USER a\r\nPASS b\r\n" gives two entries; a last piece
  // without a newline still counts as a line.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string line = TrimLineEnd(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The last non-empty incoming line is what Perform adds to an error as the server's answer.
    if (type == CURLINFO_HEADER_IN && !line.empty()) client->lastAnswer_ = line;
    // Requests and answers of a login carry the password in some form.
    client->headerLines_.push_back(MaskAuthorization(line, client->maskedHeaders_));
  }
  return 0;
}

}  // namespace runner
