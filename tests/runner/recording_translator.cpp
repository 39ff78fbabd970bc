// A stand-in for the translator, served under "norq.EDI" from a registry of
// the test's own: it appends every put ("Name=value") and every transdll
// call, one line each, to the file named by $RECORDING_TRANSLATOR_FILE, and
// answers rslt "0/1/0////". So a test sees the inputs a translation gets,
// in the order they were put.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/automation/server.h"

namespace {

using automation::MemberInfo;
using automation::MemberKind;

// The runner binds members by name, so only the names matter here.
constexpr const char* kProperties[] = {
    "AckSwitch",  "MapSwitch",   "AutoMapFile", "ErrorFile", "SourceFile",    "SourceMapFile",
    "FilterFile", "DestMapFile", "DestFile",    "TrnTabDir", "StdTabDir",     "ExtSet",
    "DBgridUse",  "ExtChar",     "JobNum",      "SepVal",    "IsaNum",        "USdate",
    "TBlanks",    "LZeros",      "DebugYN",     "SaveEMemo", "ViewTLog",      "SaveTlog",
    "ePartner",   "ProjectCode", "BatFileDir",  "DBrunType", "KeywordValues", "ErrorRecords",
    "rslt"};
constexpr int32_t kTransdll = 1;
constexpr int32_t kFirstProperty = 2;
constexpr int32_t kResult = kFirstProperty + std::size(kProperties) - 1;

void Record(const std::string& line) {
  const char* file = std::getenv("RECORDING_TRANSLATOR_FILE");
  if (file == nullptr) return;
  std::ofstream(file, std::ios::binary | std::ios::app) << line << "\r\n";
}

class RecordingTranslator : public automation::PropertyBag {
 public:
  void PutProperty(const MemberInfo& member, std::string value) override {
    Record(member.name + "=" + value);
    PropertyBag::PutProperty(member, std::move(value));
  }

  std::string Invoke(const MemberInfo& member, const std::vector<std::string>&) override {
    Record(member.name);
    const char* result = std::getenv("RECORDING_TRANSLATOR_RESULT");
    Value(kResult) = result != nullptr ? result : "0/1/0////";
    return std::string();
  }
};

std::vector<MemberInfo> Members() {
  std::vector<MemberInfo> members = {{"transdll", kTransdll, MemberKind::Method}};
  int32_t dispid = kFirstProperty;
  for (const char* name : kProperties) members.push_back({name, dispid++, MemberKind::Property});
  return members;
}

}  // namespace

const std::vector<automation::ServedClass>& ServedClasses() {
  static const std::vector<automation::ServedClass> classes = {
      {{"recording_translator", "Recording translator", "1.0",
        "{6A3F0C21-8D4B-4E57-9B12-3C5E7F9A1B01}", "IEDI", "{6A3F0C21-8D4B-4E57-9B12-3C5E7F9A1B02}",
        "EDI", "{6A3F0C21-8D4B-4E57-9B12-3C5E7F9A1B03}", "norq.EDI", Members()},
       [] { return std::make_unique<RecordingTranslator>(); }}};
  return classes;
}
