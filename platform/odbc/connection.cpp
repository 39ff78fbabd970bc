/*
 * Wraps the ODBC driver manager. A connection owns a DBC handle on a process-wide environment.
 * Each statement gets a StatementState holding its STMT handle and the text buffers and length
 * indicators its parameters are bound to. Run, RunCatalog and Call all go through Prepare, bind
 * values as SQL_C_CHAR text, execute, and hand the state to a Query. FindResultSet moves the Query
 * to the first result with columns, and Next then reads rows column by column in chunks. The
 * connection keeps weak references to its statements, so Close can free their handles while Query
 * objects still hold the state.
 */
#include "platform/odbc/connection.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <mutex>

#include "platform/odbc/connection_string.h"

namespace odbc {
namespace {

// Texts are read in chunks of this size; longer values take several calls.
constexpr SQLLEN kChunk = 4096;
// Longer text parameters are declared as long text.
constexpr size_t kLongText = 8000;

// The driver manager's environment, shared by all open connections and
// released with the last of them.
struct Environment {
  SQLHENV handle = SQL_NULL_HENV;
  ~Environment() {
    if (handle != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, handle);
  }
};

// Hands out the one live environment, or allocates a new one once every connection holding the
// previous one has let it go; the weak_ptr does not keep it alive, and the mutex keeps two threads
// from allocating two. It is stored in shared only after the ODBC 3 attribute is set, so a failure
// there drops the new object, whose destructor frees its handle, and the next call tries again.
std::shared_ptr<Environment> SharedEnvironment() {
  static std::mutex mutex;
  static std::weak_ptr<Environment> shared;
  std::lock_guard<std::mutex> lock(mutex);
  if (std::shared_ptr<Environment> existing = shared.lock()) return existing;
  auto environment = std::make_shared<Environment>();
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment->handle))) {
    // Cleared so the destructor frees nothing when allocation failed.
    environment->handle = SQL_NULL_HENV;
    throw DbError("Cannot start the ODBC driver manager");
  }
  if (!SQL_SUCCEEDED(SQLSetEnvAttr(environment->handle, SQL_ATTR_ODBC_VERSION,
                                   reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
    throw DbError("The ODBC driver manager does not support ODBC 3");
  }
  shared = environment;
  return environment;
}

// Collects the handle's diagnostic records, numbered from 1, until SQLGetDiagRec stops succeeding
// (SQL_NO_DATA after the last). A null handle gives an empty list.
std::vector<Diagnostic> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle,
                                        const std::vector<std::string>& passwords) {
  std::vector<Diagnostic> diagnostics;
  if (handle == SQL_NULL_HANDLE) return diagnostics;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::vector<SQLCHAR> text(1024);
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &native, text.data(),
                                 static_cast<SQLSMALLINT>(text.size()), &length);
    // A message longer than the buffer comes back truncated with SQL_SUCCESS_WITH_INFO and its
    // full length in length; the buffer grows to length + 1 for the terminator and the record is
    // read again. A 1500-byte message gives a 1501-byte buffer.
    if (rc == SQL_SUCCESS_WITH_INFO && static_cast<size_t>(length) >= text.size()) {
      text.resize(static_cast<size_t>(length) + 1);
      rc = SQLGetDiagRec(handleType, handle, record, state, &native, text.data(),
                         static_cast<SQLSMALLINT>(text.size()), &length);
    }
    if (!SQL_SUCCEEDED(rc)) break;
    // Clamped so a length still beyond the buffer never reads past it; size - 1 leaves out the
    // terminator.
    const size_t kept = std::min(static_cast<size_t>(length), text.size() - 1);
    Diagnostic diagnostic;
    // state holds five characters and a terminator, zeroed beforehand so it stays a valid string
    // even if the driver wrote nothing.
    diagnostic.sqlState = reinterpret_cast<const char*>(state);
    diagnostic.nativeError = native;
    // The text passes through MaskSecrets with the connection's passwords before it is stored, so
    // both the message and the kept diagnostics go through it.
    diagnostic.text =
        MaskSecrets(std::string(reinterpret_cast<const char*>(text.data()), kept), passwords);
    diagnostics.push_back(std::move(diagnostic));
  }
  return diagnostics;
}

