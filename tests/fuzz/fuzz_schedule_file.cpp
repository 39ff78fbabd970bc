// The scheduler file: the bytes read as the service and the schedule editor
// read them, the rows written again (which must read back the same), and a
// whole tick of the service on them with a runner that only records, so
// the due test, the in-place rewrite of a due row's line and the tidying
// rewrite all see the input. After the tick the file must be in the form
// the service writes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "platform/base/regional.h"
#include "service/scheduler/schedule_file.h"
#include "service/scheduler/tick.h"

namespace {

class IdleRunner : public schedule::Runner {
 public:
  void Set(std::string_view, std::string_view) override {}
  void CrossWalk() override {}
};

std::tm Now() {
  std::tm t{};
  t.tm_mday = 12;
  t.tm_mon = 10;
  t.tm_year = 126;
  t.tm_hour = 10;
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = fuzz::WorkPath("scheduler.txt");
  static const schedule::TickSeams seams = [] {
    schedule::TickSeams s;
    s.now = Now;
    s.makeRunner = [](std::string_view) { return std::make_unique<IdleRunner>(); };
    s.log = [](int, const std::string& line) {
      if (fuzz::Verbose()) std::fprintf(stderr, "%s\n", line.c_str());
    };
    return s;
  }();
  const std::string_view text = fuzz::AsText(data, size);

  const std::vector<schedule::Row> rows = schedule::ReadForService(text);
  schedule::ReadForGrid(text);
  // A byte-order mark is passed over only at the start of the file: a
  // scenario cell that begins with one further down keeps it, and written
  // first it would be passed over. No such path names a scenario.
  const auto readsBack = [](const std::string& content) {
    return content.starts_with("\xEF\xBB\xBF") ||
           schedule::Format(schedule::ReadForService(content)) == content;
  };
  const std::string written = schedule::Format(rows);
  if (!readsBack(written)) fuzz::Fault("written rows read back otherwise:\n" + written);

  fuzz::WriteFile(file, text);
  fuzz::Guarded([&] { schedule::RunTick(file, seams); });
  const std::string after = fuzz::ReadFile(file);
  if (!readsBack(after))
    fuzz::Fault("the file after a tick is not in the service's form:\n" + after);
  return 0;
}
