// Serving automation classes from a shared library.
//
// A library describes its classes with ClassInfo and implements each one as a
// ServerObject. It defines ServedClasses() once; the four exported functions
// (DllGetClassObject, DllCanUnloadNow, DllRegisterServer, DllUnregisterServer)
// come from this helper, so no library writes them again. Build the library
// with add_automation_library() (cmake/AutomationLibrary.cmake): everything
// but those four stays hidden inside it.
//
// DllRegisterServer writes one registry line per served class with the
// library's own absolute path; DllUnregisterServer removes the lines with
// those ProgIDs. A failed member call reaches the caller as a failure code
// with what() of the exception as its message; reading a method or calling a
// property fails with AUTO_E_MEMBERNOTFOUND, an unknown DISPID with
// AUTO_E_UNKNOWNNAME.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace automation {

enum class MemberKind { Method, Property };

struct MemberInfo {
  std::string name;  // as the type library spells it; matched case-insensitively
  int32_t dispid;
  MemberKind kind;
};

// The identifiers a type library would carry, kept as data.
struct ClassInfo {
  std::string libraryName;    // "norq"
  std::string helpString;     // "EDI Library"
  std::string version;        // "1.0"
  std::string libid;          // "{...}"
  std::string interfaceName;  // "IEDI"
  std::string iid;
  std::string coclassName;  // "EDI"
  std::string clsid;
  std::string progId;  // "norq.EDI"
  std::vector<MemberInfo> members;

  const MemberInfo* FindByName(std::string_view name) const;  // case-insensitive
  const MemberInfo* FindById(int32_t dispid) const;
};

// One live object. Members may throw any std::exception: the helper turns it
// into a failed call that carries what() as its message.
class ServerObject {
 public:
  virtual ~ServerObject() = default;
  virtual std::string GetProperty(const MemberInfo& member) = 0;
  virtual void PutProperty(const MemberInfo& member, std::string value) = 0;
  virtual std::string Invoke(const MemberInfo& member, const std::vector<std::string>& args) = 0;
};

// An object whose properties are plain strings held by DISPID, all empty at
// creation. Subclasses implement methods and may read or write the values.
class PropertyBag : public ServerObject {
 public:
  std::string GetProperty(const MemberInfo& member) override;
  void PutProperty(const MemberInfo& member, std::string value) override;

 protected:
  std::string& Value(int32_t dispid) { return values_[dispid]; }

 private:
  std::unordered_map<int32_t, std::string> values_;
};

struct ServedClass {
  ClassInfo info;
  std::function<std::unique_ptr<ServerObject>()> create;
};

}  // namespace automation

// Defined once by each automation library: the classes it serves, usually a
// function-local static, so it is built on first use and lives as long as the
// library.
const std::vector<automation::ServedClass>& ServedClasses();
