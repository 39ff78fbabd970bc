// FTP listings: the bytes read as an MLSD answer and as a Unix-style LIST
// answer. Every name the bare-name check lets through must name a file
// inside the local directory and, on the server, inside the listed one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/base/paths.h"
#include "runner/transports/remote_names.h"

namespace {

void CheckNames(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (!runner::RefusedNameCause(name).empty()) {
      fuzz::Guarded<runner::TransportError>([&] { runner::CheckBareName("FTP listing", name); });
      continue;
    }
    const std::string local = base::JoinPath("/home/k/in", name, "/home/k");
    if (base::DirectoryPart(local) != "/home/k/in/" || base::FileNamePart(local) != name)
      fuzz::Fault("listed name " + name + " leaves the local directory: " + local);
    const std::string remote = runner::RemoteJoin(runner::RemoteDirectory("/out/*.*"), name);
    if (remote != "/out/" + name) fuzz::Fault("listed name " + name + " leaves /out: " + remote);
    runner::FtpUrl("127.0.0.1", 21, remote);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view answer = fuzz::AsText(data, size);
  CheckNames(runner::PlainFilesOfMlsd(answer));
  CheckNames(runner::PlainFilesOfList(answer));
  return 0;
}
