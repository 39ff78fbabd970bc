// Configuration and business-partner files: the bytes read as a partner
// file and as a configuration file (the home one and another), each record
// written again and the written text read back, which must give the same
// directories and, written once more, the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "runner/settings/partner_file.h"
#include "runner/settings/settings_io.h"

namespace {

// The project code a configuration gave: the same for both readings.
constexpr std::string_view kProjectCode = "P1";

using Reader = runner::SettingsRecord (*)(const std::string& path);
using Writer = std::string (*)(const runner::SettingsRecord&);

// Written to a file of its own and read back by the file's reader.
void RoundTrip(const runner::SettingsRecord& record, Reader read, Writer write, const char* kind) {
  static const std::string written = fuzz::WorkPath("written.ini");
  std::string text;
  fuzz::Guarded<runner::SettingsError>([&] { text = write(record); });
  if (text.empty()) return;
  fuzz::WriteFile(written, text);
  const runner::SettingsRecord again = read(written);
  // The directories a run takes from the file are those read before; a
  // row's dialog filter may differ (the writer puts the one "PROJ+" line
  // first, where a file may have had several), which nothing stores.
  runner::Directories before, after;
  record.directories.ApplyTo(before);
  again.directories.ApplyTo(after);
  if (!(after == before))
    fuzz::Fault(std::string(kind) + " written reads other directories:\n" + text);
  const std::string twice = write(again);
  if (twice != text)
    fuzz::Fault(std::string(kind) + " written twice differs:\n" + text + "\n---\n" + twice);
}

runner::SettingsRecord ReadPartner(const std::string& path) {
  return runner::ReadPartnerFile(path, kProjectCode);
}
runner::SettingsRecord ReadHomeConfiguration(const std::string& path) {
  return runner::ReadConfigurationFile(path, path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = fuzz::WorkPath("kalmora.ini");
  fuzz::WriteFile(file, fuzz::AsText(data, size));

  fuzz::Guarded<runner::SettingsError>([&] {
    RoundTrip(runner::ReadPartnerFile(file, kProjectCode), ReadPartner, runner::PartnerText,
              "partner file");
  });
  fuzz::Guarded<runner::SettingsError>([&] {
    RoundTrip(runner::ReadConfigurationFile(file, file), ReadHomeConfiguration,
              runner::ConfigurationText, "configuration file");
  });
  fuzz::Guarded<runner::SettingsError>(
      [&] { runner::ReadConfigurationFile(file, fuzz::WorkPath("other.ini")); });
  return 0;
}
