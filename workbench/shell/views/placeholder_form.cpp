/*
 * Builds the windows shown for editors and wizards that are not built yet. Each takes the class
 * name as its object name, and PlaceholderCaption of that name as its title and text. One version
 * is a plain widget and the other a modal dialog.
 */
#include "workbench/shell/views/placeholder_form.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "workbench/shell/model/editor_registry.h"

namespace shell {

namespace {

// The explicit length means the view does not need to be null-terminated; the text is read as
// Latin-1.
QString Name(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

PlaceholderForm::PlaceholderForm(std::string_view className, QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)) {
  setObjectName(Name(className));
  setWindowTitle(Name(PlaceholderCaption(className)));
  auto* layout = new QVBoxLayout(this);
  label_->setObjectName("PlaceholderText");
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  label_->setText(Name(PlaceholderCaption(className)) + tr(" editor: not built yet."));
  layout->addWidget(label_);
  resize(520, 360);
}

void PlaceholderForm::SetObjectPath(const QString& path) {
  // Each call appends another path, so two calls show both paths.
  label_->setText(label_->text() + "\n\n" + path);
}

PlaceholderDialog::PlaceholderDialog(std::string_view className, QWidget* parent)
    : QDialog(parent) {
  setObjectName(Name(className));
  setWindowTitle(Name(PlaceholderCaption(className)));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(Name(PlaceholderCaption(className)) + tr(": not built yet."), this);
  layout->addWidget(label);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The Close button emits rejected, so the dialog always ends as rejected.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

}  // namespace shell
