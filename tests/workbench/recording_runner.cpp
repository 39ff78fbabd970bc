// A stand-in for the scenario runner, served under "execute_norq.RUNNORQ"
// from a registry of the test's own: it appends every put ("Name=value")
// and every method call, one line each, to the file named by
// $RECORDING_RUNNER_FILE, and answers with the results the test wrote to
// $RECORDING_RUNNER_RESULTS (Rslt, Coreci, ErFileName and MapFileName, one
// a line). A method named in $RECORDING_RUNNER_FAIL fails.
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/automation/server.h"

namespace {

using automation::MemberInfo;
using automation::MemberKind;

constexpr const char* kMethods[] = {"GetData", "PostData", "CrossWalk"};
constexpr const char* kProperties[] = {"ProdName", "BatchFile", "ProdIni",    "HomeDir",
                                       "Rslt",     "Coreci",    "ErFileName", "MapFileName"};
constexpr int32_t kFirstProperty = 10;

void Record(const std::string& line) {
  const char* file = std::getenv("RECORDING_RUNNER_FILE");
  if (file == nullptr) return;
  std::ofstream(file, std::ios::binary | std::ios::app) << line << "\n";
}

class RecordingRunner : public automation::PropertyBag {
 public:
  void PutProperty(const MemberInfo& member, std::string value) override {
    Record(member.name + "=" + value);
    PropertyBag::PutProperty(member, std::move(value));
  }

  std::string Invoke(const MemberInfo& member, const std::vector<std::string>&) override {
    Record(member.name);
    const char* fail = std::getenv("RECORDING_RUNNER_FAIL");
    if (fail != nullptr && member.name == fail) throw std::runtime_error("the run failed");
    const char* results = std::getenv("RECORDING_RUNNER_RESULTS");
    std::ifstream in(results != nullptr ? results : "");
    std::string line;
    for (int32_t i = 4; i < 8 && std::getline(in, line); ++i) Value(kFirstProperty + i) = line;
    return std::string();
  }
};

std::vector<MemberInfo> Members() {
  std::vector<MemberInfo> members;
  int32_t dispid = 1;
  for (const char* name : kMethods) members.push_back({name, dispid++, MemberKind::Method});
  dispid = kFirstProperty;
  for (const char* name : kProperties) members.push_back({name, dispid++, MemberKind::Property});
  return members;
}

}  // namespace

const std::vector<automation::ServedClass>& ServedClasses() {
  static const std::vector<automation::ServedClass> classes = {
      {{"recording_runner", "Recording runner", "1.0", "{7B4E1D32-9E5C-4F68-AC23-4D6F8A0B2C11}",
        "IRUNNORQ", "{7B4E1D32-9E5C-4F68-AC23-4D6F8A0B2C12}", "RUNNORQ",
        "{7B4E1D32-9E5C-4F68-AC23-4D6F8A0B2C13}", "execute_norq.RUNNORQ", Members()},
       [] { return std::make_unique<RecordingRunner>(); }}};
  return classes;
}
