// Database connections through the ODBC driver manager: queries and commands
// with bound parameters, stored-procedure calls, results read as text.
//
// Values travel as 8-bit text both ways; SQL NULL is std::nullopt and stays
// apart from the empty string. Every failure raises DbError carrying the
// driver's diagnostic text, with passwords masked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/odbc/db_error.h"

namespace odbc {

using Value = std::optional<std::string>;  // std::nullopt is SQL NULL
using Row = std::vector<Value>;

struct ResultSet {
  std::vector<std::string> columns;  // column names (labels) in order
  std::vector<Row> rows;
};

struct ConnectionOptions {
  int loginTimeoutSeconds = 600;
  int queryTimeoutSeconds = 600;  // every statement; 0 waits without end
};

// The SQL type a parameter is declared with. The value itself is always
// passed as text; the driver converts it ("42" for Integer,
// "2024-03-05" for Date, "2024-03-05 10:20:30" for Timestamp).
enum class ParameterType { Text, Integer, BigInt, Double, Decimal, Boolean, Date, Time, Timestamp };

enum class ParameterDirection { Input, Output, InputOutput };

struct ProcedureParameter {
  std::string name;  // only for messages
  ParameterType type = ParameterType::Text;
  ParameterDirection direction = ParameterDirection::Input;
  Value value;  // sent for Input and InputOutput; receives the output value
  // Room for an output value in bytes; longer values are cut to it.
  size_t outputSize = 8000;
};

class Connection;
struct StatementState;

// A statement that has run, read row by row. A query is positioned on its
// first result set (one with columns); a statement without any has none,
// which the driver reports through the number of result columns, never
// through a message. A query stays readable while its connection is open;
// closing the connection ends it (further reads raise DbError).
class Query {
 public:
  Query(Query&&) noexcept;
  Query& operator=(Query&&) noexcept;
  ~Query();

  bool HasResultSet() const { return hasResultSet_; }
  const std::vector<std::string>& Columns() const { return columns_; }
  // The next row into row; false after the last one (or without a result set).
  bool Next(Row& row);
  // Rows changed by a statement without result set; -1 when the driver
  // does not know.
  int64_t RowCount() const { return rowCount_; }
  // Reads the remaining rows of the current result set.
  ResultSet ReadAll();
  void Close() noexcept;

 private:
  friend class Connection;
  explicit Query(std::shared_ptr<StatementState> state);
  void FindResultSet();

  std::shared_ptr<StatementState> state_;
  bool hasResultSet_ = false;
  bool atEnd_ = true;
  std::vector<std::string> columns_;
  int64_t rowCount_ = -1;
};

class Connection {
 public:
  // connectionString is either form ToOdbcConnectionString takes; the
  // connection opens on first use or on Open().
  explicit Connection(std::string connectionString, ConnectionOptions options = {});
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  void Open();
  void Close() noexcept;
  bool IsOpen() const;
  // False when the driver reports the link to the server lost.
  bool IsAlive() const;
  const std::string& ConnectionString() const { return connectionString_; }

  // Runs sql with parameters bound in order to its "?" markers, as text.
  Query Run(std::string_view sql, const std::vector<Value>& parameters = {});
  // The same, returning at most maxRows rows (0: all of them) where the
  // driver can limit them; a driver that cannot returns them all.
  Query Run(std::string_view sql, const std::vector<Value>& parameters, int64_t maxRows);
  // Runs sql and reads its first result set; std::nullopt when it has none.
  std::optional<ResultSet> Execute(std::string_view sql, const std::vector<Value>& parameters = {});
  // Runs a statement that returns no rows; the number of rows changed, or
  // -1 when the driver does not know.
  int64_t ExecuteCommand(std::string_view sql, const std::vector<Value>& parameters = {});

  // Calls the stored procedure name (as written, schema prefix allowed)
  // with one "?" per parameter: {CALL name(?, ...)}. Output and
  // input-output parameters receive their values; the procedure's first
  // result set, when it returns one, is the result.
  std::optional<ResultSet> CallProcedure(std::string_view name,
                                         std::vector<ProcedureParameter>& parameters);

  // The statements run between BeginTransaction and Commit or Rollback form
  // one transaction: the connection leaves autocommit mode meanwhile and
  // returns to it at either end. A failed Commit rolls back before it
  // raises DbError. Closing the connection inside a transaction rolls it
  // back.
  // Runs a catalog function of the driver manager (SQLTables, SQLColumns
  // ...) on a statement of its own: call gets the statement handle and
  // returns what the function returned. Its rows are read like a query's.
  Query RunCatalog(const std::function<int16_t(void* statement)>& call, const std::string& context);

  void BeginTransaction();
  void Commit();
  void Rollback() noexcept;

 private:
  struct Handles;
  std::shared_ptr<StatementState> Prepare();
  void SetAutoCommit(bool on);
  std::optional<ResultSet> Call(std::string_view name, std::vector<ProcedureParameter>& parameters,
                                bool nativeCall);
  [[noreturn]] void Fail(const std::string& context, int16_t handleType, void* handle) const;

  std::string connectionString_;
  ConnectionOptions options_;
  std::vector<std::string> passwords_;
  std::unique_ptr<Handles> handles_;
};

// Rewrites ":name" parameter markers to "?" and lists the names in the
// order they appear (a name used twice appears twice), so that values named
// par1, par2 ... can be bound to SQL written with named markers. Text in
// quotes ('...', "..."), comments and "::" casts are left alone.
std::string PositionalSql(std::string_view sql, std::vector<std::string>& names);

}  // namespace odbc
