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

// Builds the description the automation server publishes: the library, interface and class
// identities, then transdll, then every property in table order, so the member list follows
// kProperties row for row.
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
  info.members.push_back(
      {std::string(kTransdllName), kTransdllDispid, automation::MemberKind::Method});
  for (const TranslatorProperty& property : TranslatorPropertyList()) {
    info.members.push_back(
        {std::string(property.name), property.dispid, automation::MemberKind::Property});
  }
  return info;
}

// The library's one engine: what it keeps between runs outlives the objects.
Engine& LibraryEngine() {
  // Function-local static, built on first call; every TEDI object's transdll goes through this one
  // instance.
  static Engine engine;
  return engine;
}

class TEDI : public automation::ServerObject {
 public:
  std::string GetProperty(const automation::MemberInfo& member) override { return Field(member); }

  // Only KeywordValues and ErrorRecords are refused. rslt has the use Result, so callers may still
  // write it. An unknown dispid throws in PropertyOf before any field is touched.
  void PutProperty(const automation::MemberInfo& member, std::string value) override {
    if (PropertyOf(member).use == PropertyUse::ReadOnlyResult) {
      throw std::invalid_argument(member.name + " is a read-only property");
    }
    Field(member) = std::move(value);
  }

  // Only transdll dispatches as a method. Its arguments are not read, and the call returns an
  // empty string because the result is left in rslt.
  std::string Invoke(const automation::MemberInfo& member,
                     const std::vector<std::string>& args) override {
    if (member.dispid != kTransdllDispid) {
      throw std::invalid_argument(member.name + " is not a method");
    }
    transdll();
    return std::string();
  }

 private:
  static const TranslatorProperty& PropertyOf(const automation::MemberInfo& member) {
    const TranslatorProperty* property = FindTranslatorProperty(member.dispid);
    if (property == nullptr) throw std::invalid_argument(member.name + " is not a property");
    return *property;
  }

  // The table's pointer-to-member selects the object's own string, so dispid 8, for example,
  // reaches properties_.SourceFile for both gets and puts.
  std::string& Field(const automation::MemberInfo& member) {
    return properties_.*PropertyOf(member).field;
  }

  // rslt and the two read-only results change only when the run succeeds.
  void transdll() {
    // ReadRunSettings can throw EngineError for a non-integer AckSwitch or MapSwitch before the
    // engine is reached. When it succeeds, it has already written "0" into empty JobNum and
    // IsaNum.
    const RunSettings settings = ReadRunSettings(properties_);
    Engine& engine = LibraryEngine();
    // If Translate throws, the exception leaves transdll here, so rslt and the two read-only
    // results keep their earlier values.
    properties_.rslt = engine.Translate(settings);
    properties_.KeywordValues = engine.keywordValues();
    properties_.ErrorRecords = engine.errorRecords();
  }

  TranslatorProperties properties_;
};

}  // namespace

}  // namespace norq

// The list the automation server serves: a single class whose factory makes a fresh TEDI with
// default-constructed properties. It is built once, on first call.
const std::vector<automation::ServedClass>& ServedClasses() {
  static const std::vector<automation::ServedClass> classes{
      {norq::EdiClassInfo(), [] { return std::make_unique<norq::TEDI>(); }}};
  return classes;
}
