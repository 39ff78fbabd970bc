/*
 * Describes, as constant tables, the controls of two forms (the scenario control form and the
 * business partner form) and fills the directory grid's headers on a business partner form model.
 * Each ControlLayout row gives the page that holds the control as a '>'-joined path of page
 * captions, then the control's name, kind, caption, default text or grid size, a '|'-separated
 * item list, flags, an optional group caption and an optional further text. The PageControlSpec
 * arrays say which named page control sits on which page path; the empty path is the form itself.
 * kScFormLayout and kBpFormLayout bundle the tables with a type name and a title. Gridtitles only
 * changes an existing StringGrid1 that already has rows.
 */
#include "workbench/shell/model/form_layouts.h"

#include <array>

#include "platform/settings/settings_store.h"
#include "runner/settings/directory_table.h"

namespace shell {

namespace {

using K = ControlKind;

// Six item texts for RadioGroup1, one per kind. Each text equals the last part of a 'Data
// Sources>…' page path below (for example 'POP3 Download' and kPop3), so an item and its page must
// be renamed together to keep the texts matching.
constexpr std::string_view kKindsSource =
    "Data File|Database Link|POP3 Download|FTP Download|HTTP|Manual Input";
// Target counterpart: 'SMTP Send' and 'FTP Upload' replace the two download kinds. The other four
// names are shared with the source list and equal the 'Data Targets>…' page names.
constexpr std::string_view kKindsTarget =
    "Data File|Database Link|SMTP Send|FTP Upload|HTTP|Manual Input";
// Items of both Protocol lists. Each list gets '1.0' as its default through the default-text
// column.
constexpr std::string_view kProtocols = "1.0|1.1";
// Method items for the receive and send pages; both Method lists have an empty default.
constexpr std::string_view kMethods = "Head|Get|Post";
// Items of the two SMTP authentication lists, each with 'None' as its default.
constexpr std::string_view kAuthentication = "None|Simple Login";
// The user name of a guest FTP login (RFC 1635).
constexpr std::string_view kFtpGuest = "anonymous";
// Taken from the default declared in the settings store, so both FTP password fields start with
// the text the store declares. Changing it there changes both pages.
constexpr std::string_view kFtpPassword = store::kFtpDefaultPassword.defaultValue;
// One size string shared by both stored procedure parameter grids, so the source and target grids
// are built with the same shape.
constexpr std::string_view kParameterGrid = "11x2";

// Sits in the caption position of a K::Note row inside the 'Source Message Database' group, next
// to SourceTransID, whose rule it states.
constexpr std::string_view kSourceNote =
    "If File Name is left empty, the database will be used as the source and the Transaction ID "
    "must be defined. If File Name is not empty, the mapping of the source file will be saved to "
    "the database and the Transaction ID will be generated automatically.";
// Differs from the source note in its Transaction ID rule: the ID is generated when it is left
// empty, instead of being required when File Name is empty.
constexpr std::string_view kTargetNote =
    "If File Name is left empty, the database will be used as the target. If File Name is not "
    "empty, the mapping of the target file will be saved to the database. If empty, the "
    "Transaction ID will be generated automatically.";

// Five page controls of the scenario form. The empty path is the form itself. 'Data Sources' and
// 'Data Targets' each hold one control whose pages are the kinds, and each 'Database Link' page
// holds one more. A path such as kSrcSql therefore names PageControl1's 'Data Sources' page, then
// PageControl6's 'Database Link' page, then a page of PageControl3.
constexpr std::array kScPageControls = {
    PageControlSpec{"", "PageControl1"},
    PageControlSpec{"Data Sources", "PageControl6"},
    PageControlSpec{"Data Sources>Database Link", "PageControl3"},
    PageControlSpec{"Data Targets", "PageControl5"},
    PageControlSpec{"Data Targets>Database Link", "PageControl4"},
};

// 'Setup' has no PageControlSpec of its own, so it is a page of PageControl1 at the root, like
// 'Source File View' and 'Target File View'.
constexpr std::string_view kSetup = "Setup";
constexpr std::string_view kSrcFile = "Data Sources>Data File";
constexpr std::string_view kSrcDb = "Data Sources>Database Link";
constexpr std::string_view kSrcSql = "Data Sources>Database Link>SQL/Stored Procedure Text";
// The four trailing spaces are part of the string, and kDstPar carries the same spaces. Removing
// them gives a different page path.
constexpr std::string_view kSrcPar = "Data Sources>Database Link>Stored Procedure Parameters    ";
constexpr std::string_view kPop3 = "Data Sources>POP3 Download";
constexpr std::string_view kFtpDown = "Data Sources>FTP Download";
constexpr std::string_view kHttpIn = "Data Sources>HTTP";
constexpr std::string_view kManualIn = "Data Sources>Manual Input";
// Target paths mirror the source ones under 'Data Targets', which hosts PageControl5, with
// PageControl4 on its 'Database Link' page.
constexpr std::string_view kDstFile = "Data Targets>Data File";
constexpr std::string_view kDstDb = "Data Targets>Database Link";
constexpr std::string_view kDstSql = "Data Targets>Database Link>SQL/Stored Procedure Text";
constexpr std::string_view kDstPar = "Data Targets>Database Link>Stored Procedure Parameters    ";
constexpr std::string_view kSmtp = "Data Targets>SMTP Send";
constexpr std::string_view kFtpUp = "Data Targets>FTP Upload";
constexpr std::string_view kHttpOut = "Data Targets>HTTP";
constexpr std::string_view kManualOut = "Data Targets>Manual Input";

// Trailing fields left out of a row take their default values by aggregate initialisation, so many
// rows give only page, name, kind, caption and two empty strings. Each kind page, source and
// target, opens with a hidden check box captioned as that kind (CheckBox15 'File Name' for
// kSrcFile, CheckBox1 for kSmtp). The visible choice of kind is RadioGroup1 or RadioGroup2.
constexpr ControlLayout kScControls[] = {
    {kSetup, "BatchEdit", K::Edit, "", "", "", kDisabled},
    {kSetup, "BatchDesc", K::Edit, "Scenario Name", "", ""},
    {kSetup, "Scenarioedit", K::Edit, "Business Partner", "", "", kDisabled},
    {kSetup, "DBedit", K::Edit, "Data Source Configuration File", "", "", kDisabled},
    {kSetup, "FileEdit", K::Edit, "Source File", "", "", kDisabled},
    {kSetup, "FormatEdit", K::ComboBox, "Source Message", "", "", kSorted},
    {kSetup, "FIlterEdit", K::ComboBox, "CrossWalk", "", "", kSorted},
    {kSetup, "destformatedit", K::ComboBox, "Target Message", "", "", kSorted},
    {kSetup, "DestFileEdit", K::Edit, "Target File", "", "", kDisabled},
    {kSetup, "DestDbEdit", K::Edit, "Data Target Configuration File", "", "", kDisabled},
    {kSetup, "BatchUserName", K::Edit, "Next Scenario", "", ""},
    {kSetup, "NextScenarioButton", K::Button, "...", "", "", kNoFlags, {}, "Select Scenario"},
    {kSetup, "SaveMapping", K::CheckBox, "Save Mapping", "", "", kChecked, "Options"},
    {kSetup, "debugbox", K::CheckBox, "On Line Debug", "", "", kNoFlags, "Options"},

    {"Data Sources", "RadioGroup1", K::RadioGroup, "", "", kKindsSource},
    {kSrcFile, "CheckBox15", K::CheckBox, "File Name", "", "", kHidden},
    {kSrcFile, "FileEdit1", K::Edit, "File Name", "", ""},
    {kSrcFile, "SourceFileButton1", K::Button, "Select File", "", ""},
    {kSrcFile, "ADOtransmapconnection", K::Edit, "ADO Connection String", "", "", kNoFlags,
     "Source Message Database"},
    {kSrcFile, "SourceWizardButton1", K::Button, "...", "", "", kNoFlags, "Source Message Database",
     "ADO Connection Wizard"},
    {kSrcFile, "SourceTransID", K::Edit, "Transaction ID", "", "", kNoFlags,
     "Source Message Database"},
    {kSrcFile, "SourceNote", K::Note, kSourceNote, "", "", kNoFlags, "Source Message Database"},
    {kSrcDb, "CheckBox2", K::CheckBox, "Database Link", "", "", kHidden},
    {kSrcDb, "ConnectionString", K::Edit, "ADO Connection String", "", ""},
    {kSrcDb,
     "SourceWizardButton2",
     K::Button,
     "...",
     "",
     "",
     kNoFlags,
     {},
     "ADO Connection Wizard"},
    {kSrcDb, "Edit1", K::Edit, "Cache Size", "100", ""},
    {kSrcDb, "Edit3", K::Edit, "Time Out", "600", ""},
    {kSrcDb, "Edit2", K::Edit, "Block Read Size", "0", ""},
    {kSrcDb, "CheckBox14", K::CheckBox, "Save Query Results to File", "", ""},
    {kSrcSql, "Memo9", K::Memo, "", "", ""},
    {kSrcPar, "StringGrid1", K::Grid, "", kParameterGrid, ""},
    {kSrcPar, "SourceAddButton", K::Button, "Add", "", ""},
    {kSrcPar, "SourceDeleteButton", K::Button, "Delete", "", ""},
    {kPop3, "CheckBox4", K::CheckBox, "POP3 Download", "", "", kHidden},
    {kPop3, "Edit9", K::Edit, "Host", "", ""},
    {kPop3, "Edit14", K::Edit, "Port", "110", ""},
    {kPop3, "Edit15", K::Edit, "User ID", "", ""},
    {kPop3, "Edit16", K::Edit, "Password", "", "", kMasked},
    {kPop3, "CheckBox7", K::CheckBox, "Delete Message after Download", "", ""},
    {kPop3, "Edit22", K::Edit, "Received Files Directory (...\\Directory\\*.*) or File Name", "",
     ""},
    {kPop3, "Pop3FolderButton", K::Button, "...", "", "", kNoFlags, {}, "Select Directory"},
    {kPop3, "SourceFileButton2", K::Button, "Select File", "", ""},
    {kFtpDown, "CheckBox5", K::CheckBox, "FTP Download", "", "", kHidden},
    {kFtpDown, "HostTxt", K::Edit, "Host", "ftp.", ""},
    {kFtpDown, "PortTxt", K::Edit, "Port", "21", ""},
    {kFtpDown, "UserTxt", K::Edit, "User ID", kFtpGuest, ""},
    {kFtpDown, "PassTxt", K::Edit, "Password", kFtpPassword, "", kMasked},
    {kFtpDown, "RemoteTxt", K::Edit, "Remote File", "", ""},
    {kFtpDown, "LocalTxt", K::Edit, "Local File", "", ""},
    {kFtpDown, "SourceFileButton3", K::Button, "Select File", "", ""},
    {kFtpDown, "CheckBox9", K::CheckBox, "Delete Remote File after Download", "", ""},
    {kFtpDown, "FtpOrNote", K::Note, "OR", "", ""},
    {kFtpDown, "remoteback", K::Edit, "Move Remote File to this directory after Download", "", ""},
    {kHttpIn, "CheckBox8", K::CheckBox, "Receive file by HTTP", "", "", kHidden},
    {kHttpIn, "cbURL", K::ComboBox, "URL", "", ""},
    {kHttpIn, "cbProtocol", K::ComboList, "Protocol", "1.0", kProtocols},
    {kHttpIn, "cbMethod", K::ComboList, "Method", "", kMethods},
    {kHttpIn, "cbSSL", K::CheckBox, "Use SSL", "", ""},
    {kHttpIn, "edUsername", K::Edit, "Username", "", "", kNoFlags, " Authentication "},
    {kHttpIn, "edPassword", K::Edit, "Password", "", "", kMasked, " Authentication "},
    {kHttpIn, "httpget", K::Edit, "Local File", "", ""},
    {kHttpIn, "SourceFileButton4", K::Button, "Select File", "", ""},
    {kManualIn, "CheckBox26", K::CheckBox, "Manual Input", "", "", kHidden},
    {kManualIn, "ManualEdit1", K::Edit, "Manual Input File Name", "", ""},
    {kManualIn, "SourceFileButton5", K::Button, "Select File", "", ""},

    {"Data Targets", "RadioGroup2", K::RadioGroup, "", "", kKindsTarget},
    {kDstFile, "CheckBox16", K::CheckBox, "File", "", "", kHidden},
    {kDstFile, "destfileedit1", K::Edit, "File Name", "", ""},
    {kDstFile, "TargetFileButton1", K::Button, "Open", "", ""},
    {kDstFile, "ADOtransmapconnection1", K::Edit, "ADO Connection String", "", "", kNoFlags,
     "Target Message Database"},
    {kDstFile, "TargetWizardButton1", K::Button, "...", "", "", kNoFlags, "Target Message Database",
     "ADO Connection Wizard"},
    {kDstFile, "TargetTransID", K::Edit, "Transaction ID", "", "", kNoFlags,
     "Target Message Database"},
    {kDstFile, "TargetNote", K::Note, kTargetNote, "", "", kNoFlags, "Target Message Database"},
    {kDstDb, "CheckBox10", K::CheckBox, "Database Link", "", "", kHidden},
    {kDstDb, "destconnectionstring", K::Edit, "ADO Connection String", "", ""},
    {kDstDb,
     "TargetWizardButton2",
     K::Button,
     "...",
     "",
     "",
     kNoFlags,
     {},
     "ADO Connection Wizard"},
    {kDstDb, "Edit27", K::Edit, "Cache Size", "100", ""},
    {kDstDb, "Edit28", K::Edit, "Time Out", "600", ""},
    {kDstDb, "Edit30", K::Edit, "Block Read Size", "0", ""},
    {kDstDb, "CheckBox12", K::CheckBox, "Save Query Results to File", "", ""},
    {kDstSql, "Memo6", K::Memo, "", "", ""},
    {kDstPar, "StringGrid2", K::Grid, "", kParameterGrid, ""},
    {kDstPar, "TargetAddButton", K::Button, "Add", "", ""},
    {kDstPar, "TargetDeleteButton", K::Button, "Delete", "", ""},
    {kSmtp, "CheckBox1", K::CheckBox, "Send SMTP Mail", "", "", kHidden},
    {kSmtp, "Edit4", K::Edit, "Host: ", "", ""},
    {kSmtp, "Edit5", K::Edit, "Port: ", "25", ""},
    {kSmtp, "Edit6", K::Edit, "User ID: ", "", ""},
    {kSmtp, "Edit20", K::Edit, "Password: ", "", "", kMasked},
    {kSmtp, "ComboBox1", K::ComboList, "Authentication Type: ", "None", kAuthentication},
    {kSmtp, "Edit7", K::Edit, "Name: ", "", "", kNoFlags, "Local Information"},
    {kSmtp, "Edit8", K::Edit, "E-Mail Address: ", "", "", kNoFlags, "Local Information"},
    {kSmtp, "Edit10", K::Edit, "To: ", "", ""},
    {kSmtp, "Edit11", K::Edit, "CC: ", "", ""},
    {kSmtp, "Edit12", K::Edit, "BCC: ", "", ""},
    {kSmtp, "ListBox1", K::ListBox, "Other Attachments", "", ""},
    {kSmtp, "AttachAddButton", K::Button, "Add", "", ""},
    {kSmtp, "AttachRemoveButton", K::Button, "Remove", "", ""},
    {kSmtp, "Edit13", K::Edit, "Subject: ", "", ""},
    {kSmtp, "Memo1", K::Memo, "", "", ""},
    {kSmtp, "Edit21", K::Edit, "Send File Name", "", ""},
    {kSmtp, "TargetFileButton2", K::Button, "Open", "", ""},
    {kSmtp, "CheckBox13", K::CheckBox, "Attach Target File", "", "", kHidden},
    {kFtpUp, "CheckBox6", K::CheckBox, "FTP Upload", "", "", kHidden},
    {kFtpUp, "Edit54", K::Edit, "Host", "ftp.", ""},
    {kFtpUp, "Edit55", K::Edit, "Port", "21", ""},
    {kFtpUp, "Edit56", K::Edit, "User ID", kFtpGuest, ""},
    {kFtpUp, "Edit57", K::Edit, "Password", kFtpPassword, "", kMasked},
    {kFtpUp, "Edit26", K::Edit, "Remote File", "", ""},
    {kFtpUp, "Edit25", K::Edit, "Local File", "", ""},
    {kFtpUp, "TargetFileButton3", K::Button, "Open", "", ""},
    {kHttpOut, "CheckBox25", K::CheckBox, "Send file by HTTP", "", "", kHidden},
    {kHttpOut, "sendurl", K::ComboBox, "URL", "", ""},
    {kHttpOut, "sendprotocol", K::ComboList, "Protocol", "1.0", kProtocols},
    {kHttpOut, "sendmethod", K::ComboList, "Method", "", kMethods},
    {kHttpOut, "SendSSL", K::CheckBox, "Use SSL", "", ""},
    {kHttpOut, "senduser", K::Edit, "Username", "", "", kNoFlags, " Authentication "},
    {kHttpOut, "sendpass", K::Edit, "Password", "", "", kMasked, " Authentication "},
    {kHttpOut, "httpport", K::Edit, "Port", "443", "", kNoFlags, " Authentication "},
    {kHttpOut, "sendfile", K::Edit, "Filename", "", "", kNoFlags, " Post from file "},
    {kHttpOut, "TargetFileButton4", K::Button, "Open", "", "", kNoFlags, " Post from file "},
    {kHttpOut, "sendcontenttype", K::Edit, "Content-Type", "", "", kNoFlags, " Post from file "},
    {kHttpOut, "exhead1", K::Edit, "", "", "", kNoFlags, "Extra Headers"},
    {kHttpOut, "exhead2", K::Edit, "", "", "", kNoFlags, "Extra Headers"},
    {kHttpOut, "exhead3", K::Edit, "", "", "", kNoFlags, "Extra Headers"},
    {kHttpOut, "exhead4", K::Edit, "", "", "", kNoFlags, "Extra Headers"},
    {kHttpOut, "exhead5", K::Edit, "", "", "", kNoFlags, "Extra Headers"},
    {kManualOut, "CheckBox11", K::CheckBox, "Manual Input", "", "", kHidden},
    {kManualOut, "ManualEdit2", K::Edit, "Manual Input File Name", "", ""},
    {kManualOut, "TargetFileButton5", K::Button, "Open", "", ""},

    {"Source File View", "SourceView", K::Grid, "", "2x2", ""},
    {"Target File View", "TargetGrid", K::Grid, "", "2x2", ""},
    {"Source File View", "MemoError", K::Memo, "", "", "", kNoFlags, " Error Log"},
    {"Target File View", "MemoErrorT", K::Memo, "", "", "", kNoFlags, " Error Log"},
};

// The business partner form has a single page control at the root, so its four pages are one level
// deep and none of its paths contains '>'.
constexpr std::array kBpPageControls = {PageControlSpec{"", "PageControl2"}};

// Page captions of PageControl2. Each constant is the whole page path of its rows in kBpControls.
constexpr std::string_view kDirs = "Directories";
constexpr std::string_view kErrors = "Error Control";
constexpr std::string_view kOptions = "Options";
constexpr std::string_view kLog = "Transaction Log";
// Used only as a group caption. ADOdbservconnection has an empty caption of its own, and its
// wizard button and the server note share the same group.
constexpr std::string_view kServer = "Server ADO Connection String";
// Group caption for six Options rows, which appear in the same order as the parts of this caption,
// from TEXT1 to EXTension.
constexpr std::string_view kAutoPattern =
    "Target File AUTO Pattern     (TEXT1 YYMMDD HHMMSS TEXT2  JOB . EXT)";

// The grids here carry the sizes '3x9' and '7x2', and Gridtitles below fills StringGrid1's header
// row and first column. The Directories page also holds four hidden edits and the hidden 'Require
// Login' and 'Welcome Form' check boxes (CheckBox8 and welcomecheck).
constexpr ControlLayout kBpControls[] = {
    {kDirs, "BizDesc", K::Edit, "Business Partner Name", "", ""},
    {kDirs, "Edit36", K::Edit, "Error Log Directory", "", ""},
    {kDirs, "ErrorLogButton", K::Button, "...", "", "", kNoFlags, {}, "Select Error Log Directory"},
    {kDirs, "Edit3", K::Edit, "Processed Files Directory", "", ""},
    {kDirs,
     "ProcessedButton",
     K::Button,
     "...",
     "",
     "",
     kNoFlags,
     {},
     "Select Processed Files Directory"},
    {kDirs, "ProcessedNote", K::Note,
     "If defined, source and/or target files will be moved to this directory after translation.",
     "", ""},
    {kDirs, "procbox", K::ComboList, "Apply to Source and/or Target Files", "Source",
     "Source|Target|Both"},
    {kDirs, "StringGrid1", K::Grid, "", "3x9", ""},
    {kDirs, "ADOdbservconnection", K::Edit, "", "", "", kNoFlags, kServer},
    {kDirs, "ServerWizardButton", K::Button, "...", "", "", kNoFlags, kServer,
     "ADO Connection Wizard"},
    {kDirs, "ServerNote", K::Note, "* For Server Version only", "", "", kNoFlags, kServer},
    {kDirs, "rtndiredit", K::Edit, "Routines Directory", "", "", kHidden},
    {kDirs, "Edit50", K::Edit, "Project Documentation Directory", "", "", kHidden},
    {kDirs, "Edit48", K::Edit, "Backup Directory", "", "", kHidden},
    {kDirs, "Edit49", K::Edit, "Temporary Files Dir.", "", "", kHidden},
    {kDirs, "CheckBox8", K::CheckBox, "Require Login", "", "", kHidden},
    {kDirs, "welcomecheck", K::CheckBox, "Welcome Form", "", "", kHidden},

    {kErrors, "CheckBox15", K::CheckBox, "No Mapping Errors Allowed", "", ""},
    {kErrors, "MappingNote", K::Note,
     "If checked, no further processing after source mapping will be performed.", "", ""},
    {kErrors, "sourceerdir", K::Edit, "Processed With Error Source Files Directory", "", ""},
    {kErrors,
     "SourceErrorButton",
     K::Button,
     "...",
     "",
     "",
     kNoFlags,
     {},
     "Select Processed With Error Source Files Directory"},
    {kErrors, "SourceErrorNote", K::Note,
     "If defined, source files processed with error will be moved to this directory after "
     "translation.",
     "", ""},
    {kErrors, "CheckBox2", K::CheckBox, "No Translation Errors Allowed", "", ""},
    {kErrors, "TranslationNote", K::Note,
     "If checked, no further processing after Translation will be performed.", "", ""},
    {kErrors, "Targeterdir", K::Edit, "Processed With Error Target Files Directory", "", ""},
    {kErrors,
     "TargetErrorButton",
     K::Button,
     "...",
     "",
     "",
     kNoFlags,
     {},
     "Select Processed With Error Target Files Directory"},
    {kErrors, "TargetErrorNote", K::Note,
     "If defined, target files processed with error will be moved to this directory after "
     "translation.",
     "", ""},
    {kErrors, "CheckBox18", K::CheckBox, "No Error Check on Destination File", "", ""},
    {kErrors, "DestinationNote", K::Note,
     "If checked, the target file is not checked against the target message after translation.", "",
     ""},
    {kErrors, "SaveMapBox", K::CheckBox, "Save Mapping", "", "", kChecked},
    {kErrors, "SaveMapNote", K::Note,
     "If checked, every run keeps the mapping of its source and target files.", "", ""},
    {kErrors, "CheckBox23", K::CheckBox, "Allow extended character set", "", ""},
    {kErrors, "Edit53", K::Edit, "Exclude characters", "", ""},
    {kErrors, "unicodecheckbox", K::CheckBox, "Allow UNICODE character set", "", ""},
    {kErrors, "CheckBox21", K::CheckBox, "Ignore Trailing Blanks Error", "", ""},
    {kErrors, "CheckBox22", K::CheckBox, "Ignore Leading Zeros Error", "", ""},
    {kErrors, "CheckBox19", K::CheckBox, "Error Log Notification (all error logs)", "", ""},
    {kErrors, "CheckBox20", K::CheckBox, "Error Log Notification (only if errors found)", "", ""},
    {kErrors, "NotificationNote", K::Note,
     "If checked, all error logs will be e-mailed to the  following addresses.", "", ""},
    {kErrors, "Edit43", K::Edit, "Host: ", "", ""},
    {kErrors, "Edit44", K::Edit, "Port: ", "25", ""},
    {kErrors, "Edit45", K::Edit, "User ID: ", "", ""},
    {kErrors, "Edit52", K::Edit, "Password: ", "", "", kMasked},
    {kErrors, "ComboBox2", K::ComboList, "Authentication Type: ", "None", kAuthentication},
    {kErrors, "Edit46", K::Edit, "To: ", "", ""},
    {kErrors, "Edit47", K::Edit, "CC: ", "", ""},

    {kOptions, "Edit35", K::Edit, "Transaction Control Number", "0", ""},
    {kOptions, "Edit33", K::Edit, "ISA Interchange Control Number", "0", ""},
    {kOptions, "Edit34", K::Edit, "SELECT/INSERT Values Separator", "+", ""},
    {kOptions, "Edit21", K::Edit, "INSERT Default Null Value", "", ""},
    {kOptions, "Edit51", K::Edit, "ePartner", "", ""},
    {kOptions, "CheckBox14", K::CheckBox, "American Date Format", "", ""},
    {kOptions, "Edit37", K::Edit, "Functional Acknowledgement Scenario", "", ""},
    {kOptions, "AckScenarioButton", K::Button, "...", "", ""},
    {kOptions, "Edit38", K::Edit, "Functional Acknowledgement Data Directory", "", ""},
    {kOptions,
     "AckFolderButton",
     K::Button,
     "...",
     "",
     "",
     kNoFlags,
     {},
     "Select Functional Acknowledgement Data Directory"},
    {kOptions, "ComboBox3", K::ComboList, "Apply to Source or Target File", "Source",
     "Source|Target"},
    {kOptions, "Edit40", K::Edit, "TEXT1", "", "", kNoFlags, kAutoPattern},
    {kOptions, "CheckBox10", K::CheckBox, "Date (YYMMDD)", "", "", kNoFlags, kAutoPattern},
    {kOptions, "CheckBox11", K::CheckBox, "Time (HHMMSS)", "", "", kNoFlags, kAutoPattern},
    {kOptions, "Edit41", K::Edit, "TEXT2", "", "", kNoFlags, kAutoPattern},
    {kOptions, "CheckBox12", K::CheckBox, "Transaction Control Number", "", "", kNoFlags,
     kAutoPattern},
    {kOptions, "Edit42", K::Edit, "EXTension", "", "", kNoFlags, kAutoPattern},
    {kOptions, "CheckBox16", K::CheckBox, "Clean CR/LF in source file", "", ""},
    {kOptions, "CheckBox17", K::CheckBox, "Clean CR/LF in target file", "", ""},
    {kOptions, "Wrapbox", K::CheckBox, "Wrap (80)", "", ""},

    {kLog, "StringGrid2", K::Grid, "", "7x2", ""},
    {kLog, "Memo1", K::Memo, "", "", ""},
};

}  // namespace

// The scenario form's layout: type name 'TScForm', its title, kScPageControls and kScControls.
const FormLayout kScFormLayout{"TScForm", "Scenario Control", kScPageControls, kScControls};
// Same shape for the business partner form, with its one page control.
const FormLayout kBpFormLayout{"TBpForm", "Business Partner Control", kBpPageControls, kBpControls};

// Works on a FormModel built from kBpFormLayout; if its StringGrid1 has no rows, the function
// returns without change.
void Gridtitles(FormModel& bpForm) {
  // 'StringGrid1' is the Directories grid named in kBpControls; the scenario form's StringGrid1 is
  // a different control in another table.
  Control& grid = bpForm["StringGrid1"];
  if (grid.cells.empty()) return;
  // Row 0 is replaced whole by three headers, whatever width it had before, so afterwards row 0
  // has exactly three cells.
  grid.cells[0] = {"FILE TYPE", "FILE EXTENTION", "DIRECTORY"};
  // The loop stops at whichever ends first, the grid's rows or the directory kinds. For example,
  // with 9 rows and 5 kinds, rows 1 to 5 get names and rows 6 to 8 keep their cells; with 3 rows,
  // only kinds 0 and 1 are written.
  for (std::size_t row = 1; row < grid.cells.size() && row <= runner::kDirectoryKinds.size();
       ++row) {
    // Row r shows kind r-1 because row 0 holds the headers. Only column 0 is touched, so each
    // written row must already have at least one cell, and its extension and directory cells keep
    // what they had.
    grid.cells[row][0] = runner::kDirectoryKinds[row - 1].typeName;
  }
}

}  // namespace shell
