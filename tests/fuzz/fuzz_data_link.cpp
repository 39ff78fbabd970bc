// Data-link files: the bytes read as a source link and as a target link,
// each link written again and read back: written once more it must give the
// same text, and read again the same link.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/settings/settings_store.h"
#include "runner/settings/data_link_file.h"
#include "runner/settings/settings_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = fuzz::WorkPath("fuzzed.lik");
  static const std::string writtenFile = fuzz::WorkPath("written.lik");
  static const store::SettingsStore store;
  fuzz::WriteFile(file, fuzz::AsText(data, size));

  for (runner::LinkSide side : {runner::LinkSide::Source, runner::LinkSide::Target}) {
    fuzz::Guarded<runner::SettingsError>([&] {
      std::vector<runner::LinkKey> switches;
      const runner::DataLink link = runner::ReadDataLinkFile(file, side, store, &switches);
      fuzz::Guarded<runner::SettingsError>([&] { link.ConnectionTimeOut(); });
      // What the writer leaves out (an all-empty parameter row) and what the
      // reader takes otherwise (an SQL line that begins with a database key)
      // may change the first writing; from then on a link must keep.
      std::string text;
      fuzz::Guarded<runner::SettingsError>([&] { text = runner::DataLinkText(link); });
      if (text.empty()) return;
      fuzz::WriteFile(writtenFile, text);
      const runner::DataLink written = runner::ReadDataLinkFile(writtenFile, side, store);
      const std::string again = runner::DataLinkText(written);
      fuzz::WriteFile(writtenFile, again);
      if (runner::ReadDataLinkFile(writtenFile, side, store) != written)
        fuzz::Fault("a written link reads back otherwise:\n" + again);
      if (again != text) fuzz::Fault("a link written twice differs:\n" + text + "\n---\n" + again);
    });
  }
  return 0;
}
