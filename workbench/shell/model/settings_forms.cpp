/*
 * Ties the runner's partner keys, scenario arguments and link keys to control names of the partner
 * and scenario forms, and copies records into those forms and back. Each Fill function writes a
 * record into a form, and the matching read function walks the same tables, so a value comes back
 * from the control it was written to. Scenario forms also fold the source and target files into
 * the single texts FileEdit and DestFileEdit. SpreadFileFields splits those texts into the chosen
 * kind's controls, and ComposeScenarioFields builds them back from those controls before the
 * scenario is written.
 */
#include "workbench/shell/model/settings_forms.h"

#include <array>
#include <utility>

#include "platform/base/paths.h"
#include "workbench/shell/model/form_layouts.h"

namespace shell {

namespace {

using runner::Key;
using runner::LinkKey;
using runner::LinkSide;

// Indexed by Key: PartnerComponent reads entry static_cast<size_t>(key), so entry i must be the
// key whose value is i. The array's size pins one entry per key, and the static_assert below
// checks the order at compile time.
constexpr std::array<std::pair<Key, std::string_view>, runner::kKeyCount> kPartnerComponents = {{
    {Key::DirectoryTable, "StringGrid1"},
    {Key::ServerConnection, "ADOdbservconnection"},
    {Key::RoutinesDir, "rtndiredit"},
    {Key::PartnerName, "BizDesc"},
    {Key::ProcessedDir, "Edit3"},
    {Key::ErrorLogDir, "Edit36"},
    {Key::AckScenario, "Edit37"},
    {Key::AckDataDir, "Edit38"},
    {Key::ExcludeCharacters, "Edit53"},
    {Key::AckSide, "ComboBox3"},
    {Key::BackupDir, "Edit48"},
    {Key::TemporaryDir, "Edit49"},
    {Key::DocumentationDir, "Edit50"},
    {Key::EPartner, "Edit51"},
    {Key::AutoText1, "Edit40"},
    {Key::AutoText2, "Edit41"},
    {Key::AutoExtension, "Edit42"},
    {Key::NotifyHost, "Edit43"},
    {Key::NotifyPort, "Edit44"},
    {Key::NotifyUserId, "Edit45"},
    {Key::NotifyTo, "Edit46"},
    {Key::NotifyCc, "Edit47"},
    {Key::NotifyPassword, "Edit52"},
    {Key::NotifyAuthentication, "ComboBox2"},
    {Key::ErrorSourceDir, "sourceerdir"},
    {Key::ErrorTargetDir, "Targeterdir"},
    {Key::ProcessedApplyTo, "procbox"},
    {Key::ShowWelcome, "welcomecheck"},
    {Key::AutoDate, "CheckBox10"},
    {Key::AutoTime, "CheckBox11"},
    {Key::AutoNumber, "CheckBox12"},
    {Key::RequireLogin, "CheckBox8"},
    {Key::AmericanDate, "CheckBox14"},
    {Key::NoTranslationErrors, "CheckBox2"},
    {Key::NoMappingErrors, "CheckBox15"},
    {Key::CleanSourceCrLf, "CheckBox16"},
    {Key::CleanTargetCrLf, "CheckBox17"},
    {Key::Wrap80, "Wrapbox"},
    {Key::NoDestinationCheck, "CheckBox18"},
    {Key::NotifyAlways, "CheckBox19"},
    {Key::NotifyOnErrors, "CheckBox20"},
    {Key::IgnoreTrailingBlanks, "CheckBox21"},
    {Key::IgnoreLeadingZeros, "CheckBox22"},
    {Key::ExtendedCharacters, "CheckBox23"},
    {Key::UnicodeCharacters, "unicodecheckbox"},
    {Key::SaveMapping, "SaveMapBox"},
    {Key::InterchangeCounter, "Edit33"},
    {Key::ValuesSeparator, "Edit34"},
    {Key::NullDefault, "Edit21"},
    {Key::JobCounter, "Edit35"},
}};

// Evaluated at compile time by the static_assert, so a reordered entry stops the build.
constexpr bool PartnerComponentsInKeyOrder() {
  for (std::size_t i = 0; i < kPartnerComponents.size(); ++i) {
    if (kPartnerComponents[i].first != static_cast<Key>(i)) return false;
  }
  return true;
}
static_assert(PartnerComponentsInKeyOrder(), "one partner component per key, in key order");

// Entry i serves scenario argument i + 2, covering arguments 2 through kScenarioArgumentCount,
// hence count - 1 entries.
constexpr std::array<std::string_view, runner::kScenarioArgumentCount - 1> kScenarioComponents = {
    "Scenarioedit", "FormatEdit", "destformatedit", "FileEdit",  "FIlterEdit",
    "DestFileEdit", "DBedit",     "DestDbEdit",     "BatchDesc", "BatchUserName",
};

struct LinkComponentEntry {
  LinkKey key;
  std::string_view component;
};

// Searched one entry at a time by LinkComponent. The same LinkKey, such as FtpHost, names a
// different control on each side, and a key missing from a side's table maps to an empty name.
constexpr LinkComponentEntry kSourceLinkComponents[] = {
    {LinkKey::Pop3Host, "Edit9"},
    {LinkKey::Pop3Port, "Edit14"},
    {LinkKey::Pop3User, "Edit15"},
    {LinkKey::Pop3Password, "Edit16"},
    {LinkKey::Pop3Directory, "Edit22"},
    {LinkKey::Pop3Delete, "CheckBox7"},
    {LinkKey::FtpDeleteRemote, "CheckBox9"},
    {LinkKey::Pop3Receive, "CheckBox4"},
    {LinkKey::FtpReceive, "CheckBox5"},
    {LinkKey::HttpReceive, "CheckBox8"},
    {LinkKey::ManualReceive, "CheckBox26"},
    {LinkKey::FtpHost, "HostTxt"},
    {LinkKey::FtpPort, "PortTxt"},
    {LinkKey::FtpUser, "UserTxt"},
    {LinkKey::FtpPassword, "PassTxt"},
    {LinkKey::FtpRemoteFile, "RemoteTxt"},
    {LinkKey::FtpMoveDir, "remoteback"},
    {LinkKey::FtpLocalFile, "LocalTxt"},
    {LinkKey::HttpUrl, "cbURL"},
    {LinkKey::HttpProtocol, "cbProtocol"},
    {LinkKey::HttpMethod, "cbMethod"},
    {LinkKey::HttpSsl, "cbSSL"},
    {LinkKey::HttpUser, "edUsername"},
    {LinkKey::HttpPassword, "edPassword"},
};

constexpr LinkComponentEntry kTargetLinkComponents[] = {
    {LinkKey::SmtpHost, "Edit4"},
    {LinkKey::SmtpPort, "Edit5"},
    {LinkKey::SmtpUserId, "Edit6"},
    {LinkKey::SmtpName, "Edit7"},
    {LinkKey::SmtpAddress, "Edit8"},
    {LinkKey::SmtpTo, "Edit10"},
    {LinkKey::SmtpCc, "Edit11"},
    {LinkKey::SmtpBcc, "Edit12"},
    {LinkKey::SmtpSubject, "Edit13"},
    {LinkKey::SmtpAuthentication, "ComboBox1"},
    {LinkKey::SmtpPassword, "Edit20"},
    {LinkKey::SmtpSend, "CheckBox1"},
    {LinkKey::SmtpAttachTarget, "CheckBox13"},
    {LinkKey::FtpSend, "CheckBox6"},
    {LinkKey::HttpSend, "CheckBox25"},
    {LinkKey::ManualSend, "CheckBox11"},
    {LinkKey::FtpHost, "Edit54"},
    {LinkKey::FtpPort, "Edit55"},
    {LinkKey::FtpUser, "Edit56"},
    {LinkKey::FtpPassword, "Edit57"},
    {LinkKey::FtpUploadFile, "Edit26"},
    {LinkKey::HttpUrl, "sendurl"},
    {LinkKey::HttpProtocol, "sendprotocol"},
    {LinkKey::HttpMethod, "sendmethod"},
    {LinkKey::HttpSsl, "SendSSL"},
    {LinkKey::HttpUser, "senduser"},
    {LinkKey::HttpPassword, "sendpass"},
    {LinkKey::HttpPort, "httpport"},
    {LinkKey::HttpHeader1, "exhead1"},
    {LinkKey::HttpHeader2, "exhead2"},
    {LinkKey::HttpHeader3, "exhead3"},
    {LinkKey::HttpHeader4, "exhead4"},
    {LinkKey::HttpHeader5, "exhead5"},
    {LinkKey::HttpContentType, "sendcontenttype"},
};

// The kind switches by radio item, "Data File" first.
constexpr std::array<std::string_view, 6> kSourceSwitches = {
    "CheckBox15", "CheckBox2", "CheckBox4", "CheckBox5", "CheckBox8", "CheckBox26"};
// Item i of RadioGroup2 is entry i, as with kSourceSwitches. The same names and order appear in
// scenario_editor.cpp's kind tables, which must stay in step.
constexpr std::array<std::string_view, 6> kTargetSwitches = {
    "CheckBox16", "CheckBox10", "CheckBox1", "CheckBox6", "CheckBox25", "CheckBox11"};

// The radio item a kind switch of a link file selects.
int ItemOfSwitch(LinkKey key) {
  // Send and receive keys of one transport share a radio item, 2 to 5. Every other key gives -1,
  // which FillLinkPage ignores.
  switch (key) {
    case LinkKey::Pop3Receive:
    case LinkKey::SmtpSend:
      return 2;
    case LinkKey::FtpReceive:
    case LinkKey::FtpSend:
      return 3;
    case LinkKey::HttpReceive:
    case LinkKey::HttpSend:
      return 4;
    case LinkKey::ManualReceive:
    case LinkKey::ManualSend:
      return 5;
    default:
      return -1;
  }
}

struct DatabaseComponents {
  std::string_view connection, cacheSize, maxRecords, timeOut, saveResults, grid, sql;
};
// The database page's controls for each side, in the struct's field order.
constexpr DatabaseComponents kSourceDatabase = {"ConnectionString", "Edit1",       "Edit2", "Edit3",
                                                "CheckBox14",       "StringGrid1", "Memo9"};
constexpr DatabaseComponents kTargetDatabase = {
    "destconnectionstring", "Edit27", "Edit30", "Edit28", "CheckBox12", "StringGrid2", "Memo6"};

const DatabaseComponents& DatabaseOf(LinkSide side) {
  return side == LinkSide::Source ? kSourceDatabase : kTargetDatabase;
}

// Row 0 of a parameter grid: one title per parameter cell.
constexpr std::array<std::string_view, runner::kParameterCells> kParameterTitles = {
    "Paramater", "Name",      "Type",     "Value",  "Scale", "Precision",
    "Size",      "Direction", "Nullable", "Signed", "Long"};

// Cuts the text at each "|" into at most three pieces.
std::array<std::string, 3> CutDatabaseField(std::string_view text) {
  // For example, "a|b|c|d" gives {"a","b","c"} because the text after the third bar is dropped,
  // and "a|b" gives {"a","b",""}.
  std::array<std::string, 3> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::size_t bar = text.find('|', start);
    // When no bar is left, the count is npos and the piece takes the rest of the text.
    pieces[i] = std::string(text.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return pieces;
}

}  // namespace

std::string_view PartnerComponent(Key key) {
  // This lookup relies on the entry order checked by the static_assert.
  return kPartnerComponents[static_cast<std::size_t>(key)].second;
}

void FillPartnerForm(FormModel& bpForm, const runner::SettingsRecord& record) {
  for (const runner::KeyEntry& entry : runner::kKeys) {
    // ShowWelcome and RequireLogin are not written here. PartnerRecordOf still reads them, so
    // their boxes give back whatever the form already held.
    if (entry.key == Key::ShowWelcome || entry.key == Key::RequireLogin) continue;
    const std::string_view component = PartnerComponent(entry.key);
    switch (entry.kind) {
      case runner::KeyKind::Flag:
        bpForm.SetChecked(component, record.Flag(entry.key));
        break;
      case runner::KeyKind::Value:
        // A value key whose layout marks a ComboList is set as a choice, and any other is set as
        // text. Both are read back with Text.
        if (const ControlLayout* layout = FindControlLayout(bpForm.layout(), component);
            layout != nullptr && layout->kind == ControlKind::ComboList) {
          bpForm.SetChoice(component, record.Value(entry.key));
        } else {
          bpForm.SetText(component, record.Value(entry.key));
        }
        break;
      case runner::KeyKind::Table:
        break;
    }
  }
  Control& grid = bpForm["StringGrid1"];
  // The grid is rebuilt with three cells per row: a title row, then one row per known directory
  // kind at index 1 + kind. Column 1 holds the pattern, column 2 the directory, and column 0 is
  // not set here.
  grid.cells.assign(1 + runner::kDirectoryKindCount, std::vector<std::string>(3));
  for (const runner::DirectoryKindEntry& kind : runner::kDirectoryKinds) {
    const std::optional<runner::DirectoryRow>& row = record.directories.Row(kind.kind);
    // A kind without a stored row keeps its empty cells.
    if (!row) continue;
    std::vector<std::string>& cells = grid.cells[1 + static_cast<std::size_t>(kind.kind)];
    cells[1] = row->pattern;
    cells[2] = row->directory;
  }
  for (const runner::DirectoryCells& cells : record.directories.unknownRows()) {
    // Rows the record holds for unknown kinds are appended after the known kinds, in stored order.
    grid.cells.emplace_back(cells.begin(), cells.end());
  }
  grid.fixedRows = 1;
  grid.fixedColumns = 1;
  Gridtitles(bpForm);
}

runner::SettingsRecord PartnerRecordOf(const FormModel& bpForm, std::string_view projectCode) {
  runner::SettingsRecord record;
  for (const runner::KeyEntry& entry : runner::kKeys) {
    const std::string_view component = PartnerComponent(entry.key);
    // Only Flag and Value keys are copied; Table keys come from the grid below.
    if (entry.kind == runner::KeyKind::Flag) {
      record.SetFlag(entry.key, bpForm.Checked(component));
    } else if (entry.kind == runner::KeyKind::Value) {
      record.SetValue(entry.key, bpForm.Text(component));
    }
  }
  const Control& grid = bpForm["StringGrid1"];
  for (std::size_t r = 1; r < grid.cells.size(); ++r) {
    std::array<std::string, 3> cells;
    // Short rows leave their missing cells empty; cells past the third are ignored.
    for (std::size_t c = 0; c < cells.size() && c < grid.cells[r].size(); ++c) {
      cells[c] = grid.cells[r][c];
    }
    const std::optional<runner::DirectoryKind> kind = runner::KindOfTypeName(cells[0]);
    // A known kind whose pattern and directory are both empty is skipped, so the blank rows
    // FillPartnerForm makes do not become records. Any other row goes to TakeRow with the project
    // code.
    if (kind && cells[1].empty() && cells[2].empty()) continue;
    record.directories.TakeRow(cells, projectCode);
  }
  return record;
}

std::string_view ScenarioComponent(runner::ScenarioArgument argument) {
  // Argument 2 is entry 0, matching kScenarioComponents' offset.
  return kScenarioComponents[static_cast<std::size_t>(argument) - 2];
}

void FillScenarioFields(FormModel& scForm, const runner::ScenarioLine& line) {
  // Arguments 2 through kScenarioArgumentCount inclusive, the same range the table covers.
  for (std::size_t a = 2; a <= runner::kScenarioArgumentCount; ++a) {
    const auto argument = static_cast<runner::ScenarioArgument>(a);
    scForm.SetText(ScenarioComponent(argument), line[argument]);
  }
}

runner::ScenarioLine ScenarioLineOf(const FormModel& scForm, const std::string& scenarioPath) {
  runner::ScenarioLine line;
  // The scenario file argument comes from the path given, not from any control.
  line[runner::ScenarioArgument::ScenarioFile] = scenarioPath;
  for (std::size_t a = 2; a <= runner::kScenarioArgumentCount; ++a) {
    const auto argument = static_cast<runner::ScenarioArgument>(a);
    line[argument] = scForm.Text(ScenarioComponent(argument));
  }
  return line;
}

std::string_view LinkComponent(LinkSide side, LinkKey key) {
  const auto find = [key](const auto& table) -> std::string_view {
    for (const LinkComponentEntry& entry : table) {
      if (entry.key == key) return entry.component;
    }
    return {};
  };
  // Each side searches only its own table; a key absent there gives an empty name.
  return side == LinkSide::Source ? find(kSourceLinkComponents) : find(kTargetLinkComponents);
}

// The database switch is simply the kind switch at item kKindDatabaseLink.
std::string_view DatabaseSwitch(LinkSide side) { return KindSwitch(side, kKindDatabaseLink); }

std::string_view KindGroup(LinkSide side) {
  return side == LinkSide::Source ? "RadioGroup1" : "RadioGroup2";
}

std::string_view KindSwitch(LinkSide side, int item) {
  const auto& switches = side == LinkSide::Source ? kSourceSwitches : kTargetSwitches;
  // item indexes the table directly, with the same numbering as the side's radio group.
  return switches[static_cast<std::size_t>(item)];
}

void FillLinkPage(FormModel& scForm, const runner::DataLink& link,
                  const std::vector<LinkKey>& switchesOn) {
  const LinkSide side = link.side();
  // Only the LinkKey slots of the side's TransportOrder are copied; slots of any other type are
  // skipped.
  for (const runner::LinkLineSlot& slot : runner::TransportOrder(side)) {
    const LinkKey* key = std::get_if<LinkKey>(&slot);
    if (key == nullptr) continue;
    const std::string_view component = LinkComponent(side, *key);
    switch (runner::EntryOf(*key).kind) {
      case runner::LinkKeyKind::Flag:
        scForm.SetChecked(component, link.Flag(*key));
        break;
      case runner::LinkKeyKind::Index:
        scForm.SetItemIndex(component, link.Index(*key));
        break;
      case runner::LinkKeyKind::Value:
        // SmtpAuthentication is the only value set as a choice; LinkOf still reads it back as
        // text.
        if (*key == LinkKey::SmtpAuthentication) {
          scForm.SetChoice(component, link.Value(*key));
        } else {
          scForm.SetText(component, link.Value(*key));
        }
        break;
    }
  }
  // Attachments and the mail body exist only on the target side.
  if (side == LinkSide::Target) {
    scForm["ListBox1"].items = link.attachments;
    scForm["Memo1"].lines = link.bodyLines;
  }
  const DatabaseComponents& db = DatabaseOf(side);
  scForm.SetChecked(DatabaseSwitch(side), link.databaseLink);
  scForm.SetText(db.connection, link.database.connectionString);
  scForm.SetText(db.cacheSize, link.database.cacheSize);
  scForm.SetText(db.maxRecords, link.database.maxRecords);
  scForm.SetText(db.timeOut, link.database.timeOut);
  scForm.SetChecked(db.saveResults, link.database.saveResults);
  InitParameterGrid(scForm, side);
  std::vector<std::vector<std::string>>& cells = scForm[db.grid].cells;
  // InitParameterGrid leaves the titles plus one blank row. That blank row is popped, the link's
  // rows are appended, and a fresh blank row of kParameterCells cells goes last. For example, two
  // stored rows give titles, 2 rows, and a blank row: 4 rows in all.
  cells.pop_back();
  for (const runner::ParameterRow& row : link.database.parameterRows) {
    cells.emplace_back(row.begin(), row.end());
  }
  cells.emplace_back(runner::kParameterCells);
  scForm[db.sql].lines = link.database.sqlLines;

  int item = -1;
  // The last key in switchesOn that maps to an item wins, and a database link overrides them all.
  // With neither, the radio group keeps its index.
  for (const LinkKey key : switchesOn) {
    if (ItemOfSwitch(key) >= 0) item = ItemOfSwitch(key);
  }
  if (link.databaseLink) item = kKindDatabaseLink;
  if (item >= 0) scForm.SetItemIndex(KindGroup(side), item);
}

runner::DataLink LinkOf(const FormModel& scForm, LinkSide side, const store::SettingsStore& store) {
  // Starts from a link built for the side and store, then overwrites every key the form carries.
  runner::DataLink link(side, store);
  for (const runner::LinkLineSlot& slot : runner::TransportOrder(side)) {
    const LinkKey* key = std::get_if<LinkKey>(&slot);
    if (key == nullptr) continue;
    const std::string_view component = LinkComponent(side, *key);
    switch (runner::EntryOf(*key).kind) {
      case runner::LinkKeyKind::Flag:
        link.SetFlag(*key, scForm.Checked(component));
        break;
      case runner::LinkKeyKind::Index:
        link.SetIndex(*key, scForm.ItemIndex(component));
        break;
      case runner::LinkKeyKind::Value:
        link.SetValue(*key, scForm.Text(component));
        break;
    }
  }
  if (side == LinkSide::Target) {
    link.attachments = scForm["ListBox1"].items;
    link.bodyLines = scForm["Memo1"].lines;
  }
  const DatabaseComponents& db = DatabaseOf(side);
  link.databaseLink = scForm.Checked(DatabaseSwitch(side));
  link.database.connectionString = scForm.Text(db.connection);
  link.database.cacheSize = scForm.Text(db.cacheSize);
  link.database.maxRecords = scForm.Text(db.maxRecords);
  link.database.timeOut = scForm.Text(db.timeOut);
  link.database.saveResults = scForm.Checked(db.saveResults);
  const std::vector<std::vector<std::string>>& cells = scForm[db.grid].cells;
  // Every row below the titles is read, the trailing blank one included. Cells beyond a row's
  // length stay default.
  for (std::size_t r = 1; r < cells.size(); ++r) {
    runner::ParameterRow row;
    for (std::size_t c = 0; c < row.size() && c < cells[r].size(); ++c) row[c] = cells[r][c];
    link.database.parameterRows.push_back(row);
  }
  link.database.sqlLines = scForm[db.sql].lines;
  return link;
}

void InitParameterGrid(FormModel& scForm, LinkSide side) {
  Control& grid = scForm[DatabaseOf(side).grid];
  // Any previous rows are replaced by a title row and one empty row.
  grid.cells.assign(2, std::vector<std::string>(runner::kParameterCells));
  grid.cells[0].assign(kParameterTitles.begin(), kParameterTitles.end());
  grid.fixedRows = 1;
}

void ScenarioDefaults(FormModel& scForm) {
  // A new scenario starts both sides on the data-file kind, setting the check box and the radio
  // index together.
  scForm.SetChecked(KindSwitch(LinkSide::Source, kKindDataFile), true);
  scForm.SetChecked(KindSwitch(LinkSide::Target, kKindDataFile), true);
  scForm.SetItemIndex(KindGroup(LinkSide::Source), kKindDataFile);
  scForm.SetItemIndex(KindGroup(LinkSide::Target), kKindDataFile);
}

void SpreadFileFields(FormModel& scForm) {
  // Per side: the combined field, its radio group, the data-file page's connection, transaction
  // and file-name controls, and the edit each kind's item copies the field into.
  struct Side {
    std::string_view field, group, connection, transaction, fileName;
    std::array<std::string_view, 6> edits;  // by kind; empty: none
  };
  static constexpr Side kSides[] = {
      {"FileEdit",
       "RadioGroup1",
       "ADOtransmapconnection",
       "SourceTransID",
       "FileEdit1",
       {"", "", "Edit22", "LocalTxt", "httpget", "ManualEdit1"}},
      {"DestFileEdit",
       "RadioGroup2",
       "ADOtransmapconnection1",
       "TargetTransID",
       "destfileedit1",
       {"", "", "Edit21", "Edit25", "sendfile", "ManualEdit2"}},
  };
  for (const Side& side : kSides) {
    const std::string field = scForm.Text(side.field);
    const int kind = scForm.ItemIndex(side.group);
    if (kind == kKindDataFile) {
      // For a data file, a field without "|" is a plain file name. Otherwise the text after the
      // first bar is cut. For example, "ADOINS|c|t|in.txt|" gives connection "c", transaction "t"
      // and file "in.txt".
      const std::size_t bar = field.find('|');
      if (bar == std::string::npos) {
        scForm.SetText(side.fileName, field);
      } else {
        const std::array<std::string, 3> pieces = CutDatabaseField(field.substr(bar + 1));
        scForm.SetText(side.connection, pieces[0]);
        scForm.SetText(side.transaction, pieces[1]);
        scForm.SetText(side.fileName, pieces[2]);
      }
    } else if (kind > kKindDatabaseLink && kind < static_cast<int>(side.edits.size())) {
      scForm.SetText(side.edits[static_cast<std::size_t>(kind)], field);
    }
  }
}

void ComposeScenarioFields(FormModel& scForm, std::string_view stem, const ScenarioDirs& dirs) {
  const int sourceKind = scForm.ItemIndex("RadioGroup1");
  const int targetKind = scForm.ItemIndex("RadioGroup2");
  // Manual input replaces the field only when its edit is not empty.
  if (sourceKind == kKindManualInput && !scForm.Text("ManualEdit1").empty()) {
    scForm.SetText("FileEdit", scForm.Text("ManualEdit1"));
  }
  if (targetKind == kKindManualInput && !scForm.Text("ManualEdit2").empty()) {
    scForm.SetText("DestFileEdit", scForm.Text("ManualEdit2"));
  }
  // For a source data file with a connection, an empty file gives "ADOMAP|c|t||" and a file f
  // gives "ADOINS|c|t|f|". Without a connection, only the file name is used, if any.
  if (sourceKind == kKindDataFile) {
    const std::string file = scForm.Text("FileEdit1");
    if (!file.empty()) scForm.SetText("FileEdit", file);
    const std::string connection = scForm.Text("ADOtransmapconnection");
    const std::string transaction = scForm.Text("SourceTransID");
    if (!connection.empty()) {
      scForm.SetText("FileEdit",
                     file.empty() ? "ADOMAP|" + connection + "|" + transaction + "||"
                                  : "ADOINS|" + connection + "|" + transaction + "|" + file + "|");
    }
  }
  if (targetKind == kKindDataFile) {
    const std::string file = scForm.Text("destfileedit1");
    if (!file.empty()) scForm.SetText("DestFileEdit", file);
    const std::string connection = scForm.Text("ADOtransmapconnection1");
    // The target uses "ADOTRG" whether or not a file is given, so an empty file gives
    // "ADOTRG|c|t||".
    if (!connection.empty()) {
      scForm.SetText("DestFileEdit", "ADOTRG|" + connection + "|" + scForm.Text("TargetTransID") +
                                         "|" + file + "|");
    }
  }
  const std::string name(stem);
  // Each checked switch overwrites its side's field in table order, after the steps above, so it
  // wins over them. CheckBox2 and CheckBox10 get names built from the stem, for example "orders"
  // gives DBS_orders.inp under dirs.source.
  const std::pair<std::string_view, std::pair<std::string_view, std::string>> kSwitchFiles[] = {
      {"CheckBox2", {"FileEdit", base::JoinPath(dirs.source, "DBS_" + name + ".inp")}},
      {"CheckBox10", {"DestFileEdit", base::JoinPath(dirs.target, "DBT_" + name + ".out")}},
      {"CheckBox4", {"FileEdit", scForm.Text("Edit22")}},
      {"CheckBox1", {"DestFileEdit", scForm.Text("Edit21")}},
      {"CheckBox5", {"FileEdit", scForm.Text("LocalTxt")}},
      {"CheckBox6", {"DestFileEdit", scForm.Text("Edit25")}},
      {"CheckBox8", {"FileEdit", scForm.Text("httpget")}},
      {"CheckBox25", {"DestFileEdit", scForm.Text("sendfile")}},
  };
  for (const auto& [box, target] : kSwitchFiles) {
    if (scForm.Checked(box)) scForm.SetText(target.first, target.second);
  }
  // A side is linked when any switch from the database link to manual input is checked. An
  // unlinked side's field becomes "@". A linked side whose field is "@" or empty gets the stem's
  // .lik file under dirs.dataLink, for example Source_orders.lik. Any other value is kept.
  const auto composeLink = [&](LinkSide side, std::string_view field, std::string_view prefix) {
    bool linked = false;
    for (int item = kKindDatabaseLink; item <= kKindManualInput; ++item) {
      linked = linked || scForm.Checked(KindSwitch(side, item));
    }
    const std::string current = scForm.Text(field);
    if (!linked) {
      scForm.SetText(field, "@");
    } else if (current == "@" || current.empty()) {
      scForm.SetText(field, base::JoinPath(dirs.dataLink, std::string(prefix) + name + ".lik"));
    }
  };
  composeLink(LinkSide::Source, "DBedit", "Source_");
  composeLink(LinkSide::Target, "DestDbEdit", "Target_");
}

}  // namespace shell
