// Late-bound use of automation classes: create by ProgID through the class
// registry, reach members by name (case-insensitive) or DISPID, values as
// byte strings. Failures arrive as automation::Error: a failed member call
// carries the callee's message as it is; any other failure (class not
// registered, library not loadable, unknown member) a message naming it.
// A library, once loaded, stays loaded for the life of the process.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/automation_abi.h"

namespace automation {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, AutoResult code = AUTO_E_FAIL)
      : std::runtime_error(message), code_(code) {}
  AutoResult code() const { return code_; }

 private:
  AutoResult code_;
};

class Object {
 public:
  // Looks the ProgID up in the class registry, loads its library (once per
  // process), asks it for the class factory and creates one object.
  static Object Create(std::string_view progId);

  Object() = default;
  Object(Object&& other) noexcept;
  Object& operator=(Object&& other) noexcept;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  int32_t DispId(std::string_view name) const;
  std::string Get(std::string_view name) const;
  void Set(std::string_view name, std::string_view value);
  std::string Invoke(std::string_view method, const std::vector<std::string>& args = {});

  std::string GetById(int32_t dispid) const;
  void SetById(int32_t dispid, std::string_view value);
  std::string InvokeById(int32_t dispid, const std::vector<std::string>& args = {});

  explicit operator bool() const { return dispatch_ != nullptr; }
  const std::string& progId() const { return progId_; }

 private:
  Object(AutoDispatch* dispatch, std::string progId)
      : dispatch_(dispatch), progId_(std::move(progId)) {}
  AutoDispatch* Dispatch() const;  // throws on an empty (moved-from) object

  AutoDispatch* dispatch_ = nullptr;
  std::string progId_;  // for messages
};

// Load the library (path made absolute) and call its DllRegisterServer /
// DllUnregisterServer, which write the class registry.
void RegisterLibrary(const std::string& libraryPath);
void UnregisterLibrary(const std::string& libraryPath);

}  // namespace automation
