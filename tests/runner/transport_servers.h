// Real servers for the transport tests, each started on 127.0.0.1 on a port
// of its own for one test and stopped after it: dovecot for POP3 with a
// maildir the test fills, an SMTP sink that keeps every message (or refuses
// every DATA), an FTP server (whose user "reader" may not store), and HTTP
// and HTTPS servers. The certificates come from a test CA made for the test.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "settings_test_support.h"

extern char** environ;

namespace runner::testing {

// One server process, terminated and reaped when the object goes.
class ServerProcess {
 public:
  ServerProcess(const std::vector<std::string>& argv, const std::string& logFile) : log_(logFile) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int error = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess() {
    if (pid_ <= 0) return;  // ended already: never a signal to pid 0 or -1
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

  // Waits until ready() holds; a server that ended instead raises with its
  // output.
  template <typename Ready>
  void WaitUntil(Ready ready) {
    for (int i = 0; i < 1000; ++i) {
      if (ready()) return;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        throw std::runtime_error("server ended: " + FileBytes(log_));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("server not ready: " + FileBytes(log_));
  }

 private:
  pid_t pid_ = -1;
  std::string log_;
};

inline bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// A port that nothing listens on now.
inline int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A directory that the servers' own users may enter (dovecot reads its
// maildir as its own user when the tests run as root).
inline std::string ServerDirectory(const std::string& path) {
  std::filesystem::create_directories(path);
  std::filesystem::permissions(path, std::filesystem::perms::all,
                               std::filesystem::perm_options::replace);
  return path;
}

// The test CA (ca.pem), a server certificate it signed (server.pem and
// server.key) and a CA that signed nothing here (other-ca.pem).
struct TestCa {
  explicit TestCa(const std::string& directory) : dir(directory) {
    const std::string command = std::string("bash ") + MAKE_TEST_CA + " " + directory;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make the test CA");
  }
  std::string Ca() const { return dir + "/ca.pem"; }
  std::string OtherCa() const { return dir + "/other-ca.pem"; }
  std::string Certificate() const { return dir + "/server.pem"; }
  std::string Key() const { return dir + "/server.key"; }
  std::string dir;
};

// A server of the test script; its port once it listens.
class ScriptServer {
 public:
  ScriptServer(const std::string& directory, std::vector<std::string> arguments) {
    const std::string portFile = directory + "/port";
    std::filesystem::remove(portFile);
    std::vector<std::string> argv = {SYSTEM_PYTHON, TRANSPORT_SERVERS, arguments[0], portFile};
    argv.insert(argv.end(), arguments.begin() + 1, arguments.end());
    process_ = std::make_unique<ServerProcess>(argv, directory + "/server.log");
    process_->WaitUntil([&] { return std::filesystem::exists(portFile); });
    port = std::stoi(FileBytes(portFile));
  }
  int port = 0;

 private:
  std::unique_ptr<ServerProcess> process_;
};

// The messages an SMTP sink kept, in order: each with its envelope lines.
struct KeptMail {
  std::string envelope;  // "MAIL FROM:..." and "RCPT TO:..." lines
  std::string message;
};
inline std::vector<KeptMail> KeptMails(const std::string& directory) {
  std::vector<KeptMail> mails;
  for (int n = 1; std::filesystem::exists(directory + "/" + std::to_string(n) + ".eml"); ++n) {
    const std::string base = directory + "/" + std::to_string(n);
    mails.push_back({FileBytes(base + ".env"), FileBytes(base + ".eml")});
  }
  return mails;
}

// dovecot serving one user's maildir by POP3.
class Pop3Server {
 public:
  // With a certificate and its key the server offers STARTTLS.
  Pop3Server(const std::string& directory, const std::string& user, const std::string& password,
             const std::string& certificate, const std::string& key)
      : maildir_(directory + "/mail") {
    ServerDirectory(directory);
    for (const char* sub : {"new", "cur", "tmp"}) ServerDirectory(maildir_ + "/" + sub);
    const bool root = ::getuid() == 0;
    // dovecot runs no mail process as root: then the mail belongs to its
    // own user.
    const std::string uid = root ? std::to_string(UidOf("dovecot")) : std::to_string(::getuid());
    const std::string gid = root ? std::to_string(GidOf("dovecot")) : std::to_string(::getgid());
    PutFile(directory + "/passwd", user + ":{PLAIN}" + password + "::::::\n");
    std::string config;
    config += "protocols = pop3\nlisten = 127.0.0.1\n";
    config += "ssl = yes\nssl_cert = <" + certificate + "\nssl_key = <" + key + "\n";
    config += "disable_plaintext_auth = no\nauth_mechanisms = plain login\n";
    config += "base_dir = " + directory + "/run\nstate_dir = " + directory + "/run\n";
    config += "log_path = " + directory + "/dovecot.log\n";
    if (root) {
      config += "default_internal_user = dovecot\ndefault_login_user = dovenull\n";
    } else {
      const std::string self = NameOf(::getuid());
      config += "default_internal_user = " + self + "\ndefault_login_user = " + self + "\n";
      config += "default_internal_group = " + GroupName(::getgid()) + "\n";
    }
    config += "first_valid_uid = 1\n";
    config += "passdb {\n  driver = passwd-file\n  args = " + directory + "/passwd\n}\n";
    config += "userdb {\n  driver = static\n  args = uid=" + uid + " gid=" + gid +
              " home=" + maildir_ + "\n}\n";
    config += "mail_location = maildir:" + maildir_ + "\n";
    config += "service anvil {\n  chroot =\n}\nservice imap-login {\n  chroot =\n}\n";
    uid_ = std::stoi(uid);
    gid_ = std::stoi(gid);
    // The free port may be taken by another test before dovecot binds it:
    // then a new one is tried.
    for (int attempt = 1;; ++attempt) {
      port = FreePort();
      PutFile(directory + "/dovecot.conf",
              config + "service pop3-login {\n  chroot =\n  inet_listener pop3 {\n    port = " +
                  std::to_string(port) + "\n  }\n  inet_listener pop3s {\n    port = 0\n  }\n}\n");
      try {
        process_ = std::make_unique<ServerProcess>(
            std::vector<std::string>{DOVECOT, "-F", "-c", directory + "/dovecot.conf"},
            directory + "/server.log");
        process_->WaitUntil([&] { return Accepts(port); });
        return;
      } catch (const std::runtime_error&) {
        process_.reset();
        if (attempt == 5) throw;
      }
    }
  }

  // Puts a message into the mailbox.
  void Deliver(const std::string& name, const std::string& message) {
    const std::string path = maildir_ + "/new/" + name;
    PutFile(path, message);
    if (::chown(path.c_str(), uid_, gid_) != 0)
      throw std::runtime_error("cannot hand over " + path);
    for (const char* sub : {"", "/new", "/cur", "/tmp"}) {
      if (::chown((maildir_ + sub).c_str(), uid_, gid_) != 0) throw std::runtime_error("chown");
    }
  }
  // The messages still in the mailbox.
  std::size_t Messages() const {
    std::size_t count = 0;
    for (const char* sub : {"/new", "/cur"}) {
      for (const auto& entry : std::filesystem::directory_iterator(maildir_ + sub)) {
        (void)entry;
        ++count;
      }
    }
    return count;
  }
  int port = 0;

 private:
  static const passwd& UserNamed(const char* name) {
    const passwd* entry = ::getpwnam(name);
    if (entry == nullptr) throw std::runtime_error(std::string("no user ") + name);
    return *entry;
  }
  static uid_t UidOf(const char* name) { return UserNamed(name).pw_uid; }
  static gid_t GidOf(const char* name) { return UserNamed(name).pw_gid; }
  static std::string GroupName(gid_t gid) {
    const group* entry = ::getgrgid(gid);
    if (entry == nullptr) throw std::runtime_error("no group of this process");
    return entry->gr_name;
  }
  static std::string NameOf(uid_t uid) {
    const passwd* entry = ::getpwuid(uid);
    if (entry == nullptr) throw std::runtime_error("no user of this process");
    return entry->pw_name;
  }

  std::string maildir_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::unique_ptr<ServerProcess> process_;
};

}  // namespace runner::testing
