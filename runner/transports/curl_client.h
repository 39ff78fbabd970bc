// One libcurl handle: the client of one transport for a whole scenario run,
// so that the requests of one receive or send reuse one connection (a POP3
// DELE takes effect only when the session that gave it ends). Every request
// verifies TLS (1.2 or later) against the system's CA store or the CA file
// of the settings store, and blocks until it is done.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>
#include <vector>

namespace runner {

class CurlClient {
 public:
  // caFile: the CA file that replaces the system's store; empty for the
  // system's.
  explicit CurlClient(std::string caFile);
  CurlClient(const CurlClient&) = delete;
  CurlClient& operator=(const CurlClient&) = delete;
  ~CurlClient();

  // A new request on the handle, with the common settings; an open
  // connection to the same server is kept. For POP3, SMTP and FTP,
  // explicit TLS is taken when the server offers it.
  void Start(const std::string& url, bool explicitTls);
  template <typename T>
  void Set(CURLoption option, T value) {
    curl_easy_setopt(handle_, option, value);
  }
  // The user and password of the request; nothing when user is empty.
  void Login(const std::string& user, const std::string& password);

  // Runs the request and returns what the server sent as the body. A
  // failure raises TransportError "<what>: <cause>", with the server's last
  // answer line when there was one.
  std::string Perform(const std::string& what);
  long ResponseCode() const;
  // The directory an FTP login starts in; empty before the first one.
  std::string FtpEntryPath() const;

  // The header lines sent and received by the last request (redirects
  // followed included), the values of Authorization and Cookie headers and
  // of the headers named here masked (MaskAuthorization).
  const std::vector<std::string>& HeaderLines() const { return headerLines_; }
  void MaskHeaders(std::vector<std::string> names) { maskedHeaders_ = std::move(names); }

  // Ends the session (QUIT, LOGOUT) and forgets the connection.
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

 private:
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self);

  std::string caFile_;
  CURL* handle_ = nullptr;
  std::string body_;
  std::string lastAnswer_;
  std::vector<std::string> headerLines_;
  std::vector<std::string> maskedHeaders_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace runner
