/*
 * Reads and writes DB link files and turns their lines into procedure calls, parameter lists and
 * INSERT statements. ReadDbLinkFile sorts each line by its first eight characters into the
 * connection string, STORPROC parameter rows, kept data-link lines or SQL lines. WriteDbLinkFile
 * writes those groups back in that order with CRLF endings. SqlKindOf picks the kind from the
 * first SQL line. ParseProcedureCall and BuildProcedureParameters pair the values of an "EXECUTE
 * PROCEDURE" line with the named parameter rows in order, and BuildInsertStatement adds one "?"
 * marker per field it keeps from the target record.
 */
#include "engine/database/db_link.h"

#include <string_view>

#include "engine/core/conversions.h"
#include "engine/core/engine_error.h"
#include "platform/base/errors.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/text/line_reader.h"

namespace norq {
namespace {

// Its length, 18, is also where ParseProcedureCall starts reading the procedure name.
constexpr std::string_view kProcedureWords = "EXECUTE PROCEDURE ";
// The text of a DATABASE+ or STORPROC+ line starts after its key and "+".
constexpr size_t kKeyedTextStart = 9;

// The names of the field data types, "ft" left out, in the order that gives
// each its number.
constexpr std::array<std::string_view, 38> kFieldTypeNames = {
    "Unknown",     "String",       "SmallInt",   "Integer",    "Word",     "Boolean",    "Float",
    "Currency",    "BCD",          "Date",       "Time",       "DateTime", "Bytes",      "VarBytes",
    "AutoInc",     "Blob",         "Memo",       "Graphic",    "FmtMemo",  "ParadoxOle", "dBaseOle",
    "TypedBinary", "Cursor",       "FixedChar",  "WideString", "LargeInt", "ADT",        "Array",
    "Reference",   "DataSet",      "OraBlob",    "OraClob",    "Variant",  "Interface",  "Dispatch",
    "Guid",        "SQLTimeStamp", "FMTBcdField"};

using base::StartsWith;
using base::StartsWithNoCase;

// Keys are compared exactly and case-sensitively as eight characters, so "SAVERS+Y" carries its
// "+" inside the key; lines with these keys are kept aside, not run as SQL.
bool IsIgnoredKey(std::string_view key) {
  for (std::string_view ignored :
       {"USERNAME", "PASSWORD", "CACHESIZ", "MAXRECOR", "CTIMEOUT", "SAVERS+Y", "SAVERS+N"}) {
    if (key == ignored) return true;
  }
  return false;
}

DbLinkParameterRow SplitParameterRow(std::string_view text) {
  DbLinkParameterRow row;
  // The added comma lets the last cell be cut like the others; cells past kDbLinkCells are
  // dropped, and cells not reached stay empty.
  std::string rest = std::string(text) + ",";
  size_t cell = 0;
  size_t start = 0;
  for (size_t comma = rest.find(','); comma != std::string::npos && cell < kDbLinkCells;
       comma = rest.find(',', start)) {
    row[cell++] = rest.substr(start, comma - start);
    start = comma + 1;
  }
  return row;
}

// An empty cell gives Text, while a cell that names no known "ft" type gives Integer; a known name
// maps through its table index, e.g. "ftLargeInt" gives 25 and so BigInt.
odbc::ParameterType ParameterTypeOf(const std::string& typeCell) {
  using odbc::ParameterType;
  if (typeCell.empty()) return ParameterType::Text;
  const std::optional<size_t> type = FieldDataType(typeCell);
  if (!type) return ParameterType::Integer;
  switch (*type) {
    case 2:   // SmallInt
    case 3:   // Integer
    case 4:   // Word
    case 14:  // AutoInc
      return ParameterType::Integer;
    case 25:  // LargeInt
      return ParameterType::BigInt;
    case 5:
      return ParameterType::Boolean;
    case 6:  // Float
    case 7:  // Currency
      return ParameterType::Double;
    case 8:   // BCD
    case 37:  // FMTBcdField
      return ParameterType::Decimal;
    case 9:
      return ParameterType::Date;
    case 10:
      return ParameterType::Time;
    case 11:  // DateTime
    case 36:  // SQLTimeStamp
      return ParameterType::Timestamp;
    default:
      return ParameterType::Text;
  }
}

}  // namespace

DbLink ReadDbLinkFile(const std::string& path) {
  DbLink link;
  try {
    text::LineReader reader(base::NormalizePath(path));
    std::string line;
    while (reader.ReadLine(line)) {
      // Leading blanks and tabs are dropped before the key is read, and blank lines are skipped; a
      // line shorter than nine characters has no text.
      const size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos) continue;
      line.erase(0, start);
      const std::string_view key = std::string_view(line).substr(0, 8);
      const std::string_view text = line.size() > kKeyedTextStart
                                        ? std::string_view(line).substr(kKeyedTextStart)
                                        : std::string_view();
      if (key == "DATABASE") {
        link.ConnectionString = std::string(text);
      } else if (key == "STORPROC") {
        link.parameterRows.push_back(SplitParameterRow(text));
      } else if (IsIgnoredKey(key)) {
        link.dataLinkLines.push_back(line);
      } else {
        // Any line without a known key, including text that only looks like a key in another case,
        // becomes SQL text.
        link.sqlLines.push_back(line);
      }
    }
  } catch (const base::FileError& e) {
    // A file failure on reading becomes an EngineError that carries the path.
    throw EngineError("DB link file \"" + path + "\": " + e.what(), path);
  }
  return link;
}

