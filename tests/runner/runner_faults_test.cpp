// Faults of the machine under a running scenario: a full device under the
// error-log directory or under the partner file, a read-only processed-files
// directory, the run database's server stopped in the middle of a job. Each
// leaves a message naming the cause, nothing half-written (the partner file
// whole, every run-log line whole) and the source in place, and once the
// fault is mended the next run translates and moves it.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "orders_home_support.h"
#include "tests/platform/odbc/pg_test_support.h"

namespace runner {
namespace {

using namespace runner::testing;

const std::string kSource = "order850_0001.x12";

bool Mount(const fs::path& dir, const char* size) {
  fs::create_directories(dir);
  return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
}

void Unmount(const fs::path& dir) { ::umount2(dir.c_str(), MNT_DETACH); }

// Fills the device of dir until it takes no byte more.
void Fill(const fs::path& dir) {
  std::FILE* filler = std::fopen((dir / "filler").c_str(), "wb");
  ASSERT_NE(filler, nullptr);
  const std::string block(4096, 'x');
  while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
  }
  std::fclose(filler);
  filler = std::fopen((dir / "filler2").c_str(), "wb");
  if (filler != nullptr) {
    while (std::fputc('x', filler) != EOF && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
}

void ReadOnly(const fs::path& dir, bool readOnly) {
  unsigned long flags = MS_REMOUNT;
  if (readOnly) flags |= MS_RDONLY;
  ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", flags, nullptr), 0) << std::strerror(errno);
}

// The fault's cluster, started for these tests alone by the fixture, so
// that stopping it disturbs no other test.
struct Server {
  std::string dir = std::getenv("KALMORA_FAULT_PG_DIR") ? std::getenv("KALMORA_FAULT_PG_DIR") : "";
  std::string port = pg_test::ReadLine(dir + "/port");
  std::string password = pg_test::ReadLine(dir + "/password");

  std::string ConnectionString(const std::string& database) const {
    const std::string driver = PSQL_ODBC_DRIVER;
    return "Provider=MSDASQL.1;Password=" + pg_test::Quoted(password) +
           ";User ID=kalmora;Extended Properties=\"Driver={" +
           (driver.empty() ? "PostgreSQL Unicode" : driver) + "};Server=127.0.0.1;Port=" + port +
           ";Database=" + database + "\"";
  }
  void Control(const std::string& action) const {
    const char* bindir = std::getenv("KALMORA_PG_BINDIR");
    const std::string pgctl =
        std::string(bindir != nullptr ? bindir : "/usr/lib/postgresql/15/bin") + "/pg_ctl";
    std::string command = pgctl + " -D " + dir + "/data -w -t 60 -l " + dir + "/server.log";
    command += action == "stop"
                   ? " -m immediate stop"
                   : " -o '-p " + port +
                         " -c listen_addresses=127.0.0.1 -c unix_socket_directories=" + dir +
                         "' start";
    if (::geteuid() == 0) command = "runuser -u postgres -- " + command;
    ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
  }
};

struct FaultHome {
  fs::path home;
  const Server* server = nullptr;
};

struct Fault {
  const char* name;
  bool needsMount;
  std::function<void(FaultHome&)> arrange;  // before the first run
  const char* pauseAt;                      // a step to break at, or nullptr
  std::function<void(FaultHome&)> during;   // while the run waits there
  bool callFails;                           // the call fails (else the job's error log tells)
  const char* cause;                        // in the call's message or the error log
  std::function<void(FaultHome&)> mend;     // before the next run
};

const std::vector<Fault>& Faults() {
  static const std::vector<Fault> faults = {
      {"a full device under the error-log directory", true,
       [](FaultHome& f) {
         ASSERT_TRUE(Mount(f.home / "logs", "64k"));
         Fill(f.home / "logs");
       },
       nullptr, nullptr, true, "No space left on device",
       [](FaultHome& f) { Unmount(f.home / "logs"); }},
      {"a full device under the partner file", true,
       [](FaultHome& f) {
         const std::string partner = ReadBytes(f.home / "partners/BUYERCO.ini");
         ASSERT_TRUE(Mount(f.home / "partners", "64k"));
         WriteBytes(f.home / "partners/BUYERCO.ini", partner);
         Fill(f.home / "partners");
       },
       nullptr, nullptr, true, "BUYERCO.ini: No space left on device",
       [](FaultHome& f) {
         fs::remove(f.home / "partners/filler");
         fs::remove(f.home / "partners/filler2");
       }},
      {"a read-only processed-files directory", true,
       [](FaultHome& f) {
         ASSERT_TRUE(Mount(f.home / "processed", "1m"));
         ReadOnly(f.home / "processed", true);
       },
       nullptr, nullptr, false, "Read-only file system",
       [](FaultHome& f) { ReadOnly(f.home / "processed", false); }},
      {"the run database's server stopped after the job took its number", false, nullptr,
       "received", [](FaultHome& f) { f.server->Control("stop"); }, true,
       "The run database of BUYERCO did not take the run log row of job 1: ",
       [](FaultHome& f) { f.server->Control("start"); }},
  };
  return faults;
}

// Every run-log line whole: 15 fields (no field of these homes holds a
// comma), CR LF at its end.
void ExpectWholeRunLog(const fs::path& runLog) {
  const std::string text = ReadBytes(runLog);
  if (text.empty()) return;
  EXPECT_TRUE(text.ends_with("\r\n"));
  for (const std::string& line : TextLines(text)) {
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 14) << line;
  }
}

class RunnerFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::tie(work_, classes_) =
        RegisterInWork(fs::path(FAULT_TEST_WORK), {NORQ_LIBRARY, CRASHING_RUNNER_LIBRARY});
  }

