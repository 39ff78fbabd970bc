// Data-link files (".lik"): how one side of a scenario reaches its data. The
// source link says where source data comes from, the target link where the
// target goes. A link is either a database link (a connection string, the
// stored-procedure parameter rows and SQL text, as in a DB link file) or a
// set of transport settings: POP3, FTP and HTTP download or manual input on
// the source side; SMTP mail, FTP and HTTP upload or manual input on the
// target side.
//
// Reading, under the tagged-line rules, with one switch that starts off:
//  - a line whose first 8 characters are one of "SDBLNK+Y", "DATABASE",
//    "USERNAME", "PASSWORD", "CACHESIZ", "MAXRECOR", "CTIMEOUT", "SAVERS+Y",
//    "SAVERS+N", "STORPROC" switches database mode on for the rest of the
//    file; the values of "DATABASE", "CACHESIZ", "MAXRECOR" and "CTIMEOUT"
//    start at the line's 10th character; "USERNAME" and "PASSWORD" mean
//    nothing; "STORPROC" adds a parameter row (its text from the 10th
//    character, cut at commas into 11 cells, missing cells empty and pieces
//    past the eleventh dropped);
//  - in database mode every other line is a line of SQL text; before it, a
//    line is tried against the side's transport keys: value keys on their
//    tag, switches as the whole line "TAG+Y", "ATT" and "TXT" lines (target
//    side) give the text after their first "+" to the attachment list or the
//    mail body in file order, and "HTPPRO+" and "HTPMET+" must be whole
//    numbers. So SQL lines before the first database key are lost, and SQL
//    lines that begin with a database key are read as that key.
// "Time Out" must be a whole number too; above 600 it becomes the time-out
// of the link's database connection.
//
// Writing: the first line says the kind ("SDBLNK+Y" or "SDBLNK+N"), then the
// database block or the side's transport lines in their fixed order, every
// switch "Y" or "N", CR LF after every line. A parameter row whose cells are
// all empty is not written, so loading and saving a link never grows it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/settings/settings_store.h"

namespace runner {

enum class LinkSide { Source, Target };

// The cells of a stored-procedure parameter row: "Paramater", "Name", "Type",
// "Value", "Scale", "Precision", "Size", "Direction", "Nullable", "Signed",
// "Long".
inline constexpr std::size_t kParameterCells = 11;
using ParameterRow = std::array<std::string, kParameterCells>;

struct DatabaseLink {
  std::string connectionString;   // "DATABASE+"
  std::string cacheSize = "100";  // "CACHESIZ+", "Cache Size"
  std::string maxRecords = "0";   // "MAXRECOR+", "Block Read Size"
  std::string timeOut = "600";    // "CTIMEOUT+", seconds
  bool saveResults = false;       // "SAVERS+Y", "Save Query Results to File"
  std::vector<ParameterRow> parameterRows;
  std::vector<std::string> sqlLines;

