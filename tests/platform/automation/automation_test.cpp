// The client and server halves together: the test library is reached only
// through the class registry and dlopen, as the programs reach theirs.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/automation/client.h"
#include "platform/automation/registry.h"
#include "test_registry_file.h"

namespace automation {
namespace {

namespace fs = std::filesystem;

// The class id the test library serves autotest.Sample under; the registry entry and each
// DllGetClassObject call below must carry it.
const char* const kSampleClsid = "{5D0A6E10-2B7C-4C4E-9E61-0F3A7D1B2C03}";

// fs::canonical resolves symlinks and dot segments and throws if the path does not exist, so
// comparisons against the registry use the fully resolved form that registration is expected to
// write.
std::string Absolute(const char* path) { return fs::canonical(path).string(); }

// The library as the process already has it loaded (or loads it now).
void* LibraryHandle(const char* path) {
  // Opening the same absolute path again returns the handle of the copy already in the process, so
  // symbols looked up through it belong to the instance that the created objects come from.
  void* handle = dlopen(Absolute(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << dlerror();
  return handle;
}

// Returns null when the name is not exported; callers check the result with ASSERT_TRUE before
// calling through it.
template <typename Fn>
Fn EntryPoint(const char* library, const char* name) {
  return reinterpret_cast<Fn>(dlsym(LibraryHandle(library), name));
}

// Each test starts with a registry file of its own that already holds the entries of the test
// library, so Object::Create can find autotest.Sample.
class AutomationObject : public automation_test::OwnRegistryTest {
 protected:
  void SetUp() override {
    OwnRegistryTest::SetUp();
    RegisterLibrary(AUTOTEST_LIBRARY);
  }
};

// Registration writes one line per served class: the ProgID, the CLSID and the canonical library
// path.
TEST_F(AutomationObject, RegisterWritesProgIdClsidAndAbsolutePath) {
  const std::vector<RegistryEntry> expected = {
      {"autotest.Sample", kSampleClsid, Absolute(AUTOTEST_LIBRARY)}};
  EXPECT_EQ(ReadRegistry(), expected);
  RegisterLibrary(AUTOTEST_LIBRARY);  // again: replaced, not doubled
  EXPECT_EQ(ReadRegistry(), expected);
}

TEST_F(AutomationObject, PropertiesStartEmptyAndKeepEveryByte) {
  auto object = Object::Create("autotest.Sample");
  EXPECT_EQ(object.Get("Name"), "");
  // The values cover the empty string, bytes above 0x7F, an embedded NUL (the length argument of
  // 10 keeps it from ending the string), CR LF and a 100000-byte value; only the first 20 bytes
  // are printed on failure.
  const std::string values[] = {
      "plain",
      "",
      "\x80\xE9\xFF high bytes",
      std::string("nul\0inside", 10),
      "line\r\nend",
      std::string(100000, 'x'),
  };
  for (const auto& value : values) {
    object.Set("Name", value);
    EXPECT_EQ(object.Get("Name"), value) << value.substr(0, 20);
  }
}

// Combine stores Greeting + " " + Name in Result and returns it, so "Hello" and "World" give
// "Hello World", read back through a differently cased property name.
TEST_F(AutomationObject, NamesMatchIgnoringCase) {
  auto object = Object::Create("AUTOTEST.sample");
  object.Set("GREETING", "Hello");
  object.Set("name", "World");
  EXPECT_EQ(object.Invoke("cOmBiNe"), "Hello World");
  EXPECT_EQ(object.Get("RESULT"), "Hello World");
  EXPECT_EQ(object.DispId("result"), object.DispId("Result"));
}

// The DISPIDs are the ones in the library's member table (Name 1, Greeting 2, Result 3, Combine
// 4); SetById(2, "Hi") sets Greeting, so InvokeById(4) yields "Hi by id" and stores it in Result
// (3).
TEST_F(AutomationObject, DispIdAccess) {
  auto object = Object::Create("autotest.Sample");
  EXPECT_EQ(object.DispId("Name"), 1);
  EXPECT_EQ(object.DispId("Combine"), 4);
  object.SetById(1, "by id");
  object.SetById(2, "Hi");
  EXPECT_EQ(object.Get("Name"), "by id");
  EXPECT_EQ(object.InvokeById(4), "Hi by id");
  EXPECT_EQ(object.GetById(3), "Hi by id");
}

// Join puts "|" between its arguments: "a", "", "\xFF" and a lone NUL give a, |, |, \xFF, |, NUL,
// six bytes; with no arguments the loop never runs and the result is empty.
TEST_F(AutomationObject, MethodArgumentsArriveAsTheyAre) {
  auto object = Object::Create("autotest.Sample");
  EXPECT_EQ(object.Invoke("Join"), "");
  EXPECT_EQ(object.Invoke("Join", {"a", "", "\xFF", std::string("\0", 1)}),
            std::string("a||\xFF|\0", 6));
}

TEST_F(AutomationObject, ObjectsHoldTheirOwnValues) {
  auto first = Object::Create("autotest.Sample");
  auto second = Object::Create("autotest.Sample");
  first.Set("Name", "one");
  second.Set("Name", "two");
  EXPECT_EQ(first.Get("Name"), "one");
  EXPECT_EQ(second.Get("Name"), "two");
}

// Each case runs on a fresh object whose Name is "B\xE9la"; Fail throws runtime_error("Sample
// failure: " + Name), so its message is checked exactly, and ThrowInt throws a plain int, which
// must still arrive as AUTO_E_FAIL with "Unknown exception".
TEST_F(AutomationObject, FailedCallsCarryCodeAndMessage) {
  struct Case {
    const char* what;
    std::function<void(Object&)> call;
    AutoResult code;
    std::string message;  // exact when exactMessage, else a part of it
    bool exactMessage;
  };
  const Case cases[] = {
      {"method throws", [](Object& o) { o.Invoke("Fail"); }, AUTO_E_FAIL, "Sample failure: B\xE9la",
       true},
      {"method throws a non-exception", [](Object& o) { o.Invoke("ThrowInt"); }, AUTO_E_FAIL,
       "Unknown exception", true},
      {"unknown property", [](Object& o) { o.Get("Nope"); }, AUTO_E_UNKNOWNNAME, "\"Nope\"", false},
      {"unknown method", [](Object& o) { o.Invoke("Run"); }, AUTO_E_UNKNOWNNAME, "\"Run\"", false},
      {"unknown DISPID", [](Object& o) { o.GetById(99); }, AUTO_E_UNKNOWNNAME, "99", false},
      {"method read", [](Object& o) { o.Get("Combine"); }, AUTO_E_MEMBERNOTFOUND, "Combine", false},
      {"method written", [](Object& o) { o.Set("combine", "x"); }, AUTO_E_MEMBERNOTFOUND, "Combine",
       false},
      {"property called", [](Object& o) { o.InvokeById(1); }, AUTO_E_MEMBERNOTFOUND, "Name", false},
  };
  for (const auto& c : cases) {
    auto object = Object::Create("autotest.Sample");
    object.Set("Name", "B\xE9la");
    try {
      c.call(object);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << c.what;
      if (c.exactMessage) {
        EXPECT_EQ(e.what(), c.message) << c.what;
      } else {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
            << c.what << ": " << e.what();
      }
    }
    // A failed call must leave the object working, so the property set before the call is read
    // back.
    EXPECT_EQ(object.Get("Name"), "B\xE9la") << c.what << ": object unusable after the failure";
  }
}

// Four ways creation can fail: the ProgID is not in the registry, the library path does not exist,
// the file is not a loadable library, and the library loads but does not serve the registered
// CLSID; each message must name the failing piece.
TEST_F(AutomationObject, CreationFailuresNameWhatFailed) {
  // The non-library file sits beside this test's registry file, so it is removed with the test's
  // directory.
  const std::string notALibrary = fs::path(registryPath_).parent_path() / "notalib.so";
  std::ofstream(notALibrary) << "text\n";
  AddRegistryEntries({
      {"autotest.Gone", "{00000000-0000-0000-0000-00000000000A}", "/nonexistent/libgone.so"},
      {"autotest.Text", "{00000000-0000-0000-0000-00000000000B}", notALibrary},
      {"autotest.Unserved", "{00000000-0000-0000-0000-00000000000C}", Absolute(AUTOTEST_LIBRARY)},
  });
  const struct {
    const char* progId;
    std::vector<std::string> messageParts;
  } cases[] = {
      {"autotest.Missing", {"Class not registered: autotest.Missing", registryPath_}},
      {"autotest.Gone", {"/nonexistent/libgone.so", "No such file"}},
      {"autotest.Text", {notALibrary}},
      {"autotest.Unserved", {"autotest.Unserved", "{00000000-0000-0000-0000-00000000000C}"}},
  };
  for (const auto& c : cases) {
    try {
      Object::Create(c.progId);
      ADD_FAILURE() << c.progId << ": created";
    } catch (const Error& e) {
      for (const auto& part : c.messageParts) {
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
            << c.progId << ": " << e.what();
      }
    }
  }
}

// A live object keeps the library from unloading, and so does a moved-to object, while the
// moved-from one is empty and throws; assigning an empty Object releases it. A lock taken through
// one factory and dropped through another shows the lock count is kept by the library, not by each
// factory.
TEST_F(AutomationObject, CanUnloadOnlyWhenNoObjectFactoryOrLockIsLeft) {
  const auto canUnload = EntryPoint<DllCanUnloadNowFn>(AUTOTEST_LIBRARY, "DllCanUnloadNow");
  const auto getFactory = EntryPoint<DllGetClassObjectFn>(AUTOTEST_LIBRARY, "DllGetClassObject");
  ASSERT_TRUE(canUnload && getFactory);
  EXPECT_EQ(canUnload(), AUTO_OK);

  auto object = Object::Create("autotest.Sample");
  EXPECT_EQ(canUnload(), AUTO_FALSE);
  Object moved = std::move(object);
  EXPECT_FALSE(object);
  EXPECT_THROW(object.Get("Name"), Error);
  EXPECT_EQ(canUnload(), AUTO_FALSE);
  moved = Object();
  EXPECT_EQ(canUnload(), AUTO_OK);

  AutoClassFactory* factory = nullptr;
  // A null IID is accepted here and still yields a factory.
  ASSERT_EQ(getFactory(kSampleClsid, nullptr, &factory), AUTO_OK);
  EXPECT_EQ(canUnload(), AUTO_FALSE);
  factory->vtbl->LockServer(factory, 1);
  factory->vtbl->Release(factory);
  EXPECT_EQ(canUnload(), AUTO_FALSE);
  ASSERT_EQ(getFactory(kSampleClsid, AUTO_IID_CLASSFACTORY, &factory), AUTO_OK);
  factory->vtbl->LockServer(factory, 0);
  factory->vtbl->Release(factory);
  EXPECT_EQ(canUnload(), AUTO_OK);
}

// The CLSID matches regardless of letter case; a served CLSID with an unsupported IID gives
// AUTO_E_NOINTERFACE, and an unknown or null CLSID gives AUTO_E_CLASSNOTAVAILABLE.
TEST_F(AutomationObject, ClassObjectOnlyForServedClsidAndFactoryInterface) {
  const auto getFactory = EntryPoint<DllGetClassObjectFn>(AUTOTEST_LIBRARY, "DllGetClassObject");
  ASSERT_TRUE(getFactory);
  const struct {
    const char* clsid;
    const char* iid;
    AutoResult expected;
  } cases[] = {
      {kSampleClsid, AUTO_IID_CLASSFACTORY, AUTO_OK},
      {"{5d0a6e10-2b7c-4c4e-9e61-0f3a7d1b2c03}", "{00000001-0000-0000-c000-000000000046}", AUTO_OK},
      {kSampleClsid, AUTO_IID_DISPATCH, AUTO_E_NOINTERFACE},
      {"{5D0A6E10-2B7C-4C4E-9E61-0F3A7D1B2C02}", nullptr, AUTO_E_CLASSNOTAVAILABLE},
      {nullptr, nullptr, AUTO_E_CLASSNOTAVAILABLE},
  };
  for (const auto& c : cases) {
    // Starting from a non-null value (the variable's own address) shows whether a failed call
    // writes null to the out parameter.
    AutoClassFactory* factory = reinterpret_cast<AutoClassFactory*>(&factory);  // not left as is
    EXPECT_EQ(getFactory(c.clsid, c.iid, &factory), c.expected) << (c.clsid ? c.clsid : "null");
    if (c.expected == AUTO_OK) {
      ASSERT_NE(factory, nullptr);
      factory->vtbl->Release(factory);
    } else {
      EXPECT_EQ(factory, nullptr);
    }
  }
}

// The four entry points must be visible to dlsym.
TEST_F(AutomationObject, LibraryExportsOnlyItsEntryPoints) {
  void* library = LibraryHandle(AUTOTEST_LIBRARY);
  for (const char* name :
       {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"}) {
    EXPECT_NE(dlsym(library, name), nullptr) << name;
  }
  // ServedClasses(), the layer's own functions and the platform functions it
  // uses (automation::RegistryFilePath, base::WriteFileAtomic) stay inside
  // the library.
  for (const char* mangled :
       {"_Z13ServedClassesv", "_ZN10automation16RegistryFilePathB5cxx11Ev",
        "_ZN4base15WriteFileAtomicERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES7_j"}) {
    EXPECT_EQ(dlsym(library, mangled), nullptr) << mangled;
  }
}

// Each build of the library returns its own compiled-in ProgID from Who, so the two objects must
// reach different libraries although both are loaded in this process.
TEST_F(AutomationObject, TwoLibrariesInOneProcessKeepTheirClasses) {
  RegisterLibrary(AUTOTEST_OTHER_LIBRARY);
  auto sample = Object::Create("autotest.Sample");
  auto other = Object::Create("autotest.Other");
  EXPECT_EQ(sample.Invoke("Who"), "autotest.Sample");
  EXPECT_EQ(other.Invoke("Who"), "autotest.Other");
  EXPECT_EQ(FindByProgId("autotest.Other")->libraryPath, Absolute(AUTOTEST_OTHER_LIBRARY));
}

// Only the entries of the unregistered library go; creating its class afterwards must throw.
TEST_F(AutomationObject, UnregisterRemovesOnlyItsOwnEntries) {
  RegisterLibrary(AUTOTEST_OTHER_LIBRARY);
  UnregisterLibrary(AUTOTEST_LIBRARY);
  EXPECT_FALSE(FindByProgId("autotest.Sample"));
  EXPECT_TRUE(FindByProgId("autotest.Other"));
  EXPECT_THROW(Object::Create("autotest.Sample"), Error);
}

// KALMORA_CLASSES is set anew on each pass; in the third case the registry would lie below a
// regular file, so its directory cannot be created, and the message must name that registry path.
TEST_F(AutomationObject, RegistrationFailuresNameWhatFailed) {
  const std::string notALibrary = fs::path(registryPath_).parent_path() / "notalib.so";
  std::ofstream(notALibrary) << "text\n";
  const std::string registryBelowFile = notALibrary + "/classes";
  const struct {
    std::string library;
    std::string registry;
    std::string messagePart;
  } cases[] = {
      {"/nonexistent/lib.so", registryPath_, "/nonexistent/lib.so"},
      {notALibrary, registryPath_, notALibrary},
      {AUTOTEST_LIBRARY, registryBelowFile, registryBelowFile},
  };
  for (const auto& c : cases) {
    setenv("KALMORA_CLASSES", c.registry.c_str(), 1);
    try {
      RegisterLibrary(c.library);
      ADD_FAILURE() << c.library << ": registered";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace automation
