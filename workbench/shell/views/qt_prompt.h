// The prompt interface answered with the platform's dialogs, owned by a
// window so the boxes stand in front of it.
#pragma once

#include <QWidget>

#include "workbench/shell/model/prompt.h"

namespace shell {

class QtPrompt : public Prompt {
 public:
  explicit QtPrompt(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }

  Answer Message(MessageKind kind, const std::string& text, Buttons buttons) override;
  std::optional<std::string> Input(const std::string& caption, const std::string& label,
                                   const std::string& value) override;
  std::optional<std::string> SecretInput(const std::string& caption,
                                         const std::string& label) override;
  std::optional<std::string> OpenFileName(const std::string& title, const std::string& folder,
                                          const std::string& filter) override;
  std::optional<std::string> SaveFileName(const std::string& title, const std::string& folder,
                                          const std::string& filter) override;
  std::optional<std::string> FolderName(const std::string& title,
                                        const std::string& folder) override;

 private:
  QWidget* owner_;
};

// A dialog filter of the configuration ("Title (*.x)|*.x|All Files (*.*)|*.*")
// as the platform's file dialogs take it ("Title (*.x);;All Files (*.*)").
QString DialogFilterText(const std::string& filter);

}  // namespace shell