// The diagnostics on one line: error files and logs take a message a line.
std::string DiagnosticText(const std::vector<Diagnostic>& diagnostics) {
  // Line breaks become spaces, trailing spaces are trimmed, and records left empty are skipped;
  // records "Login failed\r\n" and "" give "Login failed".
  std::string message;
  for (const Diagnostic& diagnostic : diagnostics) {
    std::string text = diagnostic.text;
    for (char& c : text) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) continue;
    if (!message.empty()) message += "; ";
    message += text;
  }
  // A failure with no usable record still yields a non-empty message.
  return message.empty() ? "the ODBC call failed without a diagnostic" : message;
}

// Diagnostics are read before throwing because they belong to the handle, and the next call on it
// replaces them.
[[noreturn]] void ThrowDiagnostics(const std::string& context, SQLSMALLINT handleType,
                                   SQLHANDLE handle, const std::vector<std::string>& passwords) {
  std::vector<Diagnostic> diagnostics = ReadDiagnostics(handleType, handle, passwords);
  const std::string text = DiagnosticText(diagnostics);
  throw DbError(context.empty() ? text : context + ": " + text, std::move(diagnostics));
}

// Text longer than kLongText bytes (9000, say) is declared SQL_LONGVARCHAR, and 8000 or fewer
// SQL_VARCHAR; length matters only for Text.
SQLSMALLINT SqlType(ParameterType type, size_t length) {
  switch (type) {
    case ParameterType::Text:
      return length > kLongText ? SQL_LONGVARCHAR : SQL_VARCHAR;
    case ParameterType::Integer:
      return SQL_INTEGER;
    case ParameterType::BigInt:
      return SQL_BIGINT;
    case ParameterType::Double:
      return SQL_DOUBLE;
    case ParameterType::Decimal:
      return SQL_DECIMAL;
    case ParameterType::Boolean:
      return SQL_BIT;
    case ParameterType::Date:
      return SQL_TYPE_DATE;
    case ParameterType::Time:
      return SQL_TYPE_TIME;
    case ParameterType::Timestamp:
      return SQL_TYPE_TIMESTAMP;
  }
  // Reached only for a value outside the enumerators.
  return SQL_VARCHAR;
}

// Counts the digits right after the first '.', stopping at the first non-digit: "12.500" gives 3,
// "10:20:30.25" gives 2, and "12" or "12." give 0.
size_t FractionDigits(const std::string& value) {
  const size_t point = value.find('.');
  if (point == std::string::npos) return 0;
  size_t digits = 0;
  for (size_t i = point + 1; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) ++digits;
  return digits;
}

// Column size and decimal digits of a parameter. room is the text length
// the parameter must hold (its value, or its output room).
void DescribeParameter(ParameterType type, const Value& value, size_t room, bool output,
                       SQLULEN& columnSize, SQLSMALLINT& decimalDigits) {
  // A NULL value is described as empty text.
  const std::string text = value.value_or("");
  decimalDigits = 0;
  switch (type) {
    case ParameterType::Text:
      // Never zero: an empty value or an output room of 0 is declared as size 1.
      columnSize = std::max<size_t>(room, 1);
      return;
    case ParameterType::Integer:
      // Numeric sizes are the type's largest digit count: 10 for a 32-bit integer, 19 for a 64-bit
      // one, and 15 significant digits for a double.
      columnSize = 10;
      return;
    case ParameterType::BigInt:
      columnSize = 19;
      return;
    case ParameterType::Double:
      columnSize = 15;
      return;
    case ParameterType::Decimal: {
      // An output decimal's size is unknown before the call, so it is declared with precision 38
      // and scale 10.
      if (output) {
        columnSize = 38;
        decimalDigits = 10;
        return;
      }
      // For input, precision counts every digit in the text and scale the digits after the point:
      // "-123.45" gives column size 5 with 2 decimal digits.
      size_t digits = 0;
      for (char c : text) digits += (c >= '0' && c <= '9') ? 1 : 0;
      columnSize = std::max<size_t>(digits, 1);
      decimalDigits = static_cast<SQLSMALLINT>(FractionDigits(text));
      return;
    }
    case ParameterType::Boolean:
      columnSize = 1;
      return;
    // A date is "YYYY-MM-DD" (10 characters) and a time "HH:MM:SS" (8).
    case ParameterType::Date:
      columnSize = 10;
      return;
    case ParameterType::Time:
      columnSize = 8;
      return;
    case ParameterType::Timestamp: {
      // A timestamp is 19 characters, plus a point and its fraction when it has one. An input with
      // two fraction digits gives 19 + 3 = 22 and 2 decimal digits; an output assumes six, giving
      // 26 and 6.
      const size_t fraction = output ? 6 : FractionDigits(text);
      columnSize = 19 + (fraction > 0 ? fraction + 1 : 0);
      decimalDigits = static_cast<SQLSMALLINT>(fraction);
      return;
    }
  }
}