  bool operator==(const DatabaseLink&) const = default;
};

// The transport keys of both sides; a key both sides have is one key.
enum class LinkKey : std::size_t {
  // source side
  Pop3Host,
  Pop3Port,
  Pop3User,
  Pop3Password,
  Pop3Directory,
  Pop3Delete,
  FtpDeleteRemote,
  Pop3Receive,
  FtpReceive,
  HttpReceive,
  ManualReceive,
  // both sides
  FtpHost,
  FtpPort,
  FtpUser,
  FtpPassword,
  // source side
  FtpRemoteFile,
  FtpMoveDir,
  FtpLocalFile,
  // both sides
  HttpUrl,
  HttpProtocol,
  HttpMethod,
  HttpSsl,
  HttpUser,
  HttpPassword,
  // target side
  SmtpHost,
  SmtpPort,
  SmtpUserId,
  SmtpName,
  SmtpAddress,
  SmtpTo,
  SmtpCc,
  SmtpBcc,
  SmtpSubject,
  SmtpAuthentication,
  SmtpPassword,
  SmtpSend,
  SmtpAttachTarget,
  FtpSend,
  HttpSend,
  ManualSend,
  FtpUploadFile,
  HttpPort,
  HttpHeader1,
  HttpHeader2,
  HttpHeader3,
  HttpHeader4,
  HttpHeader5,
  HttpContentType,
};
inline constexpr std::size_t kLinkKeyCount = 48;

enum class LinkKeyKind {
  Value,  // "TAG+" and the rest of the line
  Flag,   // "TAG+Y" or "TAG+N"
  Index,  // a whole number: the item chosen from a list
};

struct LinkKeyEntry {
  LinkKey key;
  std::string_view tag;  // with its "+"
  LinkKeyKind kind;
  // The default; the FTP password's comes from the settings store instead.
  std::string_view defaultValue;
  std::string_view caption;
};

extern const std::array<LinkKeyEntry, kLinkKeyCount> kLinkKeys;
inline const LinkKeyEntry& EntryOf(LinkKey key) { return kLinkKeys[static_cast<std::size_t>(key)]; }

// Where the target side's "ATT" and "TXT" lines stand among its keys.
enum class LinkLines { Attachments, Body };
// One entry of a side's writing order: a key, or the place of a list.
using LinkLineSlot = std::variant<LinkKey, LinkLines>;
// The side's transport lines in writing order (after "SDBLNK+N").
const std::vector<LinkLineSlot>& TransportOrder(LinkSide side);

class DataLink {
 public:
  // A link of the side with every setting at its default; the FTP password
  // is the store's.
  DataLink(LinkSide side, const store::SettingsStore& store);

  LinkSide side() const { return side_; }

  bool databaseLink = false;  // "SDBLNK+Y"
  DatabaseLink database;
  std::vector<std::string> attachments;  // "ATT" lines: "Other Attachments"
  std::vector<std::string> bodyLines;    // "TXT" lines: the mail body

  const std::string& Value(LinkKey key) const { return values_[static_cast<std::size_t>(key)]; }
  // A flag takes "Y" as on; an index key takes a whole number only (raises
  // SettingsError "'<text>' is not a valid integer value").
  void SetValue(LinkKey key, std::string value);
  bool Flag(LinkKey key) const;
  void SetFlag(LinkKey key, bool on);
  int Index(LinkKey key) const;
  void SetIndex(LinkKey key, int index);

  // "Time Out" as the time-out of the link's database connection, when it
  // is above 600 seconds; nothing leaves the connection's own. Raises
  // SettingsError when it is no whole number.
  std::optional<int> ConnectionTimeOut() const;

  bool operator==(const DataLink&) const = default;

 private:
  LinkSide side_;
  std::array<std::string, kLinkKeyCount> values_;
};

// Reads the side's link file. SettingsError: "File not found: <path>", or
// "'<text>' is not a valid integer value" for "Time Out", "HTPPRO+" or
// "HTPMET+", naming the file. When switchesOn is given it receives the
// switches the file turns on, in file order ("SDBLNK+Y" as nothing: the
// database link is its own field), for a reader that shows the last kind
// chosen.
DataLink ReadDataLinkFile(const std::string& path, LinkSide side, const store::SettingsStore& store,
                          std::vector<LinkKey>* switchesOn = nullptr);
DataLink ParseDataLinkLines(const std::vector<std::string>& lines, LinkSide side,
                            const store::SettingsStore& store, const std::string& path = "",
                            std::vector<LinkKey>* switchesOn = nullptr);

// The file's text. A value holding a line feed, or a parameter cell holding
// a ",", would not read back as written: SettingsError names it.
std::string DataLinkText(const DataLink& link);
// Replaces the file atomically (settings_io.h); SettingsError names the file.
void WriteDataLinkFile(const std::string& path, const DataLink& link);

}  // namespace runner
