// Reading the run log "edilog.csv" of an error log directory: one line per
// job of 15 comma-separated fields, a field holding "," or a double quote
// written in double quotes with inner quotes doubled. The partner form's
// transaction log and the options window's purge read it here alike, and
// both hold its lock file while they read it, the lock the runner holds
// for each line it appends.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

inline constexpr std::string_view kRunLogName = "edilog.csv";
inline constexpr int kRunLogFieldCount = 15;

// The lock file beside a run log.
std::string RunLogLockPath(const std::string& runLogPath);

// The run log's lines: blank lines skipped, blanks and TABs at the start of
// a line dropped.
std::vector<std::string> RunLogLines(std::string_view text);

// The fields of one line, quoted ones whole without their quotes; a short
// line gives fewer fields.
std::vector<std::string> RunLogFields(std::string_view line);

// The job of a line: the number in the file name "error<job>.log" of its
// last field, whichever separator the path uses; nothing when the last
// field names no such file.
std::optional<std::string> RunLogJob(std::string_view line);

// The transaction log's seven columns of one line: start, scenario (its
// file name), source and target records, errors, acknowledgement
// reference and the error log's file name; missing fields are empty.
using TransactionLogRow = std::array<std::string, 7>;
TransactionLogRow TransactionLogRowOf(std::string_view line);

}  // namespace shell
