// Received mail: the bytes parsed as a message and its attachments taken,
// as the POP3 receive does. A name the bare-name check lets through must
// name a file inside the attachment directory and nowhere else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/base/paths.h"
#include "runner/transports/mail_message.h"
#include "runner/transports/remote_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Guarded<runner::TransportError>([&] {
    for (const runner::ReceivedAttachment& attachment :
         runner::AttachmentsOf(fuzz::AsText(data, size))) {
      if (!runner::RefusedNameCause(attachment.name).empty()) continue;
      const std::string path = base::JoinPath("/home/k/in", attachment.name, "/home/k");
      if (base::DirectoryPart(path) != "/home/k/in/" || base::FileNamePart(path) != attachment.name)
        fuzz::Fault("attachment name " + attachment.name + " leaves its directory: " + path);
    }
  });
  return 0;
}
