// Helpers of the database tests: reading rows back, and small message
// definitions and crosswalks written by the tests themselves.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/odbc/connection.h"

namespace database_test {

using Rows = std::vector<std::vector<std::string>>;

// Every row of a query as text, NULL shown as "<null>".
inline Rows Select(odbc::Connection& connection, const std::string& sql) {
  Rows rows;
  const std::optional<odbc::ResultSet> result = connection.Execute(sql);
  if (!result) return rows;
  for (const odbc::Row& row : result->rows) {
    std::vector<std::string> texts;
    for (const odbc::Value& value : row) texts.push_back(value.value_or("<null>"));
    rows.push_back(std::move(texts));
  }
  return rows;
}

// The tables that recorded translations go to, as a database would have
// them (the same text for SQLite and PostgreSQL).
inline const char* const kHeaderTable =
    "CREATE TABLE EDI_Trans_Header (BusinessPartner TEXT, TransactionID TEXT, ST TEXT, "
    "MessageID TEXT)";
inline const char* const kDetailsTable =
    "CREATE TABLE EDI_Trans_Details (BusinessPartner TEXT, TransactionID TEXT, ST TEXT, "
    "LineNumber INTEGER, ElementPosition INTEGER, LoopID TEXT, SegmentID TEXT, ElementID TEXT, "
    "ElementValue TEXT)";

// A message definition: segments with their separator and element ids, all
// optional.
struct SegmentEntry {
  std::string id;
  std::string separator;
  std::vector<std::string> elements;
};

inline std::string Definition(const std::string& formatWord,
                              const std::vector<SegmentEntry>& segments) {
  std::string text = "FORMAT+TEST\r\n";
  for (const char* tag : {"FORMAT1+", "FORMAT2+", "FORMAT3+", "FORMAT4+", "FORMAT5+"})
    text += std::string(tag) + "\r\n";
  text += "FORMAT6+" + formatWord + "\r\n";
  int position = 0;
  for (const SegmentEntry& segment : segments) {
    for (const std::string& cell :
         {std::to_string(++position), segment.id, segment.separator, std::string("O"), segment.id,
          std::string("99999"), std::to_string(segment.elements.size()), std::string(),
          std::string(), std::string(), std::string()})
      text += "RECDIC+" + cell + "\r\n";
  }
  for (const SegmentEntry& segment : segments) {
    int element = 0;
    for (const std::string& id : segment.elements) {
      for (const std::string& cell :
           {segment.id, std::to_string(++element), id, std::string("0"), segment.separator,
            std::string("O"), id, std::string("A0..99"), std::string(), std::string(),
            std::string()})
        text += "RECDATA+" + cell + "\r\n";
    }
  }
  return text;
}

// The source definition of rows read back from EDI_Trans_Details: START,
// one SQL record per row (its columns as elements), END.
inline std::string RecordedRowsDefinition(const std::string& separator) {
  return Definition(
      "SQL", {{"START", separator, {}},
              {"SQL",
               separator,
               {"BusinessPartner", "TransactionID", "ST", "LineNumber", "ElementPosition", "LoopID",
                "SegmentID", "ElementID", "ElementValue"}},
              {"END", separator, {}}});
}

// NOEDIT crosswalk rows, 8 cells each.
inline std::string Crosswalk(const std::vector<std::vector<std::string>>& rows) {
  std::string text = "FILTER+NOEDIT\r\n";
  for (const auto& row : rows) {
    for (const std::string& cell : row) text += "MAP+" + cell + "\r\n";
  }
  return text;
}

}  // namespace database_test
