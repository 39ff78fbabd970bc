// What the pipeline and the run driver ask of the parts that reach other
// systems: the database steps of a scenario's data links, and the mail,
// FTP and HTTP transports. Each is one interface; the run driver hands the
// implementations to the pipeline, which decides from the scenario, the
// partner and the links when each step runs and in which order.
//
// A step that fails raises: inside a file's pipeline that ends the file's
// processing with an "Error - " line and the run goes on with the next
// file; the lines a step writes on its way go to the job's error log
// through WriteErrorLogLine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runner/loading/runner_state.h"

namespace runner {

// What a database source link's file holds until its query's rows replace
// it: the run driver writes it so that the file search finds the file once,
// and a file that still holds it after the source step is never translated.
inline constexpr std::string_view kDatabaseRowsPlaceholder = "XXXXX\r\n";

// The SQL text of a scenario's database links.
class DatabaseSteps {
 public:
  virtual ~DatabaseSteps() = default;

  // Runs the statements of the link that the state's database mode names:
  // "SOURCE", the source link, before the translation (a query's rows
  // replace the content of the scenario's source file); "DEST", the target
  // link, after the delivery (the target file is inserted).
  virtual void RunStatements(RunnerState& state) = 0;
  // Closes the scenario's link connection.
  virtual void CloseConnection(RunnerState& state) = 0;
};

// The error-log notification of a job, as the pipeline composes it from
// the partner's ERRO* keys.
struct NotificationMail {
  std::string host;           // ERROHO+
  int port = 25;              // ERROPO+
  std::string user;           // ERROID+
  std::string password;       // ERROPW+
  int authentication = 0;     // 0 none, 1 login (ERROAU+ "None", "Simple Login")
  std::string senderName;     // the product word
  std::string senderAddress;  // ERROID+
  std::string recipients;     // ERROTO+, as the mail layer parses an address list
  std::string subject;        // "<product> Error Log Notification(error<job>.log)"
  std::string attachment;     // the job's error log

  bool operator==(const NotificationMail&) const = default;
};

// Receiving by the source link and delivering by the target link; the
// settings come from the links of the state's scenario holder.
class Transports {
 public:
  virtual ~Transports() = default;

  // Receiving, which the run driver calls before it looks for source files:
  // POP3 (connect, message 1: its attachments saved, the message deleted
  // under POP3DE+Y, disconnect) and HTTP receive, each whole.
  virtual void ReceiveByPop3(RunnerState& state) = 0;
  virtual void ReceiveByHttp(RunnerState& state) = 0;
  // FTP download: connects and downloads the link's remote file. A wildcard
  // download returns the remote names it listed, any other none. The
  // connection stays open for the driver's remote delete steps (FTPDDE+Y)
  // until DisconnectFtp, which the driver calls however the receive ends.
  virtual std::vector<std::string> ReceiveByFtp(RunnerState& state) = 0;
  virtual void DeleteByFtp(RunnerState& state, const std::string& remoteFile) = 0;
  virtual void DisconnectFtp(RunnerState& state) noexcept = 0;

  // Delivering one target: an FTP upload of the file, an HTTP send that
  // posts it, a mail carrying exactly these attachments.
  virtual void UploadByFtp(RunnerState& state, const std::string& file) = 0;
  virtual void SendByHttp(RunnerState& state, const std::string& file) = 0;
  virtual void SendMail(RunnerState& state, const std::vector<std::string>& attachments) = 0;

  virtual void SendNotification(RunnerState& state, const NotificationMail& mail) = 0;
};

// The implementations one pipeline runs with.
struct PipelineSeams {
  DatabaseSteps& database;
  Transports& transports;
};

// What a runner has while no database steps or transports are installed:
// every step that would reach another system fails, naming what is missing
// ("Receiving by POP3 is not available"), so a scenario that needs one ends
// with a clear line instead of silently doing nothing. Closing a connection
// or disconnecting, with nothing ever opened, does nothing.
class UnavailableDatabaseSteps : public DatabaseSteps {
 public:
  void RunStatements(RunnerState& state) override;
  void CloseConnection(RunnerState& state) override;
};

class UnavailableTransports : public Transports {
 public:
  void ReceiveByPop3(RunnerState& state) override;
  void ReceiveByHttp(RunnerState& state) override;
  std::vector<std::string> ReceiveByFtp(RunnerState& state) override;
  void DeleteByFtp(RunnerState& state, const std::string& remoteFile) override;
  void DisconnectFtp(RunnerState& state) noexcept override;
  void UploadByFtp(RunnerState& state, const std::string& file) override;
  void SendByHttp(RunnerState& state, const std::string& file) override;
  void SendMail(RunnerState& state, const std::vector<std::string>& attachments) override;
  void SendNotification(RunnerState& state, const NotificationMail& mail) override;
};

}  // namespace runner
