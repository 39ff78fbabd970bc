/*
 * Wraps the C automation boundary for C++ callers. Object::Create finds a class by ProgID in the
 * registry, loads its library once per path, gets its class factory through DllGetClassObject and
 * keeps the dispatch object the factory creates. Get, Set and Invoke turn a member name into a
 * DISPID on every call, then go through the dispatch table. Every AutoString a callee fills is
 * freed through Take, and a failure code becomes an Error carrying the callee's message or one
 * made here. RegisterLibrary and UnregisterLibrary resolve the path and call the library's
 * registration export.
 */
#include "platform/automation/client.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/automation/registry.h"

namespace automation {

namespace {

// Eight uppercase hex digits after "0x": AUTO_E_FAIL gives "0x80004005"; the buffer holds those 10
// characters and the NUL.
std::string Hex(AutoResult code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

// Takes ownership of an AutoString filled by the callee.
std::string Take(AutoString& s) {
  // A null data gives an empty string; length bytes are copied, so embedded NULs survive.
  // Resetting s afterwards makes a second Take return empty and free nothing twice.
  std::string bytes = s.data ? std::string(s.data, s.length) : std::string();
  std::free(s.data);
  s = {nullptr, 0};
  return bytes;
}

// A failed call: the callee's message as it is, or, when it gave none, what
// was being done and the code.
[[noreturn]] void ThrowCallFailure(AutoResult code, AutoString& error, const std::string& what) {
  std::string message = Take(error);
  // The generated text is used only when the callee left error empty, e.g. "Reading DISPID 3 of P
  // failed (0x80004005)".
  if (message.empty()) message = what + " failed (" + Hex(code) + ")";
  throw Error(message, code);
}

// Libraries are loaded once and never unloaded: objects and code handed out
// by a library may outlive any one caller's interest in it.
void* LoadLibrary(const std::string& path) {
  // The mutex guards the map when objects are created from several threads; entries are keyed by
  // the exact path text given.
  static std::mutex mutex;
  static std::map<std::string, void*> loaded;
  std::lock_guard<std::mutex> guard(mutex);
  if (auto it = loaded.find(path); it != loaded.end()) return it->second;
  // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than at a later
  // call; RTLD_LOCAL keeps this library's symbols out of later lookups.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    throw Error("Cannot load library " + path + ": " + (why ? why : "unknown error"),
                AUTO_E_CLASSNOTAVAILABLE);
  }
  loaded.emplace(path, handle);
  return handle;
}

void* Export(void* library, const std::string& path, const char* name) {
  // Clears any earlier error before dlsym; a null result is then taken as a missing export.
  dlerror();
  void* fn = dlsym(library, name);
  if (!fn) {
    throw Error("Library " + path + " does not export " + name, AUTO_E_CLASSNOTAVAILABLE);
  }
  return fn;
}

template <typename Fn>
Fn ExportAs(void* library, const std::string& path, const char* name) {
  return reinterpret_cast<Fn>(Export(library, path, name));
}

std::string AbsoluteLibraryPath(const std::string& path) {
  // With a null buffer realpath allocates the result, freed below; errno gives the reason, such as
  // a missing file.
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) {
    throw Error("Cannot load library " + path + ": " + std::strerror(errno),
                AUTO_E_CLASSNOTAVAILABLE);
  }
  std::string absolute(resolved);
  std::free(resolved);
  return absolute;
}

void CallRegistration(const std::string& libraryPath, const char* function) {
  const std::string path = AbsoluteLibraryPath(libraryPath);
  // DllRegisterServerFn serves both exports, as DllUnregisterServerFn has the same signature.
  const auto call = ExportAs<DllRegisterServerFn>(LoadLibrary(path), path, function);
  const AutoResult code = call();
  if (AUTO_FAILED(code)) {
    std::string message = std::string(function) + " of " + path + " failed (" + Hex(code) + ")";
    // A registry failure names the registry file, since that file is what could not be written.
    if (code == AUTO_E_REGISTRY)
      message += ": cannot write the class registry " + RegistryFilePath();
    throw Error(message, code);
  }
}

// Releases the factory on every way out of Create, thrown errors included.
struct FactoryReleaser {
  void operator()(AutoClassFactory* f) const { f->vtbl->Release(f); }
};

}  // namespace