// Points into the string's own buffer, so the string must outlive the driver call that uses it.
SQLCHAR* SqlText(std::string& text) { return reinterpret_cast<SQLCHAR*>(text.data()); }

}  // namespace

// One statement handle and the buffers its parameters are bound to; the
// buffers must stay put until every result has been read.
struct StatementState {
  SQLHSTMT handle = SQL_NULL_HSTMT;
  std::vector<std::string> passwords;  // masked in its messages
  // Bound by address through SQLBindParameter, so every string is in place before the first bind
  // and keeps its size until the statement is done; output values are written into them.
  std::vector<std::string> buffers;
  // One length or SQL_NULL_DATA per parameter, also bound by address; the driver writes output
  // lengths here.
  std::vector<SQLLEN> indicators;

  StatementState() = default;
  StatementState(const StatementState&) = delete;
  StatementState& operator=(const StatementState&) = delete;
  ~StatementState() { Free(); }

  // Leaves the handle null, so Connection::Close, Query::Close and the destructor can each call it
  // without freeing twice; afterwards Checked throws.
  void Free() noexcept {
    if (handle != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, handle);
    handle = SQL_NULL_HSTMT;
  }
  // Called before each use of the handle, so a query whose connection was closed raises DbError
  // instead of calling the driver on a freed handle.
  SQLHSTMT Checked() const {
    if (handle == SQL_NULL_HSTMT) throw DbError("The query's connection has been closed");
    return handle;
  }
  // Any non-success return throws; SQL_SUCCESS_WITH_INFO counts as success.
  void Check(SQLRETURN rc, const std::string& context = {}) const {
    if (!SQL_SUCCEEDED(rc)) ThrowDiagnostics(context, SQL_HANDLE_STMT, handle, passwords);
  }
};

// connected is true only between a successful SQLDriverConnect and Close; environment is held
// while the connection is in use, and dropped by Close.
struct Connection::Handles {
  std::shared_ptr<Environment> environment;
  SQLHDBC connection = SQL_NULL_HDBC;
  bool connected = false;
  // Weak, so each statement lives as long as its Query; Close frees the handles of those still
  // alive.
  std::vector<std::weak_ptr<StatementState>> statements;
};

// ---------------------------------------------------------------- Query

Query::Query(std::shared_ptr<StatementState> state) : state_(std::move(state)) {}
Query::Query(Query&&) noexcept = default;
Query& Query::operator=(Query&&) noexcept = default;
Query::~Query() = default;

// Skips results without columns (an INSERT before a SELECT in a batch, say) with SQLMoreResults,
// recording column names for the first one that has them. When the results run out, the query has
// no result set and is at its end.
void Query::FindResultSet() {
  SQLHSTMT handle = state_->Checked();
  while (true) {
    SQLSMALLINT columnCount = 0;
    state_->Check(SQLNumResultCols(handle, &columnCount));
    if (columnCount > 0) {
      columns_.clear();
      for (SQLUSMALLINT column = 1; column <= static_cast<SQLUSMALLINT>(columnCount); ++column) {
        std::vector<SQLCHAR> name(256);
        SQLSMALLINT length = 0;
        SQLSMALLINT dataType = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        state_->Check(SQLDescribeCol(handle, column, name.data(),
                                     static_cast<SQLSMALLINT>(name.size()), &length, &dataType,
                                     &size, &digits, &nullable));
        // A longer name is reported truncated with its full length, so it is read again into a
        // buffer of length + 1 bytes.
        if (static_cast<size_t>(length) >= name.size()) {
          name.resize(static_cast<size_t>(length) + 1);
          state_->Check(SQLDescribeCol(handle, column, name.data(),
                                       static_cast<SQLSMALLINT>(name.size()), &length, &dataType,
                                       &size, &digits, &nullable));
        }
        columns_.emplace_back(reinterpret_cast<const char*>(name.data()),
                              std::min(static_cast<size_t>(length), name.size() - 1));
      }
      hasResultSet_ = true;
      atEnd_ = false;
      return;
    }
    SQLLEN count = -1;
    // Only the first count the driver knows is kept: a reported -1 leaves rowCount_ negative, so a
    // later result can still set it.
    if (SQL_SUCCEEDED(SQLRowCount(handle, &count)) && rowCount_ < 0) rowCount_ = count;
    const SQLRETURN rc = SQLMoreResults(handle);
    // SQL_NO_DATA means no result had columns.
    if (rc == SQL_NO_DATA) break;
    state_->Check(rc);
  }
  hasResultSet_ = false;
  atEnd_ = true;
}

