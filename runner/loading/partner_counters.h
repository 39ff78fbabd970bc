// The counters a partner file keeps when the partner has no run database:
// the job counter "JOBCNT+" and the interchange counter "ISACNT+". The
// runner stores them while the workbench may be saving the same file, so a
// store re-reads the file under the file's lock and changes nothing but the
// one counter's line: every other byte stays as the file holds it, and
// edits saved meanwhile are kept.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/file_update.h"
#include "runner/settings/settings_keys.h"

namespace runner {

// The text with the counter set to value: the value of the last line that
// holds the counter's tag (the line readers take it from) is replaced, its
// leading blanks and its line end kept; a text without such a line gets
// one added at its end, with CR LF.
std::string WithCounterLine(std::string_view text, Key counter, std::string_view value);

// A stored counter as a number: empty counts as 0; anything but a whole
// number raises SettingsError "'<text>' is not a valid integer value"
// naming the file.
int64_t CounterValue(const std::string& text, const std::string& path);
// The same, or nothing for a counter that is no whole number (a partner
// file edited by hand), for the steps that then reserve nothing and leave
// the failure to the translator call.
std::optional<int64_t> CounterValueIfValid(const std::string& text);

// Holding the partner file's lock: reads the file as it is now (a file that
// is gone raises SettingsError "File not found: <path>") and returns its
// settings, or rewrites its counter line when next returns a value for it
// (nothing otherwise); the file stays as it is when next returns nothing.
SettingsRecord MaybeUpdatePartnerCounter(
    const std::string& path, Key counter,
    const std::function<std::optional<std::string>(const SettingsRecord& current)>& next,
    std::string_view projectCode, base::Flush flush = base::Flush::Now);

// Holding the partner file's lock: reads the file as it is now (a file that
// is gone raises SettingsError "File not found: <path>"), asks next for the
// counter's new value from the settings read, and rewrites the file with
// only that line changed, keeping its mode and group. Returns the settings
// as read. An exception from next leaves the file as it was.
SettingsRecord UpdatePartnerCounter(
    const std::string& path, Key counter,
    const std::function<std::string(const SettingsRecord& current)>& next,
    std::string_view projectCode = "", base::Flush flush = base::Flush::Now);

}  // namespace runner
