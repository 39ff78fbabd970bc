/*
 * Reads and writes data-link files. Each line is first matched against the database keys by its
 * first eight characters. From the first such match on, the parser stays in database mode, where
 * every unmatched line becomes SQL; before that, lines are tried against each slot of the side's
 * TransportOrder. kLinkKeys is the one table of tags, kinds and defaults, indexed by LinkKey, and
 * DataLink keeps every key's value as text in that order, so flags and indexes are converted on
 * each get and set. Writing walks the same TransportOrder, or emits the database block, through a
 * TaggedWriter, and an std::invalid_argument raised while building the text becomes a
 * SettingsError.
 */
#include "runner/settings/data_link_file.h"

#include <stdexcept>

#include "platform/text/tagged_line.h"
#include "runner/settings/settings_io.h"

namespace runner {

namespace {

using K = LinkKey;
constexpr LinkKeyKind kValue = LinkKeyKind::Value;
constexpr LinkKeyKind kFlag = LinkKeyKind::Flag;
constexpr LinkKeyKind kIndex = LinkKeyKind::Index;

// The user name of a guest FTP login (RFC 1635).
constexpr std::string_view kFtpGuestUser = "anonymous";

// The first line of every written file. On reading, only "SDBLNK+Y" is a database key, so
// "SDBLNK+N" falls through to the transport slots and carries none of their tags.
constexpr std::string_view kDatabaseLinkOn = "SDBLNK+Y";
constexpr std::string_view kDatabaseLinkOff = "SDBLNK+N";
// Database keys are their line's first 8 characters; their value starts
// after one more, the separator.
constexpr std::size_t kDatabaseKeySize = 8;
// Index 9 is the 10th character: for "DATABASE+dsn", characters 0 to 7 are the key, 8 is the
// separator, and the value is "dsn".
constexpr std::size_t kDatabaseValueStart = 9;
// Written as "ATT0+a.txt" or "TXT0+Hello"; on reading, only the text after the first "+" is kept.
constexpr std::string_view kAttachmentPrefix = "ATT";
constexpr std::string_view kBodyPrefix = "TXT";

}  // namespace

// Rows must follow LinkKey order, because EntryOf indexes this array by the key's number. Each row
// holds the key, its tag with "+", its kind, its default and its caption.
constexpr std::array<LinkKeyEntry, kLinkKeyCount> kLinkKeys = {{
    {K::Pop3Host, "POP3HO+", kValue, "", "Host"},
    {K::Pop3Port, "POP3PO+", kValue, "110", "Port"},
    {K::Pop3User, "POP3US+", kValue, "", "User ID"},
    {K::Pop3Password, "POP3PS+", kValue, "", "Password"},
    {K::Pop3Directory, "POP3AT+", kValue, "",
     "Received Files Directory (...\\Directory\\*.*) or File Name"},
    {K::Pop3Delete, "POP3DE+", kFlag, "N", "Delete Message after Download"},
    {K::FtpDeleteRemote, "FTPDDE+", kFlag, "N", "Delete Remote File after Download"},
    {K::Pop3Receive, "POP3GO+", kFlag, "N", "POP3 Download"},
    {K::FtpReceive, "FTPDGO+", kFlag, "N", "FTP Download"},
    {K::HttpReceive, "HTTPRC+", kFlag, "N", "Receive file by HTTP"},
    {K::ManualReceive, "MANURC+", kFlag, "N", "Manual Input"},
    {K::FtpHost, "FTPHST+", kValue, "ftp.", "Host"},
    {K::FtpPort, "FTPPRT+", kValue, "21", "Port"},
    {K::FtpUser, "FTPUSR+", kValue, kFtpGuestUser, "User ID"},
    {K::FtpPassword, "FTPPAS+", kValue, "", "Password"},
    {K::FtpRemoteFile, "FTPDRF+", kValue, "", "Remote File"},
    {K::FtpMoveDir, "FTPMOV+", kValue, "", "Move Remote File to this directory after Download"},
    {K::FtpLocalFile, "FTPDLF+", kValue, "", "Local File"},
    {K::HttpUrl, "HTPURL+", kValue, "", "URL"},
    {K::HttpProtocol, "HTPPRO+", kIndex, "0", "Protocol"},
    {K::HttpMethod, "HTPMET+", kIndex, "-1", "Method"},
    {K::HttpSsl, "HTPSSL+", kFlag, "N", "Use SSL"},
    {K::HttpUser, "HTPUSR+", kValue, "", "Username"},
    {K::HttpPassword, "HTPPAS+", kValue, "", "Password"},
    {K::SmtpHost, "SMTPHO+", kValue, "", "Host: "},
    {K::SmtpPort, "SMTPPO+", kValue, "25", "Port: "},
    {K::SmtpUserId, "SMTPID+", kValue, "", "User ID: "},
    {K::SmtpName, "SMTPNM+", kValue, "", "Name: "},
    {K::SmtpAddress, "SMTPEM+", kValue, "", "E-Mail Address: "},
    {K::SmtpTo, "SMTPTO+", kValue, "", "To: "},
    {K::SmtpCc, "SMTPCC+", kValue, "", "CC: "},
    {K::SmtpBcc, "SMTPBC+", kValue, "", "BCC: "},
    {K::SmtpSubject, "SMTPSJ+", kValue, "", "Subject: "},
    {K::SmtpAuthentication, "SMTPAU+", kValue, "None", "Authentication Type: "},
    {K::SmtpPassword, "SMTPPW+", kValue, "", "Password: "},
    {K::SmtpSend, "SMTPGO+", kFlag, "N", "Send SMTP Mail"},
    {K::SmtpAttachTarget, "SMTPDX+", kFlag, "N", "Attach Target File"},
    {K::FtpSend, "FTPUGO+", kFlag, "N", "FTP Upload"},
    {K::HttpSend, "HTTPSD+", kFlag, "N", "Send file by HTTP"},
    {K::ManualSend, "MANUSD+", kFlag, "N", "Manual Input"},
    {K::FtpUploadFile, "FTPURF+", kValue, "", "Remote File"},
    {K::HttpPort, "HTPPRT+", kValue, "443", "Port"},
    {K::HttpHeader1, "HTPPE1+", kValue, "", "Extra Headers 1"},
    {K::HttpHeader2, "HTPPE2+", kValue, "", "Extra Headers 2"},
    {K::HttpHeader3, "HTPPE3+", kValue, "", "Extra Headers 3"},
    {K::HttpHeader4, "HTPPE4+", kValue, "", "Extra Headers 4"},
    {K::HttpHeader5, "HTPPE5+", kValue, "", "Extra Headers 5"},
    {K::HttpContentType, "HTPPCT+", kValue, "", "Content-Type"},
}};

namespace {

// Being constexpr, this check runs inside the static_assert, so a row out of place stops the
// build.
constexpr bool LinkKeysInTheirOrder() {
  for (std::size_t i = 0; i < kLinkKeys.size(); ++i) {
    if (kLinkKeys[i].key != static_cast<LinkKey>(i)) return false;
  }
  return true;
}
static_assert(LinkKeysInTheirOrder(), "kLinkKeys must list the keys in the order of LinkKey");

// The source side's order for both reading and writing. It has no SMTP, upload or list slots, so
// target-only lines in a source file match nothing and are dropped.
const std::vector<LinkLineSlot> kSourceOrder = {
    K::Pop3Host,      K::Pop3Port,        K::Pop3User,     K::Pop3Password, K::Pop3Directory,
    K::Pop3Delete,    K::FtpDeleteRemote, K::Pop3Receive,  K::FtpReceive,   K::HttpReceive,
    K::ManualReceive, K::FtpHost,         K::FtpPort,      K::FtpUser,      K::FtpPassword,
    K::FtpRemoteFile, K::FtpMoveDir,      K::FtpLocalFile, K::HttpUrl,      K::HttpProtocol,
    K::HttpMethod,    K::HttpSsl,         K::HttpUser,     K::HttpPassword,
};

// The two LinkLines entries mark where the ATT and TXT blocks are written, between the send
// switches and the FTP keys. The FTP and HTTP keys shared with the source order are the same
// LinkKey values.
const std::vector<LinkLineSlot> kTargetOrder = {
    K::SmtpHost,
    K::SmtpPort,
    K::SmtpUserId,
    K::SmtpName,
    K::SmtpAddress,
    K::SmtpTo,
    K::SmtpCc,
    K::SmtpBcc,
    K::SmtpSubject,
    K::SmtpAuthentication,
    K::SmtpPassword,
    K::SmtpSend,
    K::SmtpAttachTarget,
    K::FtpSend,
    K::HttpSend,
    K::ManualSend,
    LinkLines::Attachments,
    LinkLines::Body,
    K::FtpHost,
    K::FtpPort,
    K::FtpUser,
    K::FtpPassword,
    K::FtpUploadFile,
    K::HttpUrl,
    K::HttpProtocol,
    K::HttpMethod,
    K::HttpSsl,
    K::HttpUser,
    K::HttpPassword,
    K::HttpPort,
    K::HttpHeader1,
    K::HttpHeader2,
    K::HttpHeader3,
    K::HttpHeader4,
    K::HttpHeader5,
    K::HttpContentType,
};

// Guards the typed accessors: calling Flag on a Value key, for example, is a programming error and
// throws std::logic_error, not SettingsError.
void CheckKind(LinkKey key, LinkKeyKind kind) {
  if (EntryOf(key).kind != kind) {
    throw std::logic_error("The data-link key " + std::string(EntryOf(key).tag) +
                           " is not of the kind asked for");
  }
}

// Database mode: the keys that switch it on, by the line's first 8
// characters.
enum class DatabaseKey {
  LinkOn,
  Connection,
  UserName,
  Password,
  CacheSize,
  MaxRecords,
  TimeOut,
  // The "+Y" or "+N" lies within the eight compared characters, so the on or off state comes from
  // which key matched, and no value is read.
  SaveOn,
  SaveOff,
  Parameter,
};

// Compares exactly the first eight characters, so a line shorter than eight is never a database
// key, and "DATABASEX..." still reads as Connection because the ninth character is not checked.
std::optional<DatabaseKey> DatabaseKeyOf(std::string_view line) {
  struct Entry {
    std::string_view key;
    DatabaseKey meaning;
  };
  static constexpr Entry kDatabaseKeys[] = {
      {"SDBLNK+Y", DatabaseKey::LinkOn},    {"DATABASE", DatabaseKey::Connection},
      {"USERNAME", DatabaseKey::UserName},  {"PASSWORD", DatabaseKey::Password},
      {"CACHESIZ", DatabaseKey::CacheSize}, {"MAXRECOR", DatabaseKey::MaxRecords},
      {"CTIMEOUT", DatabaseKey::TimeOut},   {"SAVERS+Y", DatabaseKey::SaveOn},
      {"SAVERS+N", DatabaseKey::SaveOff},   {"STORPROC", DatabaseKey::Parameter},
  };
  if (line.size() < kDatabaseKeySize) return std::nullopt;
  const std::string_view key = line.substr(0, kDatabaseKeySize);
  for (const Entry& entry : kDatabaseKeys) {
    if (entry.key == key) return entry.meaning;
  }
  return std::nullopt;
}

// Does not check that the ninth character is "+". A line of nine or fewer characters, such as
// "DATABASE+" or "SDBLNK+Y", gives an empty value.
std::string DatabaseValue(std::string_view line) {
  return line.size() > kDatabaseValueStart ? std::string(line.substr(kDatabaseValueStart))
                                           : std::string();
}

// The text with a "," added, cut at commas: the first 11 pieces in order,
// missing ones empty.
ParameterRow CutParameterRow(std::string_view text) {
  ParameterRow row;
  // The appended comma ends the last piece. For example, "a,,c" becomes "a,,c,", giving the cells
  // "a", "", "c" and eight empty ones.
  std::string rest = std::string(text) + ",";
  std::size_t start = 0;
  for (std::size_t cell = 0; cell < kParameterCells; ++cell) {
    const std::size_t comma = rest.find(',', start);
    // Reached when fewer than 11 commas remain; the cells not reached keep their empty default.
    // Pieces past the eleventh are never read because the loop stops at kParameterCells.
    if (comma == std::string::npos) break;
    row[cell] = rest.substr(start, comma - start);
    start = comma + 1;
  }
  return row;
}

void ReadDatabaseLine(DatabaseKey key, std::string_view line, DataLink& link) {
  DatabaseLink& database = link.database;
  switch (key) {
    case DatabaseKey::LinkOn:
      // Only this key sets databaseLink. A file whose database lines lack "SDBLNK+Y" still enters
      // database mode in the parser, but the link stays a transport link.
      link.databaseLink = true;
      break;
    case DatabaseKey::Connection:
      database.connectionString = DatabaseValue(line);
      break;
    case DatabaseKey::CacheSize:
      database.cacheSize = DatabaseValue(line);
      break;
    case DatabaseKey::MaxRecords:
      database.maxRecords = DatabaseValue(line);
      break;
    case DatabaseKey::TimeOut:
      database.timeOut = DatabaseValue(line);
      break;
    case DatabaseKey::SaveOn:
      database.saveResults = true;
      break;
    case DatabaseKey::SaveOff:
      database.saveResults = false;
      break;
    case DatabaseKey::Parameter:
      // Each STORPROC line appends a row, so repeated lines give repeated rows in file order.
      database.parameterRows.push_back(CutParameterRow(DatabaseValue(line)));
      break;
    case DatabaseKey::UserName:
    case DatabaseKey::Password:
      break;  // accepted, and meaning nothing in a data link
  }
}

// The text after a list line's first "+" (the index digits before it are
// not read); a line without "+" gives itself.
std::string ListText(std::string_view line) {
  // For "ATT3+c:\a.txt" the result is "c:\a.txt". The 3 is dropped, so list items take their order
  // from the file, not from their numbers.
  const std::size_t plus = line.find('+');
  return std::string(plus == std::string_view::npos ? line : line.substr(plus + 1));
}

void ReadTransportLine(const std::string& line, DataLink& link, const std::string& path,
                       std::vector<LinkKey>* switchesOn) {
  // The loop does not stop at the first matching slot, and a line that matches no slot is dropped
  // without error.
  for (const LinkLineSlot& slot : TransportOrder(link.side())) {
    if (const LinkLines* lines = std::get_if<LinkLines>(&slot)) {
      // Source-side orders have no LinkLines slots, so ATT and TXT lines in a source file are
      // dropped.
      if (*lines == LinkLines::Attachments && tagged::HasTag(line, kAttachmentPrefix)) {
        link.attachments.push_back(ListText(line));
      } else if (*lines == LinkLines::Body && tagged::HasTag(line, kBodyPrefix)) {
        link.bodyLines.push_back(ListText(line));
      }
      continue;
    }
    const LinkKeyEntry& entry = EntryOf(std::get<LinkKey>(slot));
    switch (entry.kind) {
      case LinkKeyKind::Value:
        if (tagged::HasTag(line, entry.tag))
          link.SetValue(entry.key, line.substr(entry.tag.size()));
        break;
      case LinkKeyKind::Flag:
        // The line must be exactly the tag plus one character, and only "Y" acts. "FTPDGO+N" or
        // "FTPDGO+Yes" change nothing, so a later "+N" line does not clear an earlier "+Y".
        if (line.size() == entry.tag.size() + 1 && tagged::HasTag(line, entry.tag) &&
            line.back() == 'Y') {
          link.SetFlag(entry.key, true);
          // Receives each "+Y" line in file order, including repeats of the same switch.
          if (switchesOn != nullptr) switchesOn->push_back(entry.key);
        }
        break;
      case LinkKeyKind::Index:
        if (tagged::HasTag(line, entry.tag)) {
          // The file path is passed so that ReadInteger's SettingsError for a non-number names the
          // file.
          link.SetIndex(entry.key,
                        ReadInteger(std::string_view(line).substr(entry.tag.size()), path));
        }
        break;
    }
  }
}

void AddDatabaseBlock(const DatabaseLink& database, tagged::TaggedWriter& writer) {
  writer.Add("DATABASE+", database.connectionString);
  writer.Add("CACHESIZ+", database.cacheSize);
  writer.Add("MAXRECOR+", database.maxRecords);
  writer.Add("CTIMEOUT+", database.timeOut);
  writer.AddFlag("SAVERS+", database.saveResults);
  for (std::size_t r = 0; r < database.parameterRows.size(); ++r) {
    const ParameterRow& row = database.parameterRows[r];
    // A row is written only when at least one cell is non-empty. Each of the 11 cells is followed
    // by a comma, so a row holding only "p" becomes "STORPROC+p" followed by 11 commas. Reading
    // appends a twelfth comma and cuts back "p" and ten empty cells.
    bool empty = true;
    std::string text;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (row[c].find(',') != std::string::npos) {
        throw SettingsError("Parameter row " + std::to_string(r + 1) + ", cell " +
                                std::to_string(c + 1) + " cannot hold a \",\"",
                            "");
      }
      empty = empty && row[c].empty();
      text += row[c] + ",";
    }
    if (!empty) writer.Add("STORPROC+", text);
  }
  // SQL lines are written bare and last, so on reading, database mode is already on when they
  // come.
  for (const std::string& line : database.sqlLines) writer.Add("", line);
}

// Every slot is written, defaults included. List items are numbered from 0 ("ATT0+", "ATT1+"), and
// reading ignores those numbers.
void AddTransport(const DataLink& link, tagged::TaggedWriter& writer) {
  for (const LinkLineSlot& slot : TransportOrder(link.side())) {
    if (const LinkLines* lines = std::get_if<LinkLines>(&slot)) {
      const bool attachments = *lines == LinkLines::Attachments;
      const std::vector<std::string>& texts = attachments ? link.attachments : link.bodyLines;
      const std::string_view prefix = attachments ? kAttachmentPrefix : kBodyPrefix;
      for (std::size_t i = 0; i < texts.size(); ++i) {
        writer.Add(std::string(prefix) + std::to_string(i) + "+", texts[i]);
      }
      continue;
    }
    const LinkKey key = std::get<LinkKey>(slot);
    // Flags and indexes are written from their stored text, for example "HTPMET+-1" for the
    // default method.
    writer.Add(EntryOf(key).tag, link.Value(key));
  }
}

}  // namespace

