// Sources that are no plain file of their own: a symbolic link into another
// directory of the home, and a fifo put under a listed source's name after
// the listing. The runner cleans, backs up and moves a link as the link's
// own entry, never writing the file it names, and passes over anything that
// is no regular file when its job opens it, without waiting on it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "orders_home_support.h"

namespace runner {
namespace {

using namespace runner::testing;

class OddSources : public ::testing::Test {
 protected:
  void SetUp() override {
    std::tie(work_, classes_) =
        RegisterInWork(TestOwnDirectory(fs::path(CRASH_TEST_WORK) / "odd-sources"),
                       {NORQ_LIBRARY, CRASHING_RUNNER_LIBRARY});
  }

  fs::path work_;
  std::string classes_;
};

struct LinkCase {
  const char* name;
  const char* linkedFile;  // relative to the home
  bool order;              // the linked file holds an order, else settings
};

TEST_F(OddSources, ALinkedSourceIsCleanedAndMovedAsTheLinkNeverThroughIt) {
  const LinkCase cases[] = {
      {"a link to another partner's file", "partners/WAREHOUSE.ini", false},
      {"a link to an order kept outside the sources", "kept/order.x12", true},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path home = work_ / "home";
    OrdersHomeOptions options;
    options.partnerLines = "CRLFFM+Y";
    WriteOrdersHome(home, options);
    const fs::path source = home / "sources" / SourceName(1);
    const std::string linked =
        c.order ? ReadBytes(source) : Crlf({"ELOG+logs", "PROC+processed", "JOBCNT+7"});
    WriteBytes(home / c.linkedFile, linked);
    fs::remove(source);
    fs::create_symlink(fs::path("..") / c.linkedFile, source);

    const ProcessEnd end =
        RunScenario(classes_, home, "scenarios/ORDERS.bat", {}, work_ / "run.out");
    ASSERT_TRUE(end.exited && end.status == 0) << end.output;
    // The linked file as it was; the link's own entry cleaned and moved.
    EXPECT_EQ(ReadBytes(home / c.linkedFile), linked);
    EXPECT_TRUE(fs::is_regular_file(home / c.linkedFile));
    EXPECT_FALSE(fs::exists(fs::symlink_status(source)));
    const fs::path moved = home / "processed" / (SourceName(1) + ".1");
    ASSERT_TRUE(fs::exists(fs::symlink_status(moved)));
    EXPECT_EQ(ReadBytes(moved).find('\n'), std::string::npos);
  }
}

TEST_F(OddSources, AFifoPutUnderAListedNameIsPassedOverWithoutWaiting) {
  const fs::path home = work_ / "home";
  OrdersHomeOptions options;
  options.partnerLines = "CRLFFM+Y";
  options.sources = 2;
  WriteOrdersHome(home, options);
  const fs::path pause = work_ / "pause";
  fs::remove_all(pause);
  fs::create_directories(pause);
  pid_t pid = -1;
  RunScenario(classes_, home, "scenarios/ORDERS.bat",
              {"KALMORA_PAUSE_AT=files listed", "KALMORA_PAUSE_DIR=" + pause.string()},
              work_ / "run.out", false, &pid);
  for (int i = 0; i < 6000 && !fs::exists(pause / "paused"); ++i) ::usleep(10000);
  ASSERT_TRUE(fs::exists(pause / "paused"));
  const fs::path fifo = home / "sources" / SourceName(1);
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  WriteBytes(pause / "go", "");

  int status = 0;
  bool ended = false;
  for (int i = 0; i < 3000 && !ended; ++i) {
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) ::usleep(10000);
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the run waited on the fifo";
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadBytes(work_ / "run.out");
  EXPECT_NE(ReadBytes(home / "logs/error1.log")
                .find("SOURCE IS NO REGULAR FILE - NOT TRANSLATED: " + fifo.string()),
            std::string::npos)
      << ReadBytes(home / "logs/error1.log");
  EXPECT_TRUE(fs::is_fifo(fifo));
  // The next source goes on in a job of its own.
  EXPECT_TRUE(fs::exists(home / "processed" / (SourceName(2) + ".2")));
}

}  // namespace
}  // namespace runner