Object Object::Create(std::string_view progId) {
  std::optional<RegistryEntry> entry;
  try {
    entry = FindByProgId(std::string(progId));
  } catch (const RegistryError& e) {
    // Registry lookup failures become Error with AUTO_E_REGISTRY, so callers catch a single type.
    throw Error(e.what(), AUTO_E_REGISTRY);
  }
  if (!entry) {
    throw Error("Class not registered: " + std::string(progId) + " (class registry " +
                    RegistryFilePath() + ")",
                AUTO_E_CLASSNOTAVAILABLE);
  }
  void* library = LoadLibrary(entry->libraryPath);
  const auto getClassObject =
      ExportAs<DllGetClassObjectFn>(library, entry->libraryPath, "DllGetClassObject");

  AutoClassFactory* rawFactory = nullptr;
  const AutoResult got = getClassObject(entry->clsid.c_str(), AUTO_IID_CLASSFACTORY, &rawFactory);
  // A success code with a null factory still fails, reported as AUTO_E_CLASSNOTAVAILABLE.
  if (AUTO_FAILED(got) || !rawFactory) {
    throw Error("Library " + entry->libraryPath + " does not serve class " + entry->progId + " " +
                    entry->clsid + " (" + Hex(got) + ")",
                AUTO_FAILED(got) ? got : AUTO_E_CLASSNOTAVAILABLE);
  }
  std::unique_ptr<AutoClassFactory, FactoryReleaser> factory(rawFactory);

  AutoDispatch* dispatch = nullptr;
  AutoString error{nullptr, 0};
  const AutoResult created = factory->vtbl->CreateInstance(factory.get(), &dispatch, &error);
  if (AUTO_FAILED(created) || !dispatch) {
    // Likewise a success code with no object is reported with AUTO_E_FAIL.
    ThrowCallFailure(AUTO_FAILED(created) ? created : AUTO_E_FAIL, error,
                     "Creating an object of " + entry->progId);
  }
  // Frees any message a succeeding callee left, so nothing leaks.
  Take(error);
  return Object(dispatch, entry->progId);
}

// The source keeps a null dispatch, so its destructor releases nothing and Dispatch on it throws.
Object::Object(Object&& other) noexcept
    : dispatch_(std::exchange(other.dispatch_, nullptr)), progId_(std::move(other.progId_)) {}

Object& Object::operator=(Object&& other) noexcept {
  if (this != &other) {
    // The reference held so far is released before another is taken; the self-check keeps a
    // self-move from releasing the only reference.
    if (dispatch_) dispatch_->vtbl->Release(dispatch_);
    dispatch_ = std::exchange(other.dispatch_, nullptr);
    progId_ = std::move(other.progId_);
  }
  return *this;
}

Object::~Object() {
  if (dispatch_) dispatch_->vtbl->Release(dispatch_);
}

AutoDispatch* Object::Dispatch() const {
  if (!dispatch_) throw Error("No automation object (none created, or moved away)");
  return dispatch_;
}

int32_t Object::DispId(std::string_view name) const {
  AutoDispatch* d = Dispatch();
  const std::string nameText(name);
  int32_t dispid = -1;
  const AutoResult code = d->vtbl->GetIdOfName(d, nameText.c_str(), &dispid);
  if (AUTO_FAILED(code)) {
    // Whatever failure code the lookup returns, the Error carries AUTO_E_UNKNOWNNAME.
    throw Error(progId_ + " has no member \"" + nameText + "\"",
                code == AUTO_E_UNKNOWNNAME ? code : AUTO_E_UNKNOWNNAME);
  }
  return dispid;
}

// The name is looked up again on each call; repeated access can keep the DISPID and use GetById.
std::string Object::Get(std::string_view name) const { return GetById(DispId(name)); }

void Object::Set(std::string_view name, std::string_view value) { SetById(DispId(name), value); }

std::string Object::Invoke(std::string_view method, const std::vector<std::string>& args) {
  return InvokeById(DispId(method), args);
}

std::string Object::GetById(int32_t dispid) const {
  AutoDispatch* d = Dispatch();
  AutoString value{nullptr, 0};
  AutoString error{nullptr, 0};
  const AutoResult code = d->vtbl->GetProperty(d, dispid, &value, &error);
  if (AUTO_FAILED(code)) {
    // Frees anything the callee put in value despite failing before error is read.
    Take(value);
    ThrowCallFailure(code, error, "Reading DISPID " + std::to_string(dispid) + " of " + progId_);
  }
  Take(error);
  return Take(value);
}

void Object::SetById(int32_t dispid, std::string_view value) {
  AutoDispatch* d = Dispatch();
  AutoString error{nullptr, 0};
  const AutoResult code = d->vtbl->PutProperty(d, dispid, value.data(), value.size(), &error);
  if (AUTO_FAILED(code)) {
    ThrowCallFailure(code, error, "Writing DISPID " + std::to_string(dispid) + " of " + progId_);
  }
  Take(error);
}

std::string Object::InvokeById(int32_t dispid, const std::vector<std::string>& args) {
  AutoDispatch* d = Dispatch();
  std::vector<AutoString> argv;
  argv.reserve(args.size());
  // The callee only reads the arguments.
  for (const auto& a : args) argv.push_back({const_cast<char*>(a.c_str()), a.size()});
  AutoString result{nullptr, 0};
  AutoString error{nullptr, 0};
  const AutoResult code = d->vtbl->Invoke(d, dispid, argv.data(), argv.size(), &result, &error);
  if (AUTO_FAILED(code)) {
    Take(result);
    ThrowCallFailure(code, error, "Calling DISPID " + std::to_string(dispid) + " of " + progId_);
  }
  Take(error);
  return Take(result);
}

void RegisterLibrary(const std::string& libraryPath) {
  CallRegistration(libraryPath, "DllRegisterServer");
}

void UnregisterLibrary(const std::string& libraryPath) {
  CallRegistration(libraryPath, "DllUnregisterServer");
}

}  // namespace automation