const std::vector<LinkLineSlot>& TransportOrder(LinkSide side) {
  // Both orders are namespace-scope vectors, so the returned reference stays valid for the life of
  // the program.
  return side == LinkSide::Source ? kSourceOrder : kTargetOrder;
}

DataLink::DataLink(LinkSide side, const store::SettingsStore& store) : side_(side) {
  for (const LinkKeyEntry& entry : kLinkKeys)
    values_[static_cast<std::size_t>(entry.key)] = entry.defaultValue;
  values_[static_cast<std::size_t>(LinkKey::FtpPassword)] = store.Get(store::kFtpDefaultPassword);
}

// Routes on the key's kind, so a stored flag is always "Y" or "N" and a stored index is always a
// number's text. For example, "yes" on a flag stores "N".
void DataLink::SetValue(LinkKey key, std::string value) {
  switch (EntryOf(key).kind) {
    case LinkKeyKind::Flag:
      SetFlag(key, value == "Y");
      return;
    case LinkKeyKind::Index:
      SetIndex(key, ReadInteger(value, ""));
      return;
    case LinkKeyKind::Value:
      values_[static_cast<std::size_t>(key)] = std::move(value);
      return;
  }
}

bool DataLink::Flag(LinkKey key) const {
  CheckKind(key, LinkKeyKind::Flag);
  // Only "Y" counts as on; SetFlag and the reader store nothing else.
  return Value(key) == "Y";
}

