#include "runner/loading/partner_counters.h"

#include <optional>

#include "platform/base/errors.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/text/tagged_line.h"
#include "runner/settings/partner_file.h"
#include "runner/settings/settings_io.h"

namespace runner {

std::string WithCounterLine(std::string_view text, Key counter, std::string_view value) {
  const std::string_view tag = EntryOf(counter).tag;
  // Where the value of the last line with the tag begins and ends.
  std::size_t valueStart = std::string_view::npos;
  std::size_t valueEnd = std::string_view::npos;
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    const std::size_t lineFeed = text.find('\n', lineStart);
    std::size_t contentEnd = lineFeed == std::string_view::npos ? text.size() : lineFeed;
    // A CR just before the LF belongs to the line end, as readers see it.
    if (lineFeed != std::string_view::npos && contentEnd > lineStart &&
        text[contentEnd - 1] == '\r') {
      --contentEnd;
    }
    std::size_t first = lineStart;
    while (first < contentEnd && base::IsBlankOrControl(text[first])) ++first;
    if (tagged::HasTag(text.substr(first, contentEnd - first), tag)) {
      valueStart = first + tag.size();
      valueEnd = contentEnd;
    }
    if (lineFeed == std::string_view::npos) break;
    lineStart = lineFeed + 1;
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
  if (!result.empty() && result.back() != '\n') result += "\r\n";
  result.append(tag);
  result.append(value);
  result += "\r\n";
  return result;
}

int64_t CounterValue(const std::string& text, const std::string& path) {
  if (text.empty()) return 0;
  return ReadInteger(text, path);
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
          read = ParsePartnerLines(tagged::SplitTaggedLines(current), projectCode);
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
