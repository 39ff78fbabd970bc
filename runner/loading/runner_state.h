// The state of one runner call: everything a scenario run reads and writes
// between the four inputs of the automation call and its four outputs. The
// automation layer creates one RunnerState for each call and releases it at
// the call's end, also when the call fails, so nothing of one call reaches
// the next one: every file and lock it holds and its database connection
// are released with it.
//
// The settings land in plain records: the configuration values, the eight
// run directories, the scenario holder (the scenario file's arguments and
// its two data links), the partner holder (the partner file's keys), then
// the values of the job being run and of the last translation. Members
// that the rest of the runner knows by the holder's field name keep that
// name (`FileEdit`, `DestDbEdit`); the partner's settings are read through
// their keys (SettingsRecord::Value(Key::ErrorLogDir)).
//
// Dates and times come from the clock of the state, formatted through the
// regional settings block, so that tests pin both.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/append_file.h"
#include "platform/base/file_lock.h"
#include "platform/odbc/connection.h"
#include "platform/settings/settings_store.h"
#include "runner/settings/data_link_file.h"
#include "runner/settings/directory_table.h"
#include "runner/settings/settings_keys.h"

namespace runner {

// The local date and time of now; tests give a fixed one.
using Clock = std::function<std::tm()>;
Clock LocalClock();

// The scenario holder: one scenario's settings, as read from the scenario
// file and its two data-link files, completed to full paths.
struct ScenarioHolder {
  std::string BatchEdit;       // the scenario file being run
  std::string Scenarioedit;    // argument 2: the partner file
  std::string FormatEdit;      // argument 3: the source message definition
  std::string destformatedit;  // argument 4: the target message definition
  std::string FileEdit;        // argument 5: the source file or file mask
  std::string FIlterEdit;      // argument 6: the crosswalk
  std::string DestFileEdit;    // argument 7: the target file
  std::string DBedit;          // argument 8: the source data link; "@" none
  std::string DestDbEdit;      // argument 9: the target data link; "@" none
  bool debugbox = false;       // on-line debugging ("@" in the product word)
  bool SaveMapping = true;     // off with the partner's "SAVMAP+N"

  // The data links as loaded; nothing while a side has none.
  std::optional<DataLink> sourceLink;
  std::optional<DataLink> targetLink;
  // Connection and command time-outs of the link connection: a link's
  // "Time Out" above 600 seconds replaces them, the target's last.
  odbc::ConnectionOptions linkConnection;
};

// The job being run: its number and counters, the files it writes, and the
// locks and files it holds open until it ends.
struct JobValues {
  std::string jobNumber;           // decimal text
  std::string interchangeCounter;  // as read at the job's start
  std::string errorLogPath;
  std::string mappingFilePath;  // source or destination mapping file
  // Fields 1 to 10 of the job's run-log line, as opening the job took them;
  // writing the run logs adds the last five.
  std::vector<std::string> runLogFields;
  base::AppendFile errorLog;  // open between the job's steps
  base::FileLock jobLock;     // the partner's job lock, held until the job ends
  bool jobRecorded = false;   // the partner's job journal holds this job
};

// The values of the last translation and of the file being processed. They
// start anew with every call and every source file: E and R at -1, the
// counts of no result, so a translation that fails never leaves an earlier
// file's counts behind.
struct TranslationValues {
  std::string resultString;
  int errorCount = -1;        // E
  int recordCount = -1;       // R
  int sourceErrorCount = 0;   // SE
  int sourceRecordCount = 0;  // SR
  int targetRecordCount = 0;  // TR
  std::string interchangeAfterRun;
  std::string ackMarkers;
  std::string sourceAckMarkers;
  std::string keywordValues;  // "|"-terminated items
  std::string errorRecords;   // six "|"-terminated items per error
  std::string recordSide;     // "S" or "T", stored with keyword and error rows
  int ackSwitch = 0;
  int databaseRowsSwitch = 0;
  int sideFlag = 0;  // 0 while the source is handled, 1 for the target
  std::string errorLine;
  // Statements and records of the database steps that failed since their
  // errors were last counted into E.
  int databaseErrors = 0;
};

struct RunnerState {
  // The inputs of the call, with HomeDir the directory every relative name
  // resolves against.
  RunnerState(std::string ProdName, std::string BatchFile, std::string ProdIni, std::string HomeDir,
              Clock clock = LocalClock());
  RunnerState(const RunnerState&) = delete;
  RunnerState& operator=(const RunnerState&) = delete;
  ~RunnerState() { Release(); }

  // Fresh holders for the next scenario of the call; AckSide, NotifyAuthKind
  // and SmtpAuthKind back at their defaults, so nothing of one scenario's
  // partner or links carries over to the next one.
  void StartScenario();
  // Closes the error log and the run database and releases the job lock:
  // what the end of a scenario, or of the call, lets go of.
  void Release() noexcept;

  // Date and time of now as files write them: the short date, a blank and
  // the long time of the regional settings.
  std::string NowText() const;

  std::string ProdName;
  std::string BatchFile;
  std::string ProdIni;
  std::string HomeDir;

  // Configuration values.
  std::string ProjectCode;
  bool ShowWelcome = false;
  // The eight run directories: the configuration's table, then the rows of
  // the partner file's table.
  Directories directories;

  ScenarioHolder scenario;
  SettingsRecord partner;       // the partner holder
  std::string partnerFile;      // the partner file as the scenario names it
  std::string BusinessPartner;  // its file name up to ".ini"
  std::string NextScenario;     // run after this one by a whole-scenario run
  std::string savedProductName;
  std::string sourcePrefix;
  std::string targetPrefix;
  // A target "AUTO" that a source-side-only run leaves to the whole run to
  // name: the target field before and after that name (both empty for a
  // bare "AUTO"); nothing when the run builds or reads its target.
  std::optional<std::pair<std::string, std::string>> unbuiltTarget;
  int crosswalkSwitch = 0;

  // "S" (acknowledge on the source translation) or "D" (on the target
  // check); 0 for "None" and 1 for "Simple Login".
  std::string AckSide = "S";
  int NotifyAuthKind = 0;
  int SmtpAuthKind = 0;

  JobValues job;
  TranslationValues translation;
  // Directories this call has cleared of the work files of killed writers.
  std::set<std::string> sweptDirectories;
  // Job numbers this call took ahead from the partner file (JOBCNT+ stored
  // as last, flushed): its next jobs use next to last without a rewrite.
  // They are this call's alone whatever the file holds meanwhile: another
  // runner takes its own block after last.
  struct JobNumberBlock {
    std::string partnerFile;
    int64_t next = 0;
    int64_t last = -1;
  } jobNumbers;
  // Directories of files rewritten without a flush of their own (counters,
  // cleaned sources and targets, acknowledgement input files, the job
  // journal): their file systems are flushed in one go when the scenario
  // ends (FlushDeferredWrites); the partner's counter marks cover a power
  // cut before that (runner/logs/counter_marks.h).
  std::set<std::string> unflushed;

  std::string databaseMode;  // "SOURCE", "DEST" or empty
  std::string scratchFile;

  // Installation settings (the FTP default password of a new link side).
  store::SettingsStore settingsStore;
  // The run database of the partner's "DBSERV+", open while the call uses it.
  std::unique_ptr<odbc::Connection> runDatabase;

  Clock clock;
};

// A stored name as a path that depends on no working directory: an empty
// name is homeDir itself, a relative one (holding "\" or "/" or not) is
// joined to homeDir, and an absolute one is kept; "\" becomes "/".
std::string AtHome(std::string_view homeDir, std::string_view name);

}  // namespace runner
