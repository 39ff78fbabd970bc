// An editor window drawn from a form layout (form_layouts.h) over its
// FormModel: one tab per page, nested page controls, each component a
// widget named after it. The window shows the model and writes every edit
// back into it at once, so the main window's readers and writers, which
// work on the model, always see what the user sees.
#pragma once

#include <QTabWidget>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "workbench/shell/model/form_model.h"

namespace shell {

class LayoutForm : public QWidget {
  Q_OBJECT

 public:
  // model may be null: the window then keeps a model of its own.
  LayoutForm(const FormLayout& layout, FormModel* model, QWidget* parent = nullptr);
  ~LayoutForm() override;

  FormModel& model() { return *model_; }
  // Shows the model again after the program changed it.
  void Pull();
  // Brings the page of this path to the front, its parents too
  // ("Data Sources>Database Link").
  bool ShowPage(const QString& path);
  // Every page path of the layout, outer pages before their inner ones.
  QStringList PagePaths() const;

 private:
  QWidget* BuildPage(const QString& path);
  QWidget* BuildControl(const ControlLayout& entry, QWidget* parent);
  void Push(const ControlLayout& entry, QWidget* widget);
  // Chooses an item of the radio group on this page.
  void ChooseItem(const QString& page, int item);

  std::unique_ptr<FormModel> ownModel_;
  FormModel* model_;
  std::map<QString, QTabWidget*> pageControls_;  // by the page path they stand on
  std::map<std::string, QWidget*> widgets_;
  bool pulling_ = false;
};

// The scenario editor, "Scenario Control".
class TScForm : public LayoutForm {
  Q_OBJECT
 public:
  explicit TScForm(FormModel* model, QWidget* parent = nullptr);
};

// The partner form, "Business Partner Control".
class TBpForm : public LayoutForm {
  Q_OBJECT
 public:
  explicit TBpForm(FormModel* model, QWidget* parent = nullptr);
};

}  // namespace shell
