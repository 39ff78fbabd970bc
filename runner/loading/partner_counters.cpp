#include "runner/loading/partner_counters.h"

#include <exception>
#include <optional>

#include "platform/base/errors.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/text/line_reader.h"
#include "platform/text/tagged_line.h"
#include "runner/settings/partner_file.h"
#include "runner/settings/settings_io.h"

namespace runner {

std::string WithCounterLine(std::string_view text, Key counter, std::string_view value) {
  const std::string_view tag = EntryOf(counter).tag;
  // Where the value of the last line with the tag begins and ends, the
  // lines cut as the readers cut them.
  std::size_t valueStart = std::string_view::npos;
  std::size_t valueEnd = std::string_view::npos;
  for (const text::LineSpan& line : text::SettingsLineSpans(text)) {
    std::size_t first = line.start;
    while (first < line.end && base::IsBlankOrControl(text[first])) ++first;
    if (tagged::HasTag(text.substr(first, line.end - first), tag)) {
      valueStart = first + tag.size();
      valueEnd = line.end;
    }
  }

  std::string result;
  if (valueStart != std::string_view::npos) {
    result.reserve(text.size() + value.size());
    result.append(text.substr(0, valueStart));
    result.append(value);
    result.append(text.substr(valueEnd));
    return result;
  }
  result = std::string(text);
  if (!result.empty() && result.back() != '\n' && result.back() != '\r') result += "\r\n";
  result.append(tag);
  result.append(value);
  result += "\r\n";
  return result;
}

int64_t CounterValue(const std::string& text, const std::string& path) {
  if (text.empty()) return 0;
  return ReadInteger(text, path);
}

std::optional<int64_t> CounterValueIfValid(const std::string& text) {
  try {
    return CounterValue(text, "");
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

SettingsRecord MaybeUpdatePartnerCounter(
    const std::string& path, Key counter,
    const std::function<std::optional<std::string>(const SettingsRecord& current)>& next,
    std::string_view projectCode, base::Flush flush) {
  const std::string file = base::NormalizePath(path);
  std::optional<SettingsRecord> read;
  try {
    base::UpdateFileLocked(
        file,
        [&](const std::string& current) -> std::optional<std::string> {
          // Under the lock an absent file reads as empty: a partner file
          // removed since loading must not come back as one counter line.
          if (!base::FileExists(file)) throw SettingsError("File not found: " + path, path);
          const std::vector<std::string> lines = tagged::SplitTaggedSettingsLines(current);
          RefuseWithoutSettings(lines, false, path);
          read = ParsePartnerLines(lines, projectCode);
          const std::optional<std::string> value = next(*read);
          if (!value) return std::nullopt;
          return WithCounterLine(current, counter, *value);
        },
        kSettingsFileMode, base::Rewrite::KeepModeAndGroup, flush);
  } catch (const base::FileError& e) {
    throw SettingsError(e.what(), path);
  }
  return *read;
}

SettingsRecord UpdatePartnerCounter(
    const std::string& path, Key counter,
    const std::function<std::string(const SettingsRecord& current)>& next,
    std::string_view projectCode, base::Flush flush) {
  return MaybeUpdatePartnerCounter(
      path, counter,
      [&](const SettingsRecord& current) -> std::optional<std::string> { return next(current); },
      projectCode, flush);
}

}  // namespace runner