// Fills row with one Value per column; NULL becomes an empty optional, apart from empty text.
bool Query::Next(Row& row) {
  row.clear();
  if (!hasResultSet_ || atEnd_) return false;
  SQLHSTMT handle = state_->Checked();
  SQLRETURN rc = SQLFetch(handle);
  // After the last row the remaining results are consumed; an error in any of them still raises
  // DbError.
  if (rc == SQL_NO_DATA) {
    atEnd_ = true;
    // Output parameters are filled only once every result has been read.
    while ((rc = SQLMoreResults(handle)) != SQL_NO_DATA) state_->Check(rc);
    return false;
  }
  state_->Check(rc);
  for (SQLUSMALLINT column = 1; column <= columns_.size(); ++column) {
    std::string text;
    bool isNull = false;
    // Each call fills at most kChunk - 1 text bytes plus a terminator.
    char chunk[kChunk];
    while (true) {
      SQLLEN indicator = 0;
      rc = SQLGetData(handle, column, SQL_C_CHAR, chunk, kChunk, &indicator);
      // SQL_NO_DATA comes once a column has been read completely.
      if (rc == SQL_NO_DATA) break;
      state_->Check(rc);
      if (indicator == SQL_NULL_DATA) {
        isNull = true;
        break;
      }
      // The chunk is full when the remaining length is unknown or does not fit. A 10000-byte value
      // gives indicators 10000, 5905 and 1810, appending 4095, 4095 and 1810 bytes.
      const bool full = indicator == SQL_NO_TOTAL || indicator >= kChunk;
      text.append(chunk, full ? kChunk - 1 : static_cast<size_t>(indicator));
      // SQL_SUCCESS, or a piece that fit, means the column is done.
      if (rc == SQL_SUCCESS || !full) break;
    }
    row.push_back(isNull ? Value() : Value(std::move(text)));
  }
  return true;
}

// Starts from the current row, so rows already taken with Next are left out.
ResultSet Query::ReadAll() {
  ResultSet result;
  result.columns = columns_;
  Row row;
  while (Next(row)) result.rows.push_back(std::move(row));
  return result;
}

// Frees the handle now rather than when the last owner lets go, so any later read raises DbError.
void Query::Close() noexcept {
  if (state_) state_->Free();
  hasResultSet_ = false;
  atEnd_ = true;
}

// ----------------------------------------------------------- Connection

Connection::Connection(std::string connectionString, ConnectionOptions options)
    : connectionString_(std::move(connectionString)),
      options_(options),
      passwords_(ConnectionPasswords(connectionString_)),
      handles_(std::make_unique<Handles>()) {}

// Closing rolls back an unfinished transaction and frees every statement a Query still holds.
Connection::~Connection() { Close(); }

bool Connection::IsOpen() const { return handles_->connected; }

// Routes member errors through ThrowDiagnostics with this connection's passwords.
void Connection::Fail(const std::string& context, int16_t handleType, void* handle) const {
  ThrowDiagnostics(context, handleType, handle, passwords_);
}

