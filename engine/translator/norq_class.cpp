// The translator's automation class "norq.EDI": an object of string
// properties and one method, transdll, that runs one translation with them.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/translator/translator.h"
#include "engine/translator/translator_properties.h"
#include "platform/automation/server.h"

namespace norq {

namespace {

constexpr int32_t kTransdll = 2;

struct PropertyEntry {
  const char* name;
  int32_t dispid;
  std::string TranslatorProperties::*field;
};

// In interface order, after transdll.
const PropertyEntry kProperties[] = {
    {"ErrorFile", 4, &TranslatorProperties::ErrorFile},
    {"AckSwitch", 5, &TranslatorProperties::AckSwitch},
    {"MapSwitch", 6, &TranslatorProperties::MapSwitch},
    {"AutoMapFile", 7, &TranslatorProperties::AutoMapFile},
    {"SourceFile", 8, &TranslatorProperties::SourceFile},
    {"SourceMapFile", 9, &TranslatorProperties::SourceMapFile},
    {"FilterFile", 10, &TranslatorProperties::FilterFile},
    {"DestMapFile", 11, &TranslatorProperties::DestMapFile},
    {"DestFile", 12, &TranslatorProperties::DestFile},
    {"TrnTabDir", 13, &TranslatorProperties::TrnTabDir},
    {"StdTabDir", 14, &TranslatorProperties::StdTabDir},
    {"DBgridUse", 1, &TranslatorProperties::DBgridUse},
    {"ExtSet", 3, &TranslatorProperties::ExtSet},
    {"ExtChar", 15, &TranslatorProperties::ExtChar},
    {"JobNum", 16, &TranslatorProperties::JobNum},
    {"SepVal", 17, &TranslatorProperties::SepVal},
    {"IsaNum", 18, &TranslatorProperties::IsaNum},
    {"USdate", 19, &TranslatorProperties::USdate},
    {"TBlanks", 20, &TranslatorProperties::TBlanks},
    {"LZeros", 21, &TranslatorProperties::LZeros},
    {"DebugYN", 22, &TranslatorProperties::DebugYN},
    {"SaveEMemo", 23, &TranslatorProperties::SaveEMemo},
    {"ViewTLog", 24, &TranslatorProperties::ViewTLog},
    {"SaveTlog", 25, &TranslatorProperties::SaveTlog},
    {"ePartner", 26, &TranslatorProperties::ePartner},
    {"ProjectCode", 27, &TranslatorProperties::ProjectCode},
    {"BatFileDir", 28, &TranslatorProperties::BatFileDir},
    {"DBrunType", 29, &TranslatorProperties::DBrunType},
    {"rslt", 30, &TranslatorProperties::rslt},
};

automation::ClassInfo EdiClassInfo() {
  automation::ClassInfo info;
  info.libraryName = "norq";
  info.helpString = "EDI Library";
  info.version = "1.0";
  info.libid = "{49C06D40-47EB-11D2-B048-004095033571}";
  info.interfaceName = "IEDI";
  info.iid = "{B638DED2-CBA7-4727-AA31-929B2DE7D3C6}";
  info.coclassName = "EDI";
  info.clsid = "{81DD2FE7-5EA9-4974-9C71-7042207B0805}";
  info.progId = "norq.EDI";
  info.members.push_back({"transdll", kTransdll, automation::MemberKind::Method});
  for (const PropertyEntry& property : kProperties) {
    info.members.push_back({property.name, property.dispid, automation::MemberKind::Property});
  }
  return info;
}

// The library's one engine: what it keeps between runs outlives the objects.
Engine& LibraryEngine() {
  static Engine engine;
  return engine;
}

class TEDI : public automation::ServerObject {
 public:
  std::string GetProperty(const automation::MemberInfo& member) override { return Field(member); }

  void PutProperty(const automation::MemberInfo& member, std::string value) override {
    Field(member) = std::move(value);
  }

  std::string Invoke(const automation::MemberInfo& member,
                     const std::vector<std::string>& args) override {
    if (member.dispid != kTransdll) throw std::invalid_argument(member.name + " is not a method");
    transdll();
    return std::string();
  }

 private:
  std::string& Field(const automation::MemberInfo& member) {
    for (const PropertyEntry& property : kProperties) {
      if (property.dispid == member.dispid) return properties_.*property.field;
    }
    throw std::invalid_argument(member.name + " is not a property");
  }

  // rslt changes only when the run succeeds.
  void transdll() {
    const RunSettings settings = ReadRunSettings(properties_);
    properties_.rslt = LibraryEngine().Translate(settings);
  }

  TranslatorProperties properties_;
};

}  // namespace

}  // namespace norq

const std::vector<automation::ServedClass>& ServedClasses() {
  static const std::vector<automation::ServedClass> classes{
      {norq::EdiClassInfo(), [] { return std::make_unique<norq::TEDI>(); }}};
  return classes;
}