void WriteDbLinkFile(const std::string& path, const DbLink& link) {
  // Each STORPROC cell is written with a trailing comma, which SplitParameterRow reads back as one
  // empty extra cell.
  std::string content = "DATABASE+" + link.ConnectionString + "\r\n";
  for (const std::string& line : link.dataLinkLines) content += line + "\r\n";
  for (const DbLinkParameterRow& row : link.parameterRows) {
    content += "STORPROC+";
    for (const std::string& cell : row) content += cell + ",";
    content += "\r\n";
  }
  for (const std::string& line : link.sqlLines) content += line + "\r\n";
  try {
    // The file is replaced as a whole, with owner-only read and write permissions.
    base::WriteFileAtomic(base::NormalizePath(path), content, 0600);
  } catch (const base::FileError& e) {
    throw EngineError("DB link file \"" + path + "\": " + e.what(), path);
  }
}

// Uses the same key test as ReadDbLinkFile but reports the key, and gives nullopt for blank lines
// and SQL lines.
std::optional<std::string> DbLinkKeyOf(const std::string& line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return std::nullopt;
  const std::string key = line.substr(start, 8);
  if (key == "DATABASE" || key == "STORPROC" || IsIgnoredKey(key)) return key;
  return std::nullopt;
}

DbSqlKind SqlKindOf(const std::vector<std::string>& sqlLines) {
  // No SQL lines count as a query; RunDbLinkSql then raises because the text is blank.
  if (sqlLines.empty()) return DbSqlKind::Query;
  const std::string& first = sqlLines.front();
  // Only the first line decides, case-insensitively, and the procedure words need their trailing
  // blank.
  if (StartsWithNoCase(first, kProcedureWords)) return DbSqlKind::StoredProcedure;
  if (StartsWithNoCase(first, "INSERT")) return DbSqlKind::Insert;
  for (std::string_view word : {"CREATE", "DELETE", "UPDATE"}) {
    if (StartsWithNoCase(first, word)) return DbSqlKind::Statement;
  }
  return DbSqlKind::Query;
}

// Example: "EXECUTE PROCEDURE P (1,KEEP2)" has "(" at 20, so the name is the one character from 18
// and the values are "1" and "KEEP2"; "P()" gives one empty value.
ProcedureCall ParseProcedureCall(const std::string& line) {
  ProcedureCall call;
  const size_t nameStart = kProcedureWords.size();
  const size_t open = line.find('(');
  if (open == std::string::npos) {
    // No argument list: the rest of the line names the procedure.
    if (line.size() > nameStart) call.name = line.substr(nameStart);
    return call;
  }
  // The one character before "(" (the blank of the written form) is not
  // part of the name.
  if (open > nameStart + 1) call.name = line.substr(nameStart, open - 1 - nameStart);
  std::string values = line.substr(open + 1);
  // The last character is dropped whatever it is.
  if (!values.empty()) values.pop_back();  // the closing ")"
  values += ',';
  size_t start = 0;
  for (size_t comma = values.find(','); comma != std::string::npos;
       comma = values.find(',', start)) {
    call.values.push_back(values.substr(start, comma - start));
    start = comma + 1;
  }
  return call;
}

