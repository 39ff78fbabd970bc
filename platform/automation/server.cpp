// The C side of every served class: dispatch and class-factory tables over
// ServerObject, and the four functions a library exports. Compiled into each
// automation library on its own (hidden visibility), so two libraries loaded
// in one process keep their own classes and counters.
#include "platform/automation/server.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include "platform/automation/automation_abi.h"
#include "platform/automation/registry.h"
#include "platform/base/text.h"

// C linkage and default visibility give the four exported entry points their plain names in the
// library's symbol table, while everything else in this file keeps the hidden visibility the
// library is built with.
#define AUTO_EXPORT extern "C" __attribute__((visibility("default")))

namespace automation {

// A linear scan in declaration order: the first member whose name matches without regard to case
// wins, and nullptr means no such member.
const MemberInfo* ClassInfo::FindByName(std::string_view name) const {
  for (const auto& m : members) {
    if (base::EqualsNoCase(m.name, name)) return &m;
  }
  return nullptr;
}

// Also the first member in declaration order with this DISPID; the caller checks whether its kind
// fits the request.
const MemberInfo* ClassInfo::FindById(int32_t dispid) const {
  for (const auto& m : members) {
    if (m.dispid == dispid) return &m;
  }
  return nullptr;
}

// Value inserts an empty string on first use, so reading a property that was never written yields
// "" rather than failing.
std::string PropertyBag::GetProperty(const MemberInfo& member) { return Value(member.dispid); }

void PropertyBag::PutProperty(const MemberInfo& member, std::string value) {
  Value(member.dispid) = std::move(value);
}

namespace {

// Objects and factories alive plus LockServer locks: the library may be
// unloaded only when all are gone.
std::atomic<long> liveCount{0};

// A null destination is allowed; otherwise both fields are zeroed so the caller never frees a
// stale pointer.
void Clear(AutoString* s) {
  if (s) *s = {nullptr, 0};
}

// Copies bytes into a malloc'ed, NUL-terminated AutoString. False when memory
// runs out (the string is then left empty).
bool Fill(AutoString* s, std::string_view bytes) {
  // A null destination means the caller wants no copy, so there is nothing to fail.
  if (!s) return true;
  // One byte more for the terminating NUL, which the length leaves out: "abc" takes a 4-byte block
  // and is stored with length 3.
  char* data = static_cast<char*>(std::malloc(bytes.size() + 1));
  if (!data) {
    Clear(s);
    return false;
  }
  // An empty view may have a null data(), so the copy is skipped rather than given it.
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  data[bytes.size()] = '\0';
  *s = {data, bytes.size()};
  return true;
}

// Fill's own result is ignored: the failure code still reaches the caller when the message could
// not be copied and error stays empty.
AutoResult Failure(AutoResult code, AutoString* error, std::string_view message) {
  Fill(error, message);
  return code;
}

// Runs a member body; whatever it throws becomes a failed call with a message.
template <typename Body>
AutoResult Guarded(AutoString* error, Body body) {
  // Every exception is caught here so that none leaves through the C function table.
  try {
    return body();
  } catch (const std::exception& e) {
    // This includes the bad_alloc thrown after a failed Fill of a result, which becomes
    // AUTO_E_FAIL with its what() as the message.
    return Failure(AUTO_E_FAIL, error, e.what());
  } catch (...) {
    return Failure(AUTO_E_FAIL, error, "Unknown exception");
  }
}

struct DispatchObject : AutoDispatch {
  // Starts at one, the reference handed to whoever received the pointer from
  // FactoryCreateInstance.
  std::atomic<uint32_t> refs{1};
  const ServedClass* served;
  // Owned by the wrapper, so the implementation is destroyed when the last reference is released.
  std::unique_ptr<ServerObject> object;

  DispatchObject(const AutoDispatchVtbl* table, const ServedClass* cls,
                 std::unique_ptr<ServerObject> obj)
      : AutoDispatch{table}, served(cls), object(std::move(obj)) {
    // Each live wrapper counts against DllCanUnloadNow until its destructor gives the count back.
    ++liveCount;
  }
  ~DispatchObject() { --liveCount; }

  static DispatchObject* From(AutoDispatch* self) { return static_cast<DispatchObject*>(self); }

