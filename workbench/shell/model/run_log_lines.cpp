/*
 * Splits the run log's text into trimmed non-blank lines and a line into comma-separated fields,
 * unquoting quoted ones. RunLogJob and TransactionLogRowOf both take their values from
 * RunLogFields, one giving the job number from the last field's file name and the other the seven
 * transaction-log columns.
 */
#include "workbench/shell/model/run_log_lines.h"

#include "platform/base/paths.h"
#include "platform/text/line_reader.h"

namespace shell {

std::string RunLogLockPath(const std::string& runLogPath) { return runLogPath + ".lock"; }

std::vector<std::string> RunLogLines(std::string_view text) {
  std::vector<std::string> lines;
  for (const std::string& line : text::SplitLines(text)) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos) lines.push_back(line.substr(first));
  }
  return lines;
}

std::vector<std::string> RunLogFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  for (;;) {
    std::string field;
    // A quoted field keeps doubled quotes as one and text after its closing quote: "a""b"x,c gives
    // the fields a"bx and c.
    if (i < line.size() && line[i] == '"') {
      ++i;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      // Anything between the closing quote and the next "," stays with it.
      const std::size_t comma = line.find(',', i);
      const std::size_t stop = comma == std::string_view::npos ? line.size() : comma;
      field.append(line.substr(i, stop - i));
      i = stop;
    } else {
      const std::size_t comma = line.find(',', i);
      const std::size_t stop = comma == std::string_view::npos ? line.size() : comma;
      field.assign(line.substr(i, stop - i));
      i = stop;
    }
    fields.push_back(std::move(field));
    // A trailing comma gives a last empty field and an empty line gives one empty field, so the
    // result is never empty.
    if (i >= line.size()) return fields;
    ++i;  // the ","
  }
}

std::optional<std::string> RunLogJob(std::string_view line) {
  const std::vector<std::string> fields = RunLogFields(line);
  // A last field ending in error42.log gives "42"; "error.log" gives nothing, since the name must
  // be longer than the prefix and suffix together.
  const std::string name = base::FileNamePart(fields.back());
  constexpr std::string_view kPrefix = "error", kSuffix = ".log";
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  return name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
}

TransactionLogRow TransactionLogRowOf(std::string_view line) {
  // Fields 1, 2 and 11 to 15, counting from 1.
  static constexpr std::array<std::size_t, 7> kFields = {0, 1, 10, 11, 12, 13, 14};
  const std::vector<std::string> fields = RunLogFields(line);
  TransactionLogRow row;
  for (std::size_t column = 0; column < kFields.size(); ++column) {
    // Columns whose field is beyond the line's count stay empty.
    if (kFields[column] < fields.size()) row[column] = fields[kFields[column]];
  }
  // The scenario and error log columns keep only their file names.
  row[1] = base::FileNamePart(row[1]);
  row[6] = base::FileNamePart(row[6]);
  return row;
}

}  // namespace shell
