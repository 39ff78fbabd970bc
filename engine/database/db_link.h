// DB link files (".sql"): the connection string, the stored-procedure
// parameter rows and the SQL text that a formula step or a crosswalk
// post-action runs against a database, and the pieces a run takes them
// apart into (procedure call, INSERT of the target record).
//
// File lines, after blank lines are skipped and leading blanks and tabs
// dropped; the key is the first 8 characters:
//   "DATABASE+" connection string
//   "STORPROC+" 11 cells, each followed by "," (one parameter row)
//   "USERNAME", "PASSWORD", "CACHESIZ", "MAXRECOR", "CTIMEOUT", "SAVERS+Y",
//   "SAVERS+N"   data-link keys: accepted and ignored
//   anything else: one line of SQL text, in file order
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/odbc/connection.h"

namespace norq {

// Cells of a parameter row: "Paramater" (the parameter name), "Name",
// "Type", "Value", "Scale", "Precision", "Size", "Direction", "Nullable",
// "Signed", "Long".
constexpr size_t kDbLinkCells = 11;
enum DbLinkCell : size_t {
  kParamName = 0,
  kParamType = 2,
  kParamValue = 3,
  kParamDirection = 7,
};
using DbLinkParameterRow = std::array<std::string, kDbLinkCells>;

struct DbLink {
  std::string ConnectionString;
  std::vector<DbLinkParameterRow> parameterRows;  // in file order
  std::vector<std::string> sqlLines;
  // The data-link key lines the reader passes over, whole and in file
  // order: a run never uses them, but an editor writes them back.
  std::vector<std::string> dataLinkLines;
};

// Reads a DB link file. Raises EngineError naming the file when it cannot
// be read.
DbLink ReadDbLinkFile(const std::string& path);
// Writes the "DATABASE+" line, the data-link key lines, one "STORPROC+"
// line per parameter row and the SQL lines, each ended by CR LF. The file may hold a password, so it is
// readable by its owner only. Raises EngineError naming the file.
void WriteDbLinkFile(const std::string& path, const DbLink& link);
// The key the reader takes the line for ("DATABASE", "STORPROC" or a
// data-link key), or nothing when it is a line of SQL text.
std::optional<std::string> DbLinkKeyOf(const std::string& line);

// What the SQL text is, by its first line (ignoring case):
// "EXECUTE PROCEDURE " a stored-procedure call, "INSERT" an insert of the
// target record, "CREATE", "DELETE", "UPDATE" a statement run as written,
// anything else (also no line at all) a query.
enum class DbSqlKind { StoredProcedure, Insert, Statement, Query };
DbSqlKind SqlKindOf(const std::vector<std::string>& sqlLines);

// "EXECUTE PROCEDURE " + name + " (" + values separated by "," + ")": the
// name ends one character before the first "(", the values are the text
// after it without the line's last character, cut at every ",", blanks kept.
struct ProcedureCall {
  std::string name;
  std::vector<std::string> values;
};
ProcedureCall ParseProcedureCall(const std::string& line);

// The position of a Type cell's name ("ftString" is 1, "ftInteger" 3) in
// the list of the 38 field data types; nothing for a name not in the list.
std::optional<size_t> FieldDataType(const std::string& typeCell);

// The parameters of a procedure call: one per parameter row whose first cell
// is not empty, in row order, each taking the next value of the call (none
// left: empty). A value that begins with "KEEP" is replaced by keep(value).
// The Type cell declares the data type (an unknown name counts as Integer;
// an empty cell declares text); a non-empty value is sent only for
// "ftString" (as text) and "ftInteger" (as a whole number: raises
// EngineError when it is not one); every other parameter is sent as NULL.
// Every parameter is an input.
std::vector<odbc::ProcedureParameter> BuildProcedureParameters(
    const std::vector<DbLinkParameterRow>& rows, const std::vector<std::string>& values,
    const std::function<std::string(const std::string&)>& keep);

// The INSERT of a target record. The first SQL line is the statement head;
// up to three following lines beginning with "-" continue it (without the
// "-"); the line after them is the type line, one letter per field of the
// record: "A" text, "N" number (empty becomes "0"), "X" left out, any other
// letter the value as written. The record gets sepVal at its end unless it
// has it, and each sepVal closes one field. Each field that is not left out
// adds one parameter marker "?", followed by "," or, for the last field
// taken, by ");": the values are bound, never spliced into the text.
struct InsertStatement {
  std::string sql;
  std::vector<odbc::Value> values;
  std::string record;  // the record as it was cut, for messages
};
InsertStatement BuildInsertStatement(const std::vector<std::string>& sqlLines,
                                     const std::string& destRecord, const std::string& sepVal);

}  // namespace norq
