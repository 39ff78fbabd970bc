// The transports of a scenario run over the network: POP3 and FTP receive,
// FTP upload, HTTP send and SMTP mail through libcurl, mail built and read
// with gmime. Every transfer blocks the calling thread until it is done.
//
// Progress goes to the job's error log ("Connecting....", "# of Messages:
// 2", "FTP Beginning Download Data Transfer", ...). A step that fails raises
// TransportError naming the step, the server and the cause; passwords and
// Authorization values never reach a line. Names that another system hands
// over (attachment and listing names) are used only as bare names, and no
// received file is ever written over an existing one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runner/pipeline/pipeline_seams.h"

namespace runner {

class CurlClient;

class NetworkTransports : public Transports {
 public:
  NetworkTransports();
  ~NetworkTransports() override;

  void ReceiveByPop3(RunnerState& state) override;
  void ReceiveByHttp(RunnerState& state) override;
  std::vector<std::string> ReceiveByFtp(RunnerState& state) override;
  void DeleteByFtp(RunnerState& state, const std::string& remoteFile) override;
  void DisconnectFtp(RunnerState& state) noexcept override;
  void UploadByFtp(RunnerState& state, const std::string& file) override;
  void SendByHttp(RunnerState& state, const std::string& file) override;
  void SendMail(RunnerState& state, const std::vector<std::string>& attachments) override;
  void SendNotification(RunnerState& state, const NotificationMail& mail) override;

  // The proxy of the HTTP send, which no link setting names: empty for
  // none; a port that is no number means 80.
  std::string proxyServer;
  std::string proxyPort;

 private:
  // One FTP client for the download with its remote delete steps, and for
  // each upload. A failed connect is remembered, not raised: the transfer
  // that follows fails with its cause.
  struct FtpSession;
  void ConnectFtp(RunnerState& state, const std::string& host, const std::string& port,
                  const std::string& user, const std::string& password);
  std::unique_ptr<FtpSession> ftp_;
};

}  // namespace runner
