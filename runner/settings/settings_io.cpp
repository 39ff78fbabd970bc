/*
 * Turns file failures from reading and rewriting settings files into SettingsError carrying the
 * file's path, and reads integers with the same error form. Both line readers share one loader and
 * differ only in the tagged-line splitter they apply.
 */
#include "runner/settings/settings_io.h"

#include <optional>

#include "engine/core/conversions.h"
#include "platform/base/errors.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/text/tagged_line.h"

namespace runner {

namespace {

std::string FileText(const std::string& path) {
  std::optional<std::string> text;
  try {
    text = base::ReadWholeFileIfPresent(base::NormalizePath(path));
  } catch (const base::FileError& e) {
    throw SettingsError(e.what(), path);
  }
  // An absent file arrives as an empty optional rather than a FileError, so it gets its own
  // message here.
  if (!text) throw SettingsError("File not found: " + path, path);
  return std::move(*text);
}

}  // namespace

std::vector<std::string> ReadSettingsLines(const std::string& path) {
  return tagged::SplitTaggedSettingsLines(FileText(path));
}

std::vector<std::string> ReadDataFileLines(const std::string& path) {
  return tagged::SplitTaggedLines(FileText(path));
}

void WriteSettingsFile(const std::string& path, const std::string& text) {
  try {
    base::WriteFileAtomic(base::NormalizePath(path), text, kSettingsFileMode,
                          base::Rewrite::KeepModeAndGroup);
  } catch (const base::FileError& e) {
    throw SettingsError(e.what(), path);
  }
}

int32_t ReadInteger(std::string_view text, const std::string& path) {
  // Any text that TryStrToInt gives no value for ends in the throw below, with an empty path when
  // the caller has no file to name.
  if (const std::optional<int32_t> value = norq::TryStrToInt(text)) return *value;
  throw SettingsError("'" + base::CutForMessage(text) + "' is not a valid integer value", path);
}

}  // namespace runner
