// A stand-in for the runner, served under "execute_norq.RUNNORQ" from a
// registry of the test's own. CrossWalk creates "<BatchFile>.started", waits
// until "<BatchFile>.go" exists, then creates "<BatchFile>.ended": a test
// holds a run open for as long as it needs, without timing anything.
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/automation/server.h"

namespace {

using automation::MemberInfo;
using automation::MemberKind;

constexpr int32_t kCrossWalk = 3;

class WaitingRunner : public automation::PropertyBag {
 public:
  void PutProperty(const MemberInfo& member, std::string value) override {
    if (member.name == "BatchFile") batchFile_ = value;
    PropertyBag::PutProperty(member, std::move(value));
  }

  std::string Invoke(const MemberInfo&, const std::vector<std::string>&) override {
    std::ofstream(batchFile_ + ".started").close();
    while (access((batchFile_ + ".go").c_str(), F_OK) != 0) usleep(20000);
    std::ofstream(batchFile_ + ".ended").close();
    return std::string();
  }

 private:
  std::string batchFile_;
};

std::vector<MemberInfo> Members() {
  return {{"GetData", 1, MemberKind::Method},      {"PostData", 2, MemberKind::Method},
          {"CrossWalk", kCrossWalk, MemberKind::Method}, {"ProdName", 4, MemberKind::Property},
          {"BatchFile", 5, MemberKind::Property},  {"ProdIni", 6, MemberKind::Property},
          {"HomeDir", 7, MemberKind::Property}};
}

}  // namespace

const std::vector<automation::ServedClass>& ServedClasses() {
  static const std::vector<automation::ServedClass> classes = {
      {{"waiting_runner", "Waiting runner", "1.0", "{7B4E1D32-9E5C-4F68-AC23-4D6F8A0B2C01}",
        "IRUNNORQ", "{7B4E1D32-9E5C-4F68-AC23-4D6F8A0B2C02}", "RUNNORQ",
        "{7B4E1D32-9E5C-4F68-AC23-4D6F8A0B2C03}", "execute_norq.RUNNORQ", Members()},
       [] { return std::make_unique<WaitingRunner>(); }}};
  return classes;
}
