/*
 * Builds a connection-string dialog from the ODBC driver manager's data-source and driver lists.
 * Picking a data source or a driver writes a starter string into the text field, and the user can
 * edit it further. Test Connection opens a connection with the current text and shows the outcome,
 * with any passwords in an error message masked. Edit runs the dialog modally and returns the
 * edited string on OK, or no value on Cancel.
 */
#include "workbench/shell/views/odbc_dialog.h"

#include <sql.h>
#include <sqlext.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "platform/odbc/connection.h"
#include "platform/odbc/connection_string.h"

namespace shell {

namespace {

std::string Bytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

// Walks the driver manager's list of data sources or drivers.
template <typename Fetch>
QStringList Listed(Fetch fetch) {
  QStringList names;
  SQLHENV env = SQL_NULL_HENV;
  // Without an environment handle the list is returned empty.
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return names;
  // The ODBC version must be set on the environment before it can be used to list sources or
  // drivers.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  // The first call fetches from the start of the list, and every later call continues with the
  // next entry.
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  SQLCHAR name[256];
  SQLCHAR detail[512];
  SQLSMALLINT nameLength = 0, detailLength = 0;
  // The loop ends at the first failure, including the no-data result after the last entry. Longer
  // names are truncated to the buffer and still count as success.
  while (SQL_SUCCEEDED(fetch(env, direction, name, sizeof name, &nameLength, detail, sizeof detail,
                             &detailLength))) {
    // Only the name is kept; the detail text is read but not used.
    names << QString::fromLocal8Bit(reinterpret_cast<const char*>(name));
    direction = SQL_FETCH_NEXT;
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return names;
}

}  // namespace

QStringList OdbcDataSources() {
  return Listed([](SQLHENV env, SQLUSMALLINT direction, SQLCHAR* name, SQLSMALLINT nameSize,
                   SQLSMALLINT* nameLength, SQLCHAR* detail, SQLSMALLINT detailSize,
                   SQLSMALLINT* detailLength) {
    return SQLDataSources(env, direction, name, nameSize, nameLength, detail, detailSize,
                          detailLength);
  });
}

QStringList OdbcDrivers() {
  return Listed([](SQLHENV env, SQLUSMALLINT direction, SQLCHAR* name, SQLSMALLINT nameSize,
                   SQLSMALLINT* nameLength, SQLCHAR* detail, SQLSMALLINT detailSize,
                   SQLSMALLINT* detailLength) {
    return SQLDrivers(env, direction, name, nameSize, nameLength, detail, detailSize, detailLength);
  });
}

OdbcDialog::OdbcDialog(const QString& connectionString, QWidget* parent)
    : QDialog(parent),
      sources_(new QListWidget(this)),
      drivers_(new QComboBox(this)),
      text_(new QLineEdit(connectionString, this)),
      result_(new QLabel(this)) {
  setObjectName("OdbcDialog");
  setWindowTitle("ADO Connection Wizard");
  sources_->setObjectName("DataSources");
  drivers_->setObjectName("Drivers");
  text_->setObjectName("ConnectionText");
  result_->setObjectName("TestResult");
  result_->setWordWrap(true);
  sources_->addItems(OdbcDataSources());
  sources_->setMaximumHeight(110);
  // The empty first entry means no driver is preselected, and choosing it leaves the text
  // unchanged.
  drivers_->addItem(QString());
  drivers_->addItems(OdbcDrivers());

  auto* column = new QVBoxLayout(this);
  auto* fields = new QFormLayout;
  fields->addRow("Data Sources:", sources_);
  fields->addRow("Driver:", drivers_);
  fields->addRow("Connection String:", text_);
  column->addLayout(fields);
  auto* test = new QPushButton("Test Connection", this);
  test->setObjectName("TestButton");
  column->addWidget(test, 0, Qt::AlignLeft);
  result_->setMinimumHeight(48);
  result_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  column->addWidget(result_);
  column->addStretch(1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  column->addWidget(buttons);
  resize(560, 400);

  connect(sources_, &QListWidget::currentTextChanged, this,
          [this](const QString& source) { text_->setText("DSN=" + source + ";"); });
  connect(drivers_, &QComboBox::currentTextChanged, this, [this](const QString& driver) {
    // A driver X gives "Driver={X};", and this likewise replaces anything typed before.
    if (!driver.isEmpty()) text_->setText("Driver={" + driver + "};");
  });
  connect(test, &QPushButton::clicked, this, [this] { TestConnection(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool OdbcDialog::TestConnection() {
  const std::string text = Bytes(text_->text());
  try {
    // Any exception from building or opening the connection is caught below as a failed test.
    odbc::Connection connection(text);
    connection.Open();
    result_->setText("Test connection succeeded.");
    return true;
  } catch (const std::exception& e) {
    std::string message = e.what();
    // Passwords taken from the tested string are masked out of the driver's error text before it
    // is shown.
    try {
      message = odbc::MaskSecrets(message, odbc::ConnectionPasswords(text));
    } catch (const std::exception&) {
      // A string that does not parse: its parser's message shows no
      // password.
    }
    result_->setText(QString::fromLocal8Bit(message.c_str()));
    return false;
  }
}

std::optional<std::string> OdbcDialog::Edit(QWidget* parent, const std::string& connectionString) {
  // The string is converted between local 8-bit and Qt text in both directions.
  OdbcDialog dialog(QString::fromLocal8Bit(connectionString.c_str()), parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return Bytes(dialog.ConnectionString());
}

}  // namespace shell
