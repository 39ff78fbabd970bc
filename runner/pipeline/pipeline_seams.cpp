#include "runner/pipeline/pipeline_seams.h"

#include <stdexcept>
#include <string_view>

namespace runner {

namespace {

// The steps a runner without installed implementations cannot take.
enum class Unavailable { Database, Pop3, Http, Ftp, FtpDelete, FtpUpload, HttpSend, Mail, Notification };

// Each enumerator returns from its own case, so the fallback below is reached only for a value
// outside the enumeration.
std::string_view MessageOf(Unavailable step) {
  switch (step) {
    case Unavailable::Database: return "Database links are not available";
    case Unavailable::Pop3: return "Receiving by POP3 is not available";
    case Unavailable::Http: return "Receiving by HTTP is not available";
    case Unavailable::Ftp: return "Receiving by FTP is not available";
    case Unavailable::FtpDelete: return "Deleting by FTP is not available";
    case Unavailable::FtpUpload: return "Sending by FTP is not available";
    case Unavailable::HttpSend: return "Sending by HTTP is not available";
    case Unavailable::Mail: return "Sending mail is not available";
    case Unavailable::Notification: return "Sending the error log notification is not available";
  }
  return "Not available";
}

// Declared noreturn, so ReceiveByFtp can end without returning a vector.
[[noreturn]] void Fail(Unavailable step) { throw std::runtime_error(std::string(MessageOf(step))); }

}  // namespace

void UnavailableDatabaseSteps::RunStatements(RunnerState&) { Fail(Unavailable::Database); }
// Nothing is ever opened here. InsertTarget calls this before RunStatements, so the job's error
// comes from RunStatements.
void UnavailableDatabaseSteps::CloseConnection(RunnerState&) {}

void UnavailableTransports::ReceiveByPop3(RunnerState&) { Fail(Unavailable::Pop3); }
void UnavailableTransports::ReceiveByHttp(RunnerState&) { Fail(Unavailable::Http); }
std::vector<std::string> UnavailableTransports::ReceiveByFtp(RunnerState&) {
  Fail(Unavailable::Ftp);
}
void UnavailableTransports::DeleteByFtp(RunnerState&, const std::string&) {
  Fail(Unavailable::FtpDelete);
}
// Empty and noexcept, so the driver's call after any FTP receive cannot raise.
void UnavailableTransports::DisconnectFtp(RunnerState&) noexcept {}
void UnavailableTransports::UploadByFtp(RunnerState&, const std::string&) {
  Fail(Unavailable::FtpUpload);
}
void UnavailableTransports::SendByHttp(RunnerState&, const std::string&) {
  Fail(Unavailable::HttpSend);
}
void UnavailableTransports::SendMail(RunnerState&, const std::vector<std::string>&) {
  Fail(Unavailable::Mail);
}
void UnavailableTransports::SendNotification(RunnerState&, const NotificationMail&) {
  Fail(Unavailable::Notification);
}

}  // namespace runner
