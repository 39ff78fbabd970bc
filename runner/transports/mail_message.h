// Mail as the transports send and receive it: a message built from a
// link's or a partner's settings, and the attachments of a received one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace runner {

struct OutgoingMail {
  std::string senderName;
  std::string senderAddress;
  // Address lists as a mail header writes them ("Ann <a@x>, b@y").
  std::string to;
  std::string cc;
  std::string bcc;  // envelope only: never a header of the message
  std::string subject;
  std::vector<std::string> bodyLines;
  std::vector<std::string> attachments;  // paths of files, in order
};

struct BuiltMail {
  std::string bytes;  // the message, CR LF line ends
  std::string envelopeSender;
  std::vector<std::string> envelopeRecipients;  // to, cc and bcc, in order
};

// Reads the attachment files; TransportError names a file that cannot be
// read and says when the lists hold no recipient.
BuiltMail BuildMail(const OutgoingMail& mail);

struct ReceivedAttachment {
  std::string name;  // as the message gives it, decoded
  std::string bytes;
};

// The parts of a message that are attachments or carry a file name, in
// order. TransportError when the text is no message.
std::vector<ReceivedAttachment> AttachmentsOf(std::string_view message);

}  // namespace runner