  fs::path work_;
  std::string classes_;
};

TEST_F(RunnerFaults, AFaultDelaysTheSourceAndNamesItsCause) {
  const Server server;
  ASSERT_FALSE(server.port.empty())
      << "no fault server: run these tests through ctest, whose fixture starts it";
  const bool canMount = Mount(work_ / "probe", "64k");
  if (canMount) Unmount(work_ / "probe");

  for (const Fault& fault : Faults()) {
    SCOPED_TRACE(fault.name);
    if (fault.needsMount && !canMount) {
      std::cout << "left out (no tmpfs mounts here): " << fault.name << "\n";
      continue;
    }
    FaultHome f{work_ / "home", &server};
    for (const char* dir : {"logs", "partners", "processed"}) Unmount(f.home / dir);
    OrdersHomeOptions options;
    if (fault.pauseAt != nullptr) {
      const std::string database = "runner_fault_" + pg_test::OwnDatabaseSuffix();
      odbc::Connection admin(server.ConnectionString("kalmora_test"));
      admin.ExecuteCommand("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
      admin.ExecuteCommand("CREATE DATABASE " + database);
      odbc::Connection run(server.ConnectionString(database));
      CreateRunTables(run, "postgresql.sql");
      options.partnerLines = "DBSERV+" + server.ConnectionString(database);
    }
    WriteOrdersHome(f.home, options);
    const fs::path partner = f.home / "partners/BUYERCO.ini";
    const std::string partnerBefore = ReadBytes(partner);
    const std::string source = ReadBytes(f.home / "sources" / kSource);
    fault.arrange ? fault.arrange(f) : void();

    ProcessEnd end;
    if (fault.pauseAt == nullptr) {
      end = RunScenario(classes_, f.home, "scenarios/ORDERS.bat", {}, work_ / "run.out");
    } else {
      const fs::path pause = work_ / "pause";
      fs::remove_all(pause);
      fs::create_directories(pause);
      pid_t pid = -1;
      RunScenario(
          classes_, f.home, "scenarios/ORDERS.bat",
          {std::string("KALMORA_PAUSE_AT=") + fault.pauseAt, "KALMORA_PAUSE_DIR=" + pause.string()},
          work_ / "run.out", false, &pid);
      for (int i = 0; i < 6000 && !fs::exists(pause / "paused"); ++i) ::usleep(10000);
      ASSERT_TRUE(fs::exists(pause / "paused"));
      fault.during(f);
      WriteBytes(pause / "go", "");
      int status = 0;
      ::waitpid(pid, &status, 0);
      end.exited = WIFEXITED(status);
      end.status = WEXITSTATUS(status);
      end.output = ReadBytes(work_ / "run.out");
    }

    // The cause named: by the failed call, or in the job's error log.
    ASSERT_TRUE(end.exited) << end.output;
    if (fault.callFails) {
      EXPECT_EQ(end.status, 1) << end.output;
      EXPECT_NE(end.output.find(fault.cause), std::string::npos) << end.output;
    } else {
      EXPECT_EQ(end.status, 0) << end.output;
      EXPECT_NE(ReadBytes(f.home / "logs/error1.log").find(fault.cause), std::string::npos)
          << ReadBytes(f.home / "logs/error1.log");
    }
    // Nothing half-written; the source kept as it was.
    EXPECT_EQ(WithoutLine(WithoutLine(ReadBytes(partner), "JOBCNT+"), "ISACNT+"),
              WithoutLine(WithoutLine(partnerBefore, "JOBCNT+"), "ISACNT+"));
    // The partner's job journal and counter marks stay.
    for (const std::string& name : NamesIn(f.home / "partners")) {
      EXPECT_TRUE(name == "BUYERCO.ini" || name.ends_with(".lock") || name.starts_with("filler") ||
                  name == ".~kalmora-job_BUYERCO.ini" || name == ".~kalmora-marks_BUYERCO.ini")
          << name;
    }
    ExpectWholeRunLog(f.home / "logs/edilog.csv");
    EXPECT_EQ(ReadBytes(f.home / "sources" / kSource), source);

    // Mended, the next run takes it.
    fault.mend(f);
    const ProcessEnd next =
        RunScenario(classes_, f.home, "scenarios/ORDERS.bat", {}, work_ / "next.out");
    EXPECT_TRUE(next.exited && next.status == 0) << next.output;
    EXPECT_FALSE(fs::exists(f.home / "sources" / kSource));
    bool processed = false;
    for (const std::string& name : NamesIn(f.home / "processed")) {
      processed |= name.starts_with(kSource + ".");
    }
    EXPECT_TRUE(processed) << ::testing::PrintToString(NamesIn(f.home / "processed"));
    ExpectWholeRunLog(f.home / "logs/edilog.csv");
    for (const char* dir : {"logs", "partners", "processed"}) Unmount(f.home / dir);
  }
}

}  // namespace
}  // namespace runner
