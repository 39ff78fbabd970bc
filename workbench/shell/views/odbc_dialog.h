// "ADO Connection Wizard": a small dialog over the unixODBC driver manager
// that builds a connection string from a data source or a driver, or takes
// it as typed, and tries it before the user accepts it.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <optional>
#include <string>

namespace shell {

class OdbcDialog : public QDialog {
  Q_OBJECT
 public:
  OdbcDialog(const QString& connectionString, QWidget* parent = nullptr);

  QString ConnectionString() const { return text_->text(); }
  // Opens the connection and says whether it worked; the message never
  // shows a password.
  bool TestConnection();

  // The dialog for one edit's text; the new text when the user confirms.
  static std::optional<std::string> Edit(QWidget* parent, const std::string& connectionString);

 private:
  QListWidget* sources_;
  QComboBox* drivers_;
  QLineEdit* text_;
  QLabel* result_;
};

// The data sources ("name (driver)") and drivers the driver manager knows.
QStringList OdbcDataSources();
QStringList OdbcDrivers();

}  // namespace shell