void DataLink::SetFlag(LinkKey key, bool on) {
  CheckKind(key, LinkKeyKind::Flag);
  values_[static_cast<std::size_t>(key)] = on ? "Y" : "N";
}

int DataLink::Index(LinkKey key) const {
  CheckKind(key, LinkKeyKind::Index);
  return ReadInteger(Value(key), "");
}

void DataLink::SetIndex(LinkKey key, int index) {
  CheckKind(key, LinkKeyKind::Index);
  values_[static_cast<std::size_t>(key)] = std::to_string(index);
}

std::optional<int> DataLink::ConnectionTimeOut() const {
  const int seconds = ReadInteger(database.timeOut, "");
  // With "900" the result is 900; with the default "600", or "30", it is empty. A non-number
  // throws from ReadInteger.
  return seconds > 600 ? std::optional<int>(seconds) : std::nullopt;
}

DataLink ParseDataLinkLines(const std::vector<std::string>& lines, LinkSide side,
                            const store::SettingsStore& store, const std::string& path,
                            std::vector<LinkKey>* switchesOn) {
  // Starts from the side's defaults; lines only overwrite, so keys the file omits keep their
  // defaults.
  DataLink link(side, store);
  // Once set, database mode is never switched off, not even by "SAVERS+N".
  bool databaseMode = false;
  for (const std::string& line : lines) {
    if (const std::optional<DatabaseKey> key = DatabaseKeyOf(line)) {
      databaseMode = true;
      ReadDatabaseLine(*key, line, link);
    } else if (databaseMode) {
      link.database.sqlLines.push_back(line);
    } else {
      ReadTransportLine(line, link, path, switchesOn);
    }
  }
  // The result is discarded. This call only checks that "Time Out" is a whole number, raising
  // SettingsError that names the file, even for a transport link, where the default "600" passes.
  ReadInteger(link.database.timeOut, path);
  return link;
}

DataLink ReadDataLinkFile(const std::string& path, LinkSide side, const store::SettingsStore& store,
                          std::vector<LinkKey>* switchesOn) {
  return ParseDataLinkLines(ReadSettingsLines(path), side, store, path, switchesOn);
}

std::string DataLinkText(const DataLink& link) {
  tagged::TaggedWriter writer;
  try {
    // Only one block is written, so a database link saves no transport settings and a transport
    // link saves no database settings.
    if (link.databaseLink) {
      writer.Add(kDatabaseLinkOn, "");
      AddDatabaseBlock(link.database, writer);
    } else {
      writer.Add(kDatabaseLinkOff, "");
      AddTransport(link, writer);
    }
  } catch (const std::invalid_argument& e) {
    throw SettingsError(e.what(), "");
  }
  return writer.Text();
}

void WriteDataLinkFile(const std::string& path, const DataLink& link) {
  std::string text;
  try {
    // The text is built before WriteSettingsFile is called, so a value that cannot be written
    // leaves the existing file untouched by this call.
    text = DataLinkText(link);
  } catch (const SettingsError& e) {
    throw SettingsError("Cannot write file " + path + ": " + e.what(), path);
  }
  WriteSettingsFile(path, text);
}

}  // namespace runner
