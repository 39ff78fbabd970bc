// The run database: the partner's "DBSERV+" connection string names it, and
// it keeps the partner's counters (`EDI_Counters`) and the logs of its jobs
// (`Edi_Log`, `EDI_Keywords`, `EDI_Errors`). runner/sql holds the table
// definitions for SQLite and PostgreSQL.
//
// Every value travels as a bound parameter and is stored as it is: a
// partner name, keyword or error value holding "'" or "/" is data, never
// part of a statement. Failures raise odbc::DbError, whose message names
// the cause and never shows a password.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/odbc/connection.h"
#include "runner/loading/runner_state.h"

namespace runner {

// The connection of "DBSERV+", opened when the state holds none for it.
odbc::Connection& OpenRunDatabase(RunnerState& state);

struct JobCounters {
  std::string jobNumber;
  std::string interchangeCounter;
};

// Advances the partner's job counter in one transaction: the row's
// TransactionCount raised by one (NULL counting as 0) and read back with
// ISACount (NULL or empty read as "0"). Only a partner without a row gets
// one, inserted with 0 and 0 and then advanced, so its first job is 1.
JobCounters AdvanceJobCounter(odbc::Connection& database, const std::string& partner);

// Stores the partner's interchange counter: ISACount of its row with
// "DBSERV+", otherwise ISACNT+ of the partner file (savetrans).
void StoreInterchangeCounter(RunnerState& state, const std::string& counter);

// One `Edi_Log` row, its 17 values in column order.
void InsertRunLogRow(odbc::Connection& database, const std::vector<std::string>& values);

// Whether the partner's job already has its `Edi_Log` row (a job finished
// after a kill must not get a second one).
bool HasRunLogRow(odbc::Connection& database, const std::string& jobNumber,
                  const std::string& partner);

// The keyword values of a translation: each item up to a "|", ending at the
// first empty one ("A|B||C|" gives A and B).
std::vector<std::string> KeywordItems(std::string_view keywordValues);

// The error records of a translation: six "|"-terminated items per error,
// record number, code, loop, segment, element and value, ending at the
// first error whose record number is empty; items an incomplete last
// error lacks are empty.
using ErrorItems = std::array<std::string, 6>;
std::vector<ErrorItems> ErrorRecordItems(std::string_view errorRecords);

// With "DBSERV+": one `EDI_Keywords` / `EDI_Errors` row per item of the
// state's keyword values / error records, with the partner, the job number
// and the record side, all in one transaction. Without it nothing happens.
void savekeywords(RunnerState& state);
void saveerrors(RunnerState& state);

}  // namespace runner