  // The member behind dispid when it is of the kind wanted; otherwise fills
  // error and sets code.
  const MemberInfo* Member(int32_t dispid, MemberKind kind, AutoResult& code,
                           AutoString* error) const {
    const ClassInfo& info = served->info;
    const MemberInfo* m = info.FindById(dispid);
    if (!m) {
      // An unknown DISPID fails with AUTO_E_UNKNOWNNAME; a known member of the wrong kind fails
      // with AUTO_E_MEMBERNOTFOUND, for example "<ProgID>.<member> is a property, not a method".
      code = Failure(AUTO_E_UNKNOWNNAME, error,
                     info.progId + " has no member with DISPID " + std::to_string(dispid));
      return nullptr;
    }
    if (m->kind != kind) {
      code = Failure(AUTO_E_MEMBERNOTFOUND, error,
                     info.progId + "." + m->name + " is " +
                         (m->kind == MemberKind::Method ? "a method, not a property"
                                                        : "a property, not a method"));
      return nullptr;
    }
    return m;
  }
};

// Reference counting shared by every object that crosses the boundary: Impl
// derives from the C face Face and deletes itself with its last reference.
template <class Impl, class Face>
uint32_t AddRefOf(Face* self) {
  return ++Impl::From(self)->refs;
}

template <class Impl, class Face>
uint32_t ReleaseOf(Face* self) {
  Impl* object = Impl::From(self);
  // The value returned by the decrement is used instead of a second read of refs, so only the
  // thread that takes the count to zero deletes the object.
  const uint32_t left = --object->refs;
  if (left == 0) delete object;
  return left;
}

uint32_t DispatchAddRef(AutoDispatch* self) { return AddRefOf<DispatchObject>(self); }
uint32_t DispatchRelease(AutoDispatch* self) { return ReleaseOf<DispatchObject>(self); }

AutoResult DispatchGetIdOfName(AutoDispatch* self, const char* name, int32_t* dispid) {
  if (!dispid) return AUTO_E_FAIL;
  *dispid = -1;
  if (!name) return AUTO_E_UNKNOWNNAME;
  const MemberInfo* m = DispatchObject::From(self)->served->info.FindByName(name);
  if (!m) return AUTO_E_UNKNOWNNAME;
  *dispid = m->dispid;
  return AUTO_OK;
}

AutoResult DispatchGetProperty(AutoDispatch* self, int32_t dispid, AutoString* value,
                               AutoString* error) {
  // Both outputs are reset first, so after a failure value is empty and error holds at most the
  // message.
  Clear(value);
  Clear(error);
  return Guarded(error, [&] {
    auto* obj = DispatchObject::From(self);
    AutoResult code = AUTO_OK;
    const MemberInfo* m = obj->Member(dispid, MemberKind::Property, code, error);
    if (!m) return code;
    const std::string result = obj->object->GetProperty(*m);
    // A failed copy of the result is thrown as bad_alloc so that Guarded reports it as a failed
    // call.
    if (!Fill(value, result)) throw std::bad_alloc();
    return AUTO_OK;
  });
}

AutoResult DispatchPutProperty(AutoDispatch* self, int32_t dispid, const char* value, size_t length,
                               AutoString* error) {
  Clear(error);
  return Guarded(error, [&] {
    auto* obj = DispatchObject::From(self);
    AutoResult code = AUTO_OK;
    const MemberInfo* m = obj->Member(dispid, MemberKind::Property, code, error);
    if (!m) return code;
    // A null value is taken as the empty string whatever its length; otherwise exactly length
    // bytes are kept, embedded NULs included.
    obj->object->PutProperty(*m, value ? std::string(value, length) : std::string());
    return AUTO_OK;
  });
}

AutoResult DispatchInvoke(AutoDispatch* self, int32_t dispid, const AutoString* args,
                          size_t argCount, AutoString* result, AutoString* error) {
  Clear(result);
  Clear(error);
  return Guarded(error, [&] {
    auto* obj = DispatchObject::From(self);
    AutoResult code = AUTO_OK;
    const MemberInfo* m = obj->Member(dispid, MemberKind::Method, code, error);
    if (!m) return code;
    std::vector<std::string> values;
    values.reserve(argCount);
    for (size_t i = 0; i < argCount; ++i) {
      // As with a property value, an argument with null data becomes an empty string and its
      // length is ignored.
      values.emplace_back(args[i].data ? std::string(args[i].data, args[i].length) : std::string());
    }
    const std::string returned = obj->object->Invoke(*m, values);
    if (!Fill(result, returned)) throw std::bad_alloc();
    return AUTO_OK;
  });
}

// Aggregate initialisation is positional: the order must follow the fields of AutoDispatchVtbl.
const AutoDispatchVtbl dispatchTable = {DispatchAddRef,      DispatchRelease,
                                        DispatchGetIdOfName, DispatchGetProperty,
                                        DispatchPutProperty, DispatchInvoke};

struct FactoryObject : AutoClassFactory {
  std::atomic<uint32_t> refs{1};
  const ServedClass* served;