// Does nothing once connected. Otherwise it converts the connection string, takes the shared
// environment, reuses or allocates the connection handle and connects without prompting; the error
// context names the string through MaskConnectionString.
void Connection::Open() {
  if (handles_->connected) return;
  std::string odbcString = ToOdbcConnectionString(connectionString_);
  const std::string context = "Cannot connect with " + MaskConnectionString(connectionString_);
  // SQLDriverConnect takes the length as SQLSMALLINT, whose largest value is 32767.
  if (odbcString.size() > 32767) throw DbError(context + ": the connection string is too long");
  if (!handles_->environment) handles_->environment = SharedEnvironment();
  if (handles_->connection == SQL_NULL_HDBC &&
      !SQL_SUCCEEDED(
          SQLAllocHandle(SQL_HANDLE_DBC, handles_->environment->handle, &handles_->connection))) {
    // Cleared so a later Open allocates again. Diagnostics come from the environment, the only
    // handle there is.
    handles_->connection = SQL_NULL_HDBC;
    Fail(context, SQL_HANDLE_ENV, handles_->environment->handle);
  }
  // A driver that cannot honour the time-out keeps its own; not a reason to
  // refuse the connection.
  SQLSetConnectAttr(
      handles_->connection, SQL_ATTR_LOGIN_TIMEOUT,
      reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(options_.loginTimeoutSeconds)), 0);
  SQLSMALLINT outLength = 0;
  const SQLRETURN rc = SQLDriverConnect(handles_->connection, nullptr, SqlText(odbcString),
                                        static_cast<SQLSMALLINT>(odbcString.size()), nullptr, 0,
                                        &outLength, SQL_DRIVER_NOPROMPT);
  // Diagnostics are read before the handle is freed, since freeing discards them; the next Open
  // then allocates a fresh handle.
  if (!SQL_SUCCEEDED(rc)) {
    std::vector<Diagnostic> diagnostics =
        ReadDiagnostics(SQL_HANDLE_DBC, handles_->connection, passwords_);
    SQLFreeHandle(SQL_HANDLE_DBC, handles_->connection);
    handles_->connection = SQL_NULL_HDBC;
    const std::string text = DiagnosticText(diagnostics);
    throw DbError(context + ": " + text, std::move(diagnostics));
  }
  handles_->connected = true;
}

// Frees the statement handles first, then rolls back, disconnects and frees the connection handle.
// Dropping the environment reference lets the last connection release it. A second call finds
// nothing left to free.
void Connection::Close() noexcept {
  for (const std::weak_ptr<StatementState>& weak : handles_->statements) {
    if (std::shared_ptr<StatementState> statement = weak.lock()) statement->Free();
  }
  handles_->statements.clear();
  if (handles_->connection != SQL_NULL_HDBC) {
    if (handles_->connected) {
      // A driver refuses to disconnect inside a transaction; what it holds
      // was never committed.
      SQLEndTran(SQL_HANDLE_DBC, handles_->connection, SQL_ROLLBACK);
      SQLDisconnect(handles_->connection);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, handles_->connection);
    handles_->connection = SQL_NULL_HDBC;
  }
  handles_->connected = false;
  handles_->environment.reset();
}

bool Connection::IsAlive() const {
  if (!handles_->connected) return false;
  SQLUINTEGER dead = SQL_CD_FALSE;
  if (!SQL_SUCCEEDED(
          SQLGetConnectAttr(handles_->connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))) {
    return true;  // the driver cannot tell; the next statement will
  }
  return dead != SQL_CD_TRUE;
}

// Turning autocommit off starts a transaction and turning it on ends one, hence the two messages.
void Connection::SetAutoCommit(bool on) {
  const SQLRETURN rc = SQLSetConnectAttr(handles_->connection, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(
                                             on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                                         SQL_IS_UINTEGER);
  if (!SQL_SUCCEEDED(rc)) {
    Fail(on ? "Cannot end a transaction" : "Cannot start a transaction", SQL_HANDLE_DBC,
         handles_->connection);
  }
}

// Opens first, so the attribute is set on the connection that later statements run on.
void Connection::BeginTransaction() {
  Open();
  SetAutoCommit(false);
}

// Autocommit returns only after a successful commit. On failure the diagnostics are read before
// Rollback, whose calls on the same handle would replace them, and Rollback restores autocommit
// itself.
void Connection::Commit() {
  if (!handles_->connected) throw DbError("Cannot commit: the connection is closed");
  if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, handles_->connection, SQL_COMMIT))) {
    std::vector<Diagnostic> diagnostics =
        ReadDiagnostics(SQL_HANDLE_DBC, handles_->connection, passwords_);
    Rollback();
    const std::string text = DiagnosticText(diagnostics);
    throw DbError("Cannot commit: " + text, std::move(diagnostics));
  }
  SetAutoCommit(true);
}