// The "ft" prefix and the name are case-sensitive; "ftString" gives 1.
std::optional<size_t> FieldDataType(const std::string& typeCell) {
  if (!StartsWith(typeCell, "ft")) return std::nullopt;
  const std::string_view name = std::string_view(typeCell).substr(2);
  for (size_t i = 0; i < kFieldTypeNames.size(); ++i) {
    if (kFieldTypeNames[i] == name) return i;
  }
  return std::nullopt;
}

std::vector<odbc::ProcedureParameter> BuildProcedureParameters(
    const std::vector<DbLinkParameterRow>& rows, const std::vector<std::string>& values,
    const std::function<std::string(const std::string&)>& keep) {
  std::vector<odbc::ProcedureParameter> parameters;
  size_t next = 0;
  for (const DbLinkParameterRow& row : rows) {
    // A row without a name is skipped and takes no value, so values match the named rows in order;
    // missing values are empty.
    if (row[kParamName].empty()) continue;
    std::string value = next < values.size() ? values[next] : std::string();
    ++next;
    // A value starting with "KEEP" is replaced by what the callback returns for it.
    if (StartsWith(value, "KEEP")) value = keep(value);

    odbc::ProcedureParameter parameter;
    parameter.name = row[kParamName];
    const std::string& type = row[kParamType];
    parameter.type = ParameterTypeOf(type);
    parameter.direction = odbc::ParameterDirection::Input;
    // Only ftString and ftInteger rows get their value set; the ftInteger value passes through
    // StrToInt and IntToStr, so "007" becomes "7".
    if (!value.empty() && type == "ftString") parameter.value = value;
    if (!value.empty() && type == "ftInteger") parameter.value = IntToStr(StrToInt(value));
    parameters.push_back(std::move(parameter));
  }
  return parameters;
}

InsertStatement BuildInsertStatement(const std::vector<std::string>& sqlLines,
                                     const std::string& destRecord, const std::string& sepVal) {
  InsertStatement statement;
  size_t line = 0;
  // The first line opens the statement; up to three following lines that start with "-" continue
  // it, each without its dash, and the line after them holds one type letter per field.
  if (!sqlLines.empty()) statement.sql = sqlLines[line++];
  for (int taken = 0; taken < 3 && line < sqlLines.size() && StartsWith(sqlLines[line], "-");
       ++taken) {
    statement.sql += "\n" + sqlLines[line++].substr(1);
  }
  const std::string typeLine = line < sqlLines.size() ? sqlLines[line] : std::string();

  statement.record = destRecord;
  std::vector<std::string> fields;
  if (sepVal.empty()) {
    if (!destRecord.empty()) fields.push_back(destRecord);
  } else {
    // With no trailing separator added, the last field would not be found; the record with this
    // separator is what error lines show. Example: "a||c" with "|" becomes "a||c|", giving fields
    // "a", "" and "c".
    if (!base::EndsWith(statement.record, sepVal)) statement.record += sepVal;
    size_t start = 0;
    for (size_t end = statement.record.find(sepVal); end != std::string::npos;
         end = statement.record.find(sepVal, start)) {
      fields.push_back(statement.record.substr(start, end - start));
      start = end + sepVal.size();
    }
  }

  // A left-out last field would leave the statement open; the last field
  // taken closes it instead.
  for (size_t k = 0; k < fields.size(); ++k) {
    // Type letters: 'X' leaves the field out and 'N' turns an empty field into "0"; with types
    // "SNX" the values are "a" and "0".
    const char type = k < typeLine.size() ? typeLine[k] : '\0';
    if (type == 'X') continue;
    std::string value = fields[k];
    if (type == 'N' && value.empty()) value = "0";
    statement.values.emplace_back(std::move(value));
  }
  for (size_t i = 0; i < statement.values.size(); ++i) {
    // Two values append "\n?," and "\n?);".
    statement.sql += i + 1 == statement.values.size() ? "\n?);" : "\n?,";
  }
  return statement;
}

}  // namespace norq
