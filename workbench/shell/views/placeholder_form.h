// The window of an editor or wizard that is not built yet: it carries the
// class name as its object name and says what it would show, so the shell
// opens, closes and counts it like the real one.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QWidget>
#include <memory>
#include <string_view>

namespace shell {

class PlaceholderForm : public QWidget {
 public:
  explicit PlaceholderForm(std::string_view className, QWidget* parent = nullptr);
  void SetObjectPath(const QString& path);

 private:
  QLabel* label_;
};

// A modal placeholder for a wizard or tool ("TWizMsg").
class PlaceholderDialog : public QDialog {
 public:
  explicit PlaceholderDialog(std::string_view className, QWidget* parent = nullptr);
};

}  // namespace shell
