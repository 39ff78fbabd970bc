// Every question the workbench puts to its user goes through one interface:
// message boxes, confirmations, input boxes and file or folder choosers. The
// windows answer it with real dialogs; tests answer it from a script, so no
// test ever waits for a person.
#pragma once

#include <optional>
#include <string>

namespace shell {

enum class MessageKind { Information, Warning, Error, Confirmation };
enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel };
enum class Answer { Ok, Yes, No, Cancel };

class Prompt {
 public:
  virtual ~Prompt() = default;

  // A message box; closing it without a button answers Cancel (or Ok when
  // Ok is its only button).
  virtual Answer Message(MessageKind kind, const std::string& text, Buttons buttons) = 0;
  // An input box; nothing when cancelled.
  virtual std::optional<std::string> Input(const std::string& caption, const std::string& label,
                                           const std::string& value) = 0;
  // An input box for a password: what is typed is not shown. Hosts that
  // draw nothing answer it like any input box.
  virtual std::optional<std::string> SecretInput(const std::string& caption,
                                                 const std::string& label) {
    return Input(caption, label, "");
  }
  // File choosers with a dialog filter ("Message Files (*.for)|*.for|..."),
  // starting in folder; nothing when cancelled.
  virtual std::optional<std::string> OpenFileName(const std::string& title,
                                                  const std::string& folder,
                                                  const std::string& filter) = 0;
  virtual std::optional<std::string> SaveFileName(const std::string& title,
                                                  const std::string& folder,
                                                  const std::string& filter) = 0;
  virtual std::optional<std::string> FolderName(const std::string& title,
                                                const std::string& folder) = 0;

  // The plain cases.
  void Inform(const std::string& text) { Message(MessageKind::Information, text, Buttons::Ok); }
  void Warn(const std::string& text) { Message(MessageKind::Warning, text, Buttons::Ok); }
  void Fail(const std::string& text) { Message(MessageKind::Error, text, Buttons::Ok); }
  // Only Yes proceeds: No, Cancel and closing the box change nothing.
  bool Confirm(const std::string& text) {
    return Message(MessageKind::Confirmation, text, Buttons::YesNo) == Answer::Yes;
  }
};

}  // namespace shell
