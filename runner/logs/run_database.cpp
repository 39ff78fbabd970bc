/*
 * Keeps the partner's counters and job logs in the run database named by DBSERV+. Each call
 * reaches it through OpenRunDatabase, which keeps one connection in state.runDatabase and reuses
 * it while the connection string stays the same. AdvanceJobCounter raises and reads the job
 * counter inside a transaction, creating the partner's row if it is missing.
 * StoreInterchangeCounter writes to the database, or to the partner file when there is no
 * database. The remaining functions insert Edi_Log, EDI_Keywords and EDI_Errors rows, splitting
 * the "|"-terminated keyword and error text first.
 */
#include "runner/logs/run_database.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "platform/base/paths.h"
#include "runner/loading/partner_counters.h"
#include "runner/loading/settings_loading.h"
#include "runner/logs/counter_marks.h"

namespace runner {

namespace {

// The increment is done by the database in a single statement, so two runners cannot both read the
// same old value and add one to it.
constexpr std::string_view kAdvanceJob =
    "UPDATE EDI_Counters SET TransactionCount = COALESCE(TransactionCount, 0) + 1 "
    "WHERE BusinessPartner = ?";
constexpr std::string_view kReadCounters =
    "SELECT TransactionCount, ISACount FROM EDI_Counters WHERE BusinessPartner = ?";
constexpr std::string_view kInsertCounters =
    "INSERT INTO EDI_Counters (BusinessPartner, TransactionCount, ISACount) VALUES (?, 0, 0)";
// The counter is bound as text, like every value here, and the statement casts it to an integer.
constexpr std::string_view kStoreInterchange =
    "UPDATE EDI_Counters SET ISACount = CAST(? AS INTEGER) WHERE BusinessPartner = ?";
constexpr std::string_view kInsertRunLog =
    "INSERT INTO Edi_Log (TransactionID, TransactionTime, Scenario, SourceLink, SourceFile, "
    "SourceMessage, Crosswalk, TargetMessage, TargetFile, TargetLink, BusinessPartner, "
    "SourceRecords, SourceErrors, TargetRecords, TargetErrors, ACKRefsource, ACKRefTarget) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// This must equal the 17 placeholders of kInsertRunLog, and InsertRunLogRow checks each row
// against it.
constexpr std::size_t kRunLogColumns = 17;
constexpr std::string_view kFindRunLog =
    "SELECT COUNT(*) FROM Edi_Log WHERE TransactionID = ? AND BusinessPartner = ?";
constexpr std::string_view kInsertKeyword =
    "INSERT INTO EDI_Keywords (BusinessPartner, TransactionID, ST, KeywordValue) "
    "VALUES (?, ?, ?, ?)";
constexpr std::string_view kInsertError =
    "INSERT INTO EDI_Errors (BusinessPartner, TransactionID, ST, RecordNumber, ErrorCode, "
    "LoopID, SegmentID, ElementID, ElementValue) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";

// An empty DBSERV+ means the partner has no run database, and the other functions fall back to the
// partner file or do nothing.
bool HasRunDatabase(const RunnerState& state) {
  return !state.partner.Value(Key::ServerConnection).empty();
}

// SQLSTATE class 23: a key that is already taken.
bool IsIntegrityViolation(const odbc::DbError& e) { return e.sqlState().starts_with("23"); }

// A NULL or empty column reads as "0", so HasRunLogRow can compare the count with "0", and a NULL
// ISACount becomes the counter "0".
std::string CounterText(const odbc::Value& value) {
  return value && !value->empty() ? *value : std::string("0");
}

// Runs body as one transaction: committed when it returns, rolled back when
// it raises.
template <typename Body>
void InTransaction(odbc::Connection& database, Body body) {
  // Commit is reached only when body returns. On any exception the rollback runs and the same
  // exception is rethrown to the caller.
  database.BeginTransaction();
  try {
    body();
  } catch (...) {
    database.Rollback();
    throw;
  }
  database.Commit();
}

// Items of text each ended by a "|"; text after the last "|" is no item.
std::vector<std::string> BarItems(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // Each item ends at a "|", and the loop stops when no "|" is left: "A||B|C" gives "A", "", "B",
  // and the trailing "C" is dropped.
  for (std::size_t bar = text.find('|'); bar != std::string_view::npos;
       bar = text.find('|', start)) {
    items.emplace_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  return items;
}

}  // namespace

odbc::Connection& OpenRunDatabase(RunnerState& state) {
  const std::string& connectionString = state.partner.Value(Key::ServerConnection);
  // When DBSERV+ changes, for example for another partner, the old connection is destroyed before
  // the new one is built.
  if (!state.runDatabase || state.runDatabase->ConnectionString() != connectionString) {
    state.runDatabase.reset();
    state.runDatabase = std::make_unique<odbc::Connection>(connectionString);
  }
  state.runDatabase->Open();
  return *state.runDatabase;
}

JobCounters AdvanceJobCounter(odbc::Connection& database, const std::string& partner) {
  // At most two passes run, and the second only after an integrity violation from the first.
  for (bool retried = false;; retried = true) {
    try {
      JobCounters counters;
      InTransaction(database, [&] {
        // For a new partner, the update changes no row, so one row is inserted with 0 and 0; the
        // second pass raises it to 1 and reads back job "1".
        for (bool inserted = false;; inserted = true) {
          // Only a row this transaction advanced may be read back: a row
          // another runner commits between the update and the read would
          // hand out its number a second time. (-1: the driver cannot tell.)
          const bool advanced = database.ExecuteCommand(kAdvanceJob, {partner}) != 0;
          // A count of -1 is treated as advanced, so the counters are still read back.
          const std::optional<odbc::ResultSet> read =
              advanced ? database.Execute(kReadCounters, {partner}) : std::nullopt;
          if (read && !read->rows.empty() && read->rows.front().size() >= 2) {
            counters.jobNumber = CounterText(read->rows.front()[0]);
            counters.interchangeCounter = CounterText(read->rows.front()[1]);
            return;
          }
          // If the row is still missing after its own insert, the transaction is abandoned instead
          // of looping forever.
          if (inserted) throw odbc::DbError("EDI_Counters holds no row for " + partner);
          database.ExecuteCommand(kInsertCounters, {partner});
        }
      });
      return counters;
    } catch (const odbc::DbError& e) {
      // Another runner inserted the partner's first row after this one found
      // none: the row is there now, and one more round advances it.
      if (retried || !IsIntegrityViolation(e)) throw;
    }
  }
}

void StoreInterchangeCounter(RunnerState& state, const std::string& counter) {
  if (HasRunDatabase(state)) {
    OpenRunDatabase(state).ExecuteCommand(kStoreInterchange, {counter, state.BusinessPartner});
    return;
  }
  // Covered by the marks first: the rewrite itself is flushed with the
  // job's other files.
  CoverInterchangeNumber(state, CounterValue(counter, state.partnerFile));
  // The new value goes into the partner settings only after CoverInterchangeNumber has covered the
  // number.
  state.partner.SetValue(Key::InterchangeCounter, counter);
  savetrans(state, Key::InterchangeCounter, base::Flush::Later);
  // The partner file's directory is added to state.unflushed so the deferred flush also covers
  // this rewrite.
  state.unflushed.insert(base::DirectoryPart(AtHome(state.HomeDir, state.partnerFile)));
}

void InsertRunLogRow(odbc::Connection& database, const std::vector<std::string>& values) {
  // A wrong count is rejected before anything reaches the database.
  if (values.size() != kRunLogColumns) {
    throw std::logic_error("An Edi_Log row has " + std::to_string(kRunLogColumns) + " values");
  }
  database.ExecuteCommand(kInsertRunLog, std::vector<odbc::Value>(values.begin(), values.end()));
}

bool HasRunLogRow(odbc::Connection& database, const std::string& jobNumber,
                  const std::string& partner) {
  const std::optional<odbc::ResultSet> read = database.Execute(kFindRunLog, {jobNumber, partner});
  // The COUNT(*) is "0" when the row is absent. A missing result set also counts as absent.
  return read && !read->rows.empty() && !read->rows.front().empty() &&
         CounterText(read->rows.front()[0]) != "0";
}

std::vector<std::string> KeywordItems(std::string_view keywordValues) {
  std::vector<std::string> items = BarItems(keywordValues);
  const auto firstEmpty = std::find_if(items.begin(), items.end(),
                                       [](const std::string& item) { return item.empty(); });
  // Everything from the first empty item onward is dropped: "A|B||C|" keeps A and B.
  items.erase(firstEmpty, items.end());
  return items;
}

std::vector<ErrorItems> ErrorRecordItems(std::string_view errorRecords) {
  const std::vector<std::string> items = BarItems(errorRecords);
  std::vector<ErrorItems> errors;
  // Errors take six items each. "1|E|L|S|X|V|2|F|" gives two errors, and the second is "2", "F"
  // followed by four empty items.
  for (std::size_t first = 0; first < items.size(); first += 6) {
    if (items[first].empty()) break;
    ErrorItems error;
    for (std::size_t i = 0; i < error.size() && first + i < items.size(); ++i) {
      error[i] = items[first + i];
    }
    errors.push_back(std::move(error));
  }
  return errors;
}

void savekeywords(RunnerState& state) {
  if (!HasRunDatabase(state)) return;
  const std::vector<std::string> items = KeywordItems(state.translation.keywordValues);
  if (items.empty()) return;
  odbc::Connection& database = OpenRunDatabase(state);
  InTransaction(database, [&] {
    // Every keyword goes in the same transaction, so one failing insert rolls back the keywords
    // this call already inserted.
    for (const std::string& item : items) {
      database.ExecuteCommand(kInsertKeyword, {state.BusinessPartner, state.job.jobNumber,
                                               state.translation.recordSide, item});
    }
  });
}

void saveerrors(RunnerState& state) {
  if (!HasRunDatabase(state)) return;
  const std::vector<ErrorItems> errors = ErrorRecordItems(state.translation.errorRecords);
  if (errors.empty()) return;
  odbc::Connection& database = OpenRunDatabase(state);
  InTransaction(database, [&] {
    for (const ErrorItems& error : errors) {
      // Three fixed values followed by the six error items fill the nine placeholders of
      // kInsertError.
      std::vector<odbc::Value> values = {state.BusinessPartner, state.job.jobNumber,
                                         state.translation.recordSide};
      values.insert(values.end(), error.begin(), error.end());
      database.ExecuteCommand(kInsertError, values);
    }
  });
}

}  // namespace runner