  FactoryObject(const AutoClassFactoryVtbl* table, const ServedClass* cls)
      : AutoClassFactory{table}, served(cls) {
    // Factories count against unloading just as objects do.
    ++liveCount;
  }
  ~FactoryObject() { --liveCount; }

  static FactoryObject* From(AutoClassFactory* self) { return static_cast<FactoryObject*>(self); }
};

uint32_t FactoryAddRef(AutoClassFactory* self) { return AddRefOf<FactoryObject>(self); }
uint32_t FactoryRelease(AutoClassFactory* self) { return ReleaseOf<FactoryObject>(self); }

AutoResult FactoryCreateInstance(AutoClassFactory* self, AutoDispatch** object, AutoString* error) {
  Clear(error);
  if (!object) return Failure(AUTO_E_FAIL, error, "No place for the new object");
  *object = nullptr;
  return Guarded(error, [&] {
    const ServedClass* served = FactoryObject::From(self)->served;
    // A factory function may return null; that case becomes a failed call naming the ProgID.
    auto created = served->create();
    if (!created) throw std::runtime_error("Cannot create an object of " + served->info.progId);
    *object = new DispatchObject(&dispatchTable, served, std::move(created));
    return AUTO_OK;
  });
}

// Nonzero locks and zero unlocks; DllCanUnloadNow reports AUTO_OK again only after every lock has
// been matched by an unlock.
AutoResult FactoryLockServer(AutoClassFactory*, int lock) {
  if (lock) {
    ++liveCount;
  } else {
    --liveCount;
  }
  return AUTO_OK;
}

const AutoClassFactoryVtbl factoryTable = {FactoryAddRef, FactoryRelease, FactoryCreateInstance,
                                           FactoryLockServer};

// The absolute path of the library this code was linked into.
std::string OwnLibraryPath() {
  Dl_info info{};
  // dladdr on a function defined here finds the shared object that holds this code, not the
  // program that loaded it.
  if (dladdr(reinterpret_cast<void*>(&OwnLibraryPath), &info) == 0 || !info.dli_fname) return {};
  // realpath with a null buffer returns a malloc'ed, symlink-free absolute path, which is freed
  // below.
  char* resolved = realpath(info.dli_fname, nullptr);
  if (!resolved) return {};
  std::string path(resolved);
  std::free(resolved);
  return path;
}

}  // namespace
}  // namespace automation

AUTO_EXPORT AutoResult DllGetClassObject(const char* clsid, const char* iid,
                                         AutoClassFactory** factory) {
  if (!factory) return AUTO_E_FAIL;
  *factory = nullptr;
  // A null iid is accepted as a request for the class factory.
  if (iid && !base::EqualsNoCase(iid, AUTO_IID_CLASSFACTORY)) return AUTO_E_NOINTERFACE;
  if (!clsid) return AUTO_E_CLASSNOTAVAILABLE;
  try {
    // ServedClasses may build its table on first use; anything that throws there is caught below.
    for (const auto& served : ServedClasses()) {
      if (base::EqualsNoCase(served.info.clsid, clsid)) {
        *factory = new automation::FactoryObject(&automation::factoryTable, &served);
        return AUTO_OK;
      }
    }
  } catch (...) {
    return AUTO_E_FAIL;
  }
  return AUTO_E_CLASSNOTAVAILABLE;
}

AUTO_EXPORT AutoResult DllCanUnloadNow(void) {
  // AUTO_OK only when no object, factory or server lock is outstanding; otherwise AUTO_FALSE.
  return automation::liveCount.load() == 0 ? AUTO_OK : AUTO_FALSE;
}

AUTO_EXPORT AutoResult DllRegisterServer(void) {
  try {
    const std::string path = automation::OwnLibraryPath();
    // Without the library's own path there is nothing valid to write, so nothing is registered.
    if (path.empty()) return AUTO_E_FAIL;
    std::vector<automation::RegistryEntry> entries;
    for (const auto& served : ServedClasses()) {
      entries.push_back({served.info.progId, served.info.clsid, path});
    }
    // All classes go in one call, so they are written in a single locked rewrite.
    automation::AddRegistryEntries(entries);
    return AUTO_OK;
  } catch (...) {
    // Any failure, a RegistryError included, is reported only as AUTO_E_REGISTRY.
    return AUTO_E_REGISTRY;
  }
}

AUTO_EXPORT AutoResult DllUnregisterServer(void) {
  try {
    std::vector<std::string> progIds;
    for (const auto& served : ServedClasses()) progIds.push_back(served.info.progId);
    // Removal is by ProgID alone; a line with one of these CLSIDs under another ProgID stays.
    automation::RemoveRegistryEntries(progIds);
    return AUTO_OK;
  } catch (...) {
    return AUTO_E_REGISTRY;
  }
}
