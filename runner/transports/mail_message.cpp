/*
 * Builds outgoing mail with GMime and takes the attachments out of received mail. BuildMail fills
 * a message with the From mailbox, the To and Cc lists, the subject, the date and a generated
 * message id. It wraps a plain text body and one base64 part per attachment file in a
 * multipart/mixed and serializes the result with CR LF line ends. The mailboxes of To, Cc and Bcc
 * are collected separately as the SMTP envelope. AttachmentsOf parses a message and returns the
 * decoded content of the leaf parts that are attachments or carry a file name. GMime objects are
 * held by Ref, so each reference is dropped on every path, errors included.
 */
#include "runner/transports/mail_message.h"

#include <gmime/gmime.h>

#include <memory>
#include <mutex>

#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "runner/transports/remote_names.h"

namespace runner {

namespace {

// GMime must be set up before any of its objects are made; both public functions call this first.
void InitMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// Ref drops one GObject reference when it leaves scope, matching the reference each *_new call
// returns.
struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Ref = std::unique_ptr<T, Unref>;

// The mailbox addresses of a header's list, groups opened.
void CollectAddresses(InternetAddressList* list, std::vector<std::string>& addresses) {
  if (list == nullptr) return;
  const int count = internet_address_list_length(list);
  for (int i = 0; i < count; ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    // Groups are flattened recursively, so "team: a@x, b@y;" adds a@x and b@y; a mailbox with an
    // empty address is skipped.
    if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      const char* mailbox = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
      if (mailbox != nullptr && *mailbox != '\0') addresses.emplace_back(mailbox);
    } else if (INTERNET_ADDRESS_IS_GROUP(address)) {
      CollectAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)),
                       addresses);
    }
  }
}

// Parses text into the message's list of that kind (nothing for a blank
// text) and adds its mailboxes to the envelope.
void AddAddresses(GMimeMessage* message, GMimeAddressType type, const std::string& text,
                  std::vector<std::string>& envelope) {
  // An empty text, or one of only spaces and tabs, adds nothing.
  if (text.find_first_not_of(" \t") == std::string::npos) return;
  Ref<InternetAddressList> parsed(internet_address_list_parse(nullptr, text.c_str()));
  if (parsed == nullptr) return;
  CollectAddresses(parsed.get(), envelope);
  // Bcc mailboxes reach the envelope only; appending them to the message would write them into a
  // header that every recipient sees.
  if (type != GMIME_ADDRESS_TYPE_BCC) {
    internet_address_list_append(g_mime_message_get_addresses(message, type), parsed.get());
  }
}

std::string BodyText(const std::vector<std::string>& lines) {
  std::string text;
  // Each line ends in CR LF, the last included: {"Hi", "Bye"} gives "Hi\r\nBye\r\n".
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

GMimePart* AttachmentPart(const std::string& path) {
  std::string bytes;
  try {
    bytes = base::ReadWholeFile(path);
  } catch (const std::exception&) {
    throw TransportError("Attachment cannot be read: " + path);
  }
  GMimePart* part = g_mime_part_new_with_type("application", "octet-stream");
  Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  Ref<GMimeDataWrapper> content(
      g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(part, content.get());
  // Base64 keeps binary files intact; the part is named by the file name of the path, without its
  // directories.
  g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
  g_mime_part_set_filename(part, base::FileNamePart(path).c_str());
  g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
  return part;
}

std::string Bytes(GMimeObject* object) {
  GMimeFormatOptions* options = g_mime_format_options_new();
  // The DOS newline format writes every line end as CR LF.
  g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
  Ref<GMimeStream> stream(g_mime_stream_mem_new());
  g_mime_object_write_to_stream(object, options, stream.get());
  g_mime_format_options_free(options);
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
  // The bytes are copied out before the stream's Ref releases the memory that holds them.
  return std::string(reinterpret_cast<const char*>(array->data), array->len);
}

}  // namespace

BuiltMail BuildMail(const OutgoingMail& mail) {
  InitMime();
  Ref<GMimeMessage> message(g_mime_message_new(TRUE));
  BuiltMail built;
  // The envelope sender is the bare address, without the display name.
  built.envelopeSender = mail.senderAddress;
  g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, mail.senderName.c_str(),
                             mail.senderAddress.c_str());
  AddAddresses(message.get(), GMIME_ADDRESS_TYPE_TO, mail.to, built.envelopeRecipients);
  AddAddresses(message.get(), GMIME_ADDRESS_TYPE_CC, mail.cc, built.envelopeRecipients);
  AddAddresses(message.get(), GMIME_ADDRESS_TYPE_BCC, mail.bcc, built.envelopeRecipients);
  // A mail whose To, Cc and Bcc lists yield no mailbox at all is refused before the rest is built.
  if (built.envelopeRecipients.empty()) throw TransportError("The mail names no recipient");
  g_mime_message_set_subject(message.get(), mail.subject.c_str(), "utf-8");
  GDateTime* now = g_date_time_new_now_local();
  g_mime_message_set_date(message.get(), now);
  g_date_time_unref(now);
  char* id = g_mime_utils_generate_message_id("kalmora.local");
  g_mime_message_set_message_id(message.get(), id);
  g_free(id);

  Ref<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
  Ref<GMimeTextPart> body(g_mime_text_part_new_with_subtype("plain"));
  g_mime_text_part_set_text(body.get(), BodyText(mail.bodyLines).c_str());
  g_mime_multipart_add(mixed.get(), GMIME_OBJECT(body.get()));
  for (const std::string& path : mail.attachments) {
    Ref<GMimePart> part(AttachmentPart(path));
    g_mime_multipart_add(mixed.get(), GMIME_OBJECT(part.get()));
  }
  g_mime_message_set_mime_part(message.get(), GMIME_OBJECT(mixed.get()));
  built.bytes = Bytes(GMIME_OBJECT(message.get()));
  return built;
}

std::vector<ReceivedAttachment> AttachmentsOf(std::string_view text) {
  InitMime();
  Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(text.data(), text.size()));
  Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  // Text that GMime cannot parse as a message yields null and becomes a TransportError.
  Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  if (message == nullptr) throw TransportError("The received mail cannot be read");
  std::vector<ReceivedAttachment> attachments;
  GMimePartIter* iter = g_mime_part_iter_new(GMIME_OBJECT(message.get()));
  for (bool more = g_mime_part_iter_is_valid(iter); more; more = g_mime_part_iter_next(iter)) {
    GMimeObject* object = g_mime_part_iter_get_current(iter);
    // Multiparts and embedded messages are skipped; only leaf parts can be attachments.
    if (!GMIME_IS_PART(object)) continue;
    GMimePart* part = GMIME_PART(object);
    const char* name = g_mime_part_get_filename(part);
    // An inline part that still names a file counts too; a part marked as attachment without a
    // file name gets an empty name.
    if (!g_mime_part_is_attachment(part) && name == nullptr) continue;
    ReceivedAttachment attachment;
    attachment.name = name == nullptr ? "" : name;
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (content != nullptr) {
      Ref<GMimeStream> out(g_mime_stream_mem_new());
      // Writing through the data wrapper decodes the transfer encoding, so base64 content comes
      // out as the original bytes.
      g_mime_data_wrapper_write_to_stream(content, out.get());
      GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
      attachment.bytes.assign(reinterpret_cast<const char*>(array->data), array->len);
    }
    attachments.push_back(std::move(attachment));
  }
  g_mime_part_iter_free(iter);
  return attachments;
}

}  // namespace runner
