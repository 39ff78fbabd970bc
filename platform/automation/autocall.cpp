// autocall: registers automation libraries and drives one automation object
// from the command line, through the same client layer the programs use.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/automation/client.h"

namespace {

// Printed after each command-line problem, so the caller sees the problem and the accepted forms
// together.
constexpr const char* kUsage =
    "usage: autocall register LIBRARY\n"
    "       autocall unregister LIBRARY\n"
    "       autocall call PROGID [--set NAME=VALUE | --invoke METHOD | --get NAME]...\n"
    "\n"
    "call creates one object of the class PROGID and performs the operations in\n"
    "the order given; each --get prints one line NAME=VALUE.\n";

// Exit status 2 marks a command-line mistake, apart from 1, which Failed returns when an operation
// itself failed.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "autocall: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// Lines already printed by --get are flushed first, so they come before the error message when
// both streams go to one terminal.
int Failed(const std::exception& e) {
  std::fflush(stdout);
  std::fprintf(stderr, "autocall: %s\n", e.what());
  return 1;
}

enum class Op { Set, Invoke, Get };

struct Step {
  Op op;
  std::string name;
  std::string value;
};

// One object serves all steps in order; the first exception stops the remaining steps. The exit
// status is 0 only if stdout can still be flushed at the end, so a failed write of --get output
// gives 1.
int Call(const std::string& progId, const std::vector<Step>& steps) {
  try {
    auto object = automation::Object::Create(progId);
    for (const auto& step : steps) {
      switch (step.op) {
        case Op::Set:
          object.Set(step.name, step.value);
          break;
        case Op::Invoke:
          object.Invoke(step.name);
          break;
        case Op::Get: {
          // Written with fwrite over the whole length, so a value with NUL bytes is printed
          // intact, which a %s format would cut short.
          const std::string line = step.name + "=" + object.Get(step.name) + "\n";
          std::fwrite(line.data(), 1, line.size(), stdout);
          break;
        }
      }
    }
  } catch (const std::exception& e) {
    return Failed(e);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name is left out, so args[0] is the command and, for call, args[1] the PROGID.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command");
  const std::string& command = args[0];

  if (command == "register" || command == "unregister") {
    if (args.size() != 2) return Usage(command + " takes one LIBRARY");
    try {
      if (command == "register") {
        automation::RegisterLibrary(args[1]);
      } else {
        automation::UnregisterLibrary(args[1]);
      }
    } catch (const std::exception& e) {
      return Failed(e);
    }
    return 0;
  }

  if (command != "call") return Usage("unknown command \"" + command + "\"");
  if (args.size() < 2) return Usage("call needs a PROGID");

  // Every argument is checked before the object is created, so a typing
  // error runs nothing.
  std::vector<Step> steps;
  // Options come in option-operand pairs from index 2: "call P --get A --invoke M" reads i = 2 and
  // i = 4.
  for (std::size_t i = 2; i < args.size(); i += 2) {
    const std::string& option = args[i];
    if (option != "--set" && option != "--invoke" && option != "--get") {
      return Usage("unknown option \"" + option + "\"");
    }
    if (i + 1 >= args.size()) return Usage(option + " needs a value");
    const std::string& operand = args[i + 1];
    if (option == "--set") {
      const auto eq = operand.find('=');
      // Only the first '=' splits, so "A=b=c" sets A to "b=c"; "A=" sets an empty value, while
      // "=b" is refused for its empty name.
      if (eq == std::string::npos || eq == 0) return Usage("--set needs NAME=VALUE");
      steps.push_back({Op::Set, operand.substr(0, eq), operand.substr(eq + 1)});
    } else {
      if (operand.empty()) return Usage(option + " needs a name");
      steps.push_back({option == "--get" ? Op::Get : Op::Invoke, operand, {}});
    }
  }
  // Reached only when every option parsed, so Call runs steps that are already known to be well
  // formed.
  return Call(args[1], steps);
}
