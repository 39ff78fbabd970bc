/*
 * Answers the Prompt interface with Qt's standard message, input and file dialogs, each parented
 * to owner_ so it stands in front of that window. Text passes through the local 8-bit encoding in
 * both directions. Every input method returns nullopt when the user cancels; the file dialogs also
 * return nullopt for an empty result.
 */
#include "workbench/shell/views/qt_prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

namespace shell {

namespace {

QString Text(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt's file dialogs return an empty string on cancel, so an empty name always means no choice.
std::optional<std::string> Chosen(const QString& name) {
  if (name.isEmpty()) return std::nullopt;
  return name.toLocal8Bit().toStdString();
}

}  // namespace

// Titles sit at even indices and patterns at odd ones. For example, "Text (*.txt)|*.txt|All Files
// (*.*)|*.*" becomes "Text (*.txt);;All Files (*.*)". The patterns are dropped because Qt reads
// them from the parentheses in each title.
QString DialogFilterText(const std::string& filter) {
  const QStringList parts = Text(filter).split('|');
  QStringList titles;
  for (qsizetype i = 0; i < parts.size(); i += 2) titles << parts[i];
  return titles.join(";;");
}

Answer QtPrompt::Message(MessageKind kind, const std::string& text, Buttons buttons) {
  QMessageBox box(owner_);
  // Every box is titled with the application name, whatever its kind.
  box.setWindowTitle(QApplication::applicationName());
  box.setText(Text(text));
  switch (kind) {
    case MessageKind::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case MessageKind::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case MessageKind::Error:
      box.setIcon(QMessageBox::Critical);
      break;
    case MessageKind::Confirmation:
      box.setIcon(QMessageBox::Question);
      break;
  }
  switch (buttons) {
    case Buttons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case Buttons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case Buttons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case Buttons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
  }
  box.exec();
  // The clicked standard button decides the answer.
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    default:
      // Any other result, such as Cancel or a close without a mapped button, is Ok for an OK-only
      // box and Cancel for any other box.
      return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
  }
}

namespace {

std::optional<std::string> AskText(QWidget* owner, const std::string& caption,
                                   const std::string& label, const std::string& value,
                                   QLineEdit::EchoMode echo) {
  // ok is false only on cancel: accepting an empty text returns an empty string, unlike the file
  // dialogs.
  bool ok = false;
  const QString text =
      QInputDialog::getText(owner, Text(caption), Text(label), echo, Text(value), &ok);
  if (!ok) return std::nullopt;
  return text.toLocal8Bit().toStdString();
}

}  // namespace

std::optional<std::string> QtPrompt::Input(const std::string& caption, const std::string& label,
                                           const std::string& value) {
  return AskText(owner_, caption, label, value, QLineEdit::Normal);
}

std::optional<std::string> QtPrompt::SecretInput(const std::string& caption,
                                                 const std::string& label) {
  // The secret is typed hidden and always starts empty.
  return AskText(owner_, caption, label, "", QLineEdit::Password);
}

std::optional<std::string> QtPrompt::OpenFileName(const std::string& title,
                                                  const std::string& folder,
                                                  const std::string& filter) {
  return Chosen(
      QFileDialog::getOpenFileName(owner_, Text(title), Text(folder), DialogFilterText(filter)));
}

std::optional<std::string> QtPrompt::SaveFileName(const std::string& title,
                                                  const std::string& folder,
                                                  const std::string& filter) {
  return Chosen(
      QFileDialog::getSaveFileName(owner_, Text(title), Text(folder), DialogFilterText(filter)));
}

std::optional<std::string> QtPrompt::FolderName(const std::string& title,
                                                const std::string& folder) {
  return Chosen(QFileDialog::getExistingDirectory(owner_, Text(title), Text(folder)));
}

}  // namespace shell