// Return codes are ignored so this stays noexcept for error paths; it also leaves transaction mode
// by turning autocommit back on.
void Connection::Rollback() noexcept {
  if (!handles_->connected) return;
  SQLEndTran(SQL_HANDLE_DBC, handles_->connection, SQL_ROLLBACK);
  SQLSetConnectAttr(handles_->connection, SQL_ATTR_AUTOCOMMIT,
                    reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(SQL_AUTOCOMMIT_ON)),
                    SQL_IS_UINTEGER);
}

// Each statement gets its own handle, the connection's passwords for its messages and the query
// time-out, and is recorded weakly so Close can free it. Expired entries are pruned on every call,
// so the list keeps only statements still alive.
std::shared_ptr<StatementState> Connection::Prepare() {
  Open();
  auto state = std::make_shared<StatementState>();
  state->passwords = passwords_;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, handles_->connection, &state->handle))) {
    state->handle = SQL_NULL_HSTMT;
    Fail("Cannot start a statement", SQL_HANDLE_DBC, handles_->connection);
  }
  // Not every driver has a statement time-out; those without run unlimited.
  SQLSetStmtAttr(state->handle, SQL_ATTR_QUERY_TIMEOUT,
                 reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(options_.queryTimeoutSeconds)),
                 0);
  std::erase_if(handles_->statements, [](const auto& weak) { return weak.expired(); });
  handles_->statements.push_back(state);
  return state;
}

Query Connection::Run(std::string_view sql, const std::vector<Value>& parameters) {
  return Run(sql, parameters, 0);
}

// Binds each value as character data declared as text, executes directly and moves the query to
// its first result set.
Query Connection::Run(std::string_view sql, const std::vector<Value>& parameters, int64_t maxRows) {
  std::shared_ptr<StatementState> state = Prepare();
  if (maxRows > 0) {
    // The return is ignored: a driver without the attribute returns every row.
    SQLSetStmtAttr(state->handle, SQL_ATTR_MAX_ROWS,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(maxRows)), 0);
  }
  // All buffers are filled before the first bind, since binding keeps their addresses.
  state->buffers.reserve(parameters.size());
  for (const Value& value : parameters) state->buffers.push_back(value.value_or(""));
  state->indicators.resize(parameters.size());
  for (size_t i = 0; i < parameters.size(); ++i) {
    std::string& buffer = state->buffers[i];
    // A value's indicator is its byte length; a NULL sends SQL_NULL_DATA with an empty buffer.
    state->indicators[i] = parameters[i] ? static_cast<SQLLEN>(buffer.size()) : SQL_NULL_DATA;
    // An empty value is declared with column size 1 rather than 0.
    state->Check(SQLBindParameter(state->handle, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                  SQL_C_CHAR, SqlType(ParameterType::Text, buffer.size()),
                                  std::max<size_t>(buffer.size(), 1), 0, buffer.data(),
                                  static_cast<SQLLEN>(buffer.size()), &state->indicators[i]),
                 "Cannot bind parameter " + std::to_string(i + 1));
  }
  std::string text(sql);
  const SQLRETURN rc =
      SQLExecDirect(state->handle, SqlText(text), static_cast<SQLINTEGER>(text.size()));
  // SQL_NO_DATA (an UPDATE or DELETE that matched no rows) is not an error.
  if (rc != SQL_NO_DATA) state->Check(rc);
  Query query(std::move(state));
  query.FindResultSet();
  return query;
}

// call gets the raw statement handle; SQL_NO_DATA is accepted as in Run, and other failures are
// reported under context.
Query Connection::RunCatalog(const std::function<int16_t(void* statement)>& call,
                             const std::string& context) {
  std::shared_ptr<StatementState> state = Prepare();
  const SQLRETURN rc = call(state->handle);
  if (rc != SQL_NO_DATA) state->Check(rc, context);
  Query query(std::move(state));
  query.FindResultSet();
  return query;
}

