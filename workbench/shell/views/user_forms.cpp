/*
 * Builds the user profile dialog and the user manager dialog. TUserForm puts a UserProfile into a
 * read-only name, a masked password and two columns of twelve parameter edits; Edit shows it
 * modally and returns the edited profile only when accepted. TMgruser hands each button to its
 * UserManager and then rebuilds the name list from Names(). Text crosses between model and widgets
 * as Latin-1 both ways.
 */
#include "workbench/shell/views/user_forms.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace shell {
namespace {

// Latin-1 maps each byte to one character and back, so a byte string shown in an edit and read
// back unchanged keeps its bytes.
QString Text(const std::string& text) { return QString::fromLatin1(text.data(), text.size()); }
std::string Bytes(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

// The class holds three ranges: space to '.', '0' to '<', and '>' to '~'; the gaps are '/' (0x2F)
// and '=' (0x3D). A validator checks only what is typed or pasted; setText, as used in Show, puts
// any text in. The validator is parented to the edit, so it is deleted with it.
void FilterKeys(QLineEdit* edit) {
  // What validkey allows: codes 32 to 126 but "/" and "=".
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[ -.0-<>-~]*"), edit));
}

TUserForm::TUserForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TUserForm");
  setWindowTitle("Update User Profile");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QFormLayout;
  edName_ = new QLineEdit(this);
  edName_->setObjectName("EdName");
  // The name can be seen but not typed over here, although Profile still reads it back.
  edName_->setReadOnly(true);
  edPass_ = new QLineEdit(this);
  edPass_->setObjectName("EdPass");
  edPass_->setEchoMode(QLineEdit::Password);
  FilterKeys(edPass_);
  top->addRow("User Name", edName_);
  top->addRow("Password", edPass_);
  layout->addLayout(top);
  auto* groups = new QHBoxLayout;
  for (int g = 0; g < 2; ++g) {
    auto* group = new QGroupBox(this);
    auto* form = new QFormLayout(group);
    for (int i = 0; i < 12; ++i) {
      // index runs 0 to 11 in the first group and 12 to 23 in the second. For example, the edit
      // named Ed13 and captioned "Parameter No. 13" is fields_[12].
      const int index = g * 12 + i;
      auto* edit = new QLineEdit(group);
      edit->setObjectName(QString("Ed%1").arg(index + 1));
      FilterKeys(edit);
      form->addRow(QString("Parameter No. %1").arg(index + 1), edit);
      fields_[static_cast<std::size_t>(index)] = edit;
    }
    groups->addWidget(group);
  }
  layout->addLayout(groups);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("BtnOk");
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("BtnCancel");
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TUserForm::Show(const UserProfile& profile) {
  edName_->setText(Text(profile.name));
  edPass_->setText(Text(profile.password));
  for (std::size_t i = 0; i < kUserParameterCount; ++i) {
    fields_[i]->setText(Text(profile.parameters[i]));
  }
}

UserProfile TUserForm::Profile() const {
  // Parameters start empty and are then filled from the edits in order.
  UserProfile profile{Bytes(edName_->text()), Bytes(edPass_->text()), {}};
  for (std::size_t i = 0; i < kUserParameterCount; ++i) {
    profile.parameters[i] = Bytes(fields_[i]->text());
  }
  return profile;
}

std::optional<UserProfile> TUserForm::Edit(const UserProfile& profile) {
  Show(profile);
  // Any ending other than Accepted, such as Cancel, gives no profile, so the caller keeps the old
  // one.
  if (exec() != QDialog::Accepted) return std::nullopt;
  return Profile();
}

TMgruser::TMgruser(const std::string& usersPath, const store::SettingsStore& store, Prompt& prompt,
                   QWidget* parent)
    : QDialog(parent), manager_(usersPath, store, prompt) {
  setObjectName("TMgruser");
  setWindowTitle("Manage Users");
  auto* layout = new QHBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName("ListBox1");
  layout->addWidget(list_);
  auto* buttons = new QVBoxLayout;
  auto* add = new QPushButton("Add New User", this);
  add->setObjectName("BitBtn2");
  auto* remove = new QPushButton("Delete User", this);
  remove->setObjectName("BitBtn1");
  auto* listUsers = new QPushButton("&List Users", this);
  listUsers->setObjectName("BitBtn3");
  listUsers->hide();
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addWidget(listUsers);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(add, &QPushButton::clicked, this, [this] {
    manager_.BitBtn2Click();
    Refresh();
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    const int row = list_->currentRow();
    // With no row selected, currentRow is -1. That is passed as an empty optional rather than cast
    // to a huge size_t.
    manager_.BitBtn1Click(row < 0 ? std::nullopt
                                  : std::optional<std::size_t>(static_cast<std::size_t>(row)));
    Refresh();
  });
  connect(listUsers, &QPushButton::clicked, this, [this] {
    manager_.BitBtn3Click();
    Refresh();
  });
  Refresh();
}

// Rebuilds the list from nothing after every command, so any earlier selection is lost. Items are
// made checkable and start unchecked.
void TMgruser::Refresh() {
  list_->clear();
  for (const std::string& name : manager_.Names()) {
    auto* item = new QListWidgetItem(Text(name), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
}

}  // namespace shell
