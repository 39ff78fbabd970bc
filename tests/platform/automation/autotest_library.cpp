// A small automation library for the tests: string properties, a method that
// combines them, one that echoes its arguments and two that throw. Built
// twice under two class names, to show that two libraries loaded in one
// process keep their own classes.
#include <stdexcept>

#include "platform/automation/server.h"

namespace {

using automation::MemberInfo;
using automation::MemberKind;

enum : int32_t {
  kName = 1,
  kGreeting = 2,
  kResult = 3,
  kCombine = 4,
  kJoin = 5,
  kFail = 6,
  kThrowInt = 7,
  kWho = 8
};

class Sample : public automation::PropertyBag {
 public:
  std::string Invoke(const MemberInfo& member, const std::vector<std::string>& args) override {
    switch (member.dispid) {
      case kCombine:
        Value(kResult) = Value(kGreeting) + " " + Value(kName);
        return Value(kResult);
      case kJoin: {
        std::string joined;
        for (std::size_t i = 0; i < args.size(); ++i) joined += (i ? "|" : "") + args[i];
        return joined;
      }
      case kFail:
        throw std::runtime_error("Sample failure: " + Value(kName));
      case kThrowInt:
        throw 42;
      case kWho:
        return AUTOTEST_PROGID;
    }
    throw std::logic_error("no such method");
  }
};

}  // namespace

const std::vector<automation::ServedClass>& ServedClasses() {
  static const std::vector<automation::ServedClass> classes = {
      {{"autotest",
        "Automation Test Library",
        "1.0",
        "{5D0A6E10-2B7C-4C4E-9E61-0F3A7D1B2C01}",
        "ISample",
        "{5D0A6E10-2B7C-4C4E-9E61-0F3A7D1B2C02}",
        "Sample",
        AUTOTEST_CLSID,
        AUTOTEST_PROGID,
        {{"Name", kName, MemberKind::Property},
         {"Greeting", kGreeting, MemberKind::Property},
         {"Result", kResult, MemberKind::Property},
         {"Combine", kCombine, MemberKind::Method},
         {"Join", kJoin, MemberKind::Method},
         {"Fail", kFail, MemberKind::Method},
         {"ThrowInt", kThrowInt, MemberKind::Method},
         {"Who", kWho, MemberKind::Method}}},
       [] { return std::make_unique<Sample>(); }}};
  return classes;
}