std::optional<ResultSet> Connection::Execute(std::string_view sql,
                                             const std::vector<Value>& parameters) {
  // ReadAll reads to the last row, which also consumes any later results.
  Query query = Run(sql, parameters);
  if (!query.HasResultSet()) return std::nullopt;
  return query.ReadAll();
}

int64_t Connection::ExecuteCommand(std::string_view sql, const std::vector<Value>& parameters) {
  Query query = Run(sql, parameters);
  // Rows are read and dropped to finish the statement; the count is the one FindResultSet saw
  // before any result with columns, or -1.
  if (query.HasResultSet()) query.ReadAll();
  return query.RowCount();
}

std::optional<ResultSet> Connection::CallProcedure(std::string_view name,
                                                   std::vector<ProcedureParameter>& parameters) {
  // Tries the ODBC call escape first; other errors propagate unchanged.
  try {
    return Call(name, parameters, false);
  } catch (const DbError& error) {
    // PostgreSQL's driver turns the call escape into a SELECT, which reaches
    // functions only; a procedure answers "wrong object type" and is
    // reached with the server's own CALL, which returns its outputs as a row.
    if (error.sqlState() != "42809") throw;
  }
  // parameters are untouched by the failed attempt, since outputs are written only after execution
  // succeeds.
  return Call(name, parameters, true);
}

std::optional<ResultSet> Connection::Call(std::string_view name,
                                          std::vector<ProcedureParameter>& parameters,
                                          bool nativeCall) {
  // Builds "{CALL name(?, ?)}" for the escape or "CALL name(?, ?)" natively, one marker per
  // parameter, with name inserted as given.
  std::string call = (nativeCall ? "CALL " : "{CALL ") + std::string(name) + "(";
  for (size_t i = 0; i < parameters.size(); ++i) call += i == 0 ? "?" : ", ?";
  call += nativeCall ? ")" : ")}";
  std::shared_ptr<StatementState> state = Prepare();

  // With the native CALL every argument is sent, an output one as NULL.
  const auto sends = [&](const ProcedureParameter& parameter) {
    return nativeCall || parameter.direction != ParameterDirection::Output;
  };
  // Under the escape, Input and InputOutput are sent and Output and InputOutput received; under
  // the native CALL nothing is bound for output, because the outputs return as a row.
  const auto receives = [&](const ProcedureParameter& parameter) {
    return !nativeCall && parameter.direction != ParameterDirection::Input;
  };
  state->buffers.reserve(parameters.size());
  state->indicators.resize(parameters.size());
  for (const ProcedureParameter& parameter : parameters) {
    // An Output value is never sent, not even under the native CALL.
    const bool sent = sends(parameter) && parameter.direction != ParameterDirection::Output;
    std::string buffer = sent ? parameter.value.value_or("") : std::string();
    // A receiving buffer holds the larger of its input value and outputSize, plus a byte for the
    // terminator: an InputOutput "abc" with outputSize 8000 gets 8001 bytes, starting with "abc".
    if (receives(parameter)) buffer.resize(std::max(buffer.size(), parameter.outputSize) + 1, '\0');
    state->buffers.push_back(std::move(buffer));
  }
  for (size_t i = 0; i < parameters.size(); ++i) {
    const ProcedureParameter& parameter = parameters[i];
    std::string& buffer = state->buffers[i];
    const bool hasValue = parameter.direction != ParameterDirection::Output && parameter.value;
    const size_t valueLength = hasValue ? parameter.value->size() : 0;
    // Sent parameters carry their value's length, or SQL_NULL_DATA for NULL and native Output
    // ones; an escape Output starts at 0 for the driver to overwrite.
    state->indicators[i] =
        sends(parameter) ? (hasValue ? static_cast<SQLLEN>(valueLength) : SQL_NULL_DATA) : 0;
    // room is the output capacity for receiving parameters and the value length otherwise; it sets
    // the declared type and size.
    const size_t room = receives(parameter) ? buffer.size() - 1 : valueLength;
    SQLULEN columnSize = 0;
    SQLSMALLINT decimalDigits = 0;
    DescribeParameter(parameter.type, hasValue ? parameter.value : Value(), room,
                      receives(parameter), columnSize, decimalDigits);
    // Receiving and sending gives INPUT_OUTPUT, receiving only OUTPUT, anything else INPUT.
    const SQLSMALLINT direction = !receives(parameter) ? SQL_PARAM_INPUT
                                  : sends(parameter)   ? SQL_PARAM_INPUT_OUTPUT
                                                       : SQL_PARAM_OUTPUT;
    // Receiving parameters offer the whole buffer, terminator byte included, and the rest offer
    // their value length.
    state->Check(
        SQLBindParameter(state->handle, static_cast<SQLUSMALLINT>(i + 1), direction, SQL_C_CHAR,
                         SqlType(parameter.type, room), columnSize, decimalDigits, buffer.data(),
                         static_cast<SQLLEN>(receives(parameter) ? buffer.size() : valueLength),
                         &state->indicators[i]),
        "Cannot bind parameter " +
            (parameter.name.empty() ? std::to_string(i + 1) : parameter.name));
  }
  const SQLRETURN rc =
      SQLExecDirect(state->handle, SqlText(call), static_cast<SQLINTEGER>(call.size()));
  if (rc != SQL_NO_DATA) state->Check(rc);
  Query query(state);
  query.FindResultSet();
  std::optional<ResultSet> result;
  // Reading the result set to its end consumes the remaining results, so the bound outputs below
  // are filled once it returns.
  if (query.HasResultSet()) result = query.ReadAll();

  // Each Output or InputOutput takes the next column of the first row, or NULL when there is no
  // row or too few columns: parameters (In, Out, InOut) take columns 0 and 1.
  if (nativeCall) {
    // The row holds the output and input-output values in argument order.
    size_t column = 0;
    for (ProcedureParameter& parameter : parameters) {
      if (parameter.direction == ParameterDirection::Input) continue;
      if (result && !result->rows.empty() && column < result->rows[0].size()) {
        parameter.value = result->rows[0][column];
      } else {
        parameter.value.reset();
      }
      ++column;
    }
    return result;
  }
  for (size_t i = 0; i < parameters.size(); ++i) {
    ProcedureParameter& parameter = parameters[i];
    if (!receives(parameter)) continue;
    const SQLLEN indicator = state->indicators[i];
    const std::string& buffer = state->buffers[i];
    if (indicator == SQL_NULL_DATA) {
      parameter.value.reset();
    } else {
      // A length the driver cannot give, or one beyond the buffer, is cut to buffer.size() - 1,
      // leaving out the terminator.
      const size_t length = indicator == SQL_NO_TOTAL || indicator < 0
                                ? buffer.size() - 1
                                : std::min(static_cast<size_t>(indicator), buffer.size() - 1);
      parameter.value = buffer.substr(0, length);
    }
  }
  return result;
}

// ------------------------------------------------------- named markers

std::string PositionalSql(std::string_view sql, std::vector<std::string>& names) {
  // Names are ASCII letters, digits and underscores, never starting with a digit.
  const auto isNameStart = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  const auto isNameChar = [&](char c) { return isNameStart(c) || (c >= '0' && c <= '9'); };
  names.clear();
  std::string out;
  const size_t n = sql.size();
  size_t i = 0;
  while (i < n) {
    const char c = sql[i];
    // A quoted run is copied whole to its closing quote, or to the end if unclosed, so 'a:b' keeps
    // its colon; a doubled quote just closes and reopens the run.
    if (c == '\'' || c == '"') {
      const size_t end = sql.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? n : end + 1;
      out.append(sql.substr(i, stop - i));
      i = stop;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      const size_t end = sql.find('\n', i);
      const size_t stop = end == std::string_view::npos ? n : end;
      out.append(sql.substr(i, stop - i));
      i = stop;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      const size_t stop = end == std::string_view::npos ? n : end + 2;
      out.append(sql.substr(i, stop - i));
      i = stop;
    } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      out.append("::");
      i += 2;
    } else if (c == ':' && i + 1 < n && isNameStart(sql[i + 1]) &&
               (i == 0 || !isNameChar(sql[i - 1]))) {
      // A marker needs a letter or underscore after the colon and no name character before it, so
      // "a:b" stays; ":id, :id" gives "?, ?" with names id, id.
      size_t end = i + 1;
      while (end < n && isNameChar(sql[end])) ++end;
      names.emplace_back(sql.substr(i + 1, end - i - 1));
      out += '?';
      i = end;
    } else {
      // Everything else is copied byte by byte.
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace odbc
