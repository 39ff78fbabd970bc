#include "engine/translator/translator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/engine_error.h"
#include "engine/definitions/definition_cache.h"
#include "engine/definitions/message_definition.h"
#include "engine/reporting/error_log.h"
#include "engine/reporting/mapping_log.h"
#include "engine/writing/crosswalk.h"
#include "engine_test_files.h"
#include "platform/base/file_stamp.h"
#include "platform/base/regional.h"
#include "run_settings_support.h"

namespace norq {
namespace {

using engine_test::DataFile;
using engine_test::OpenDescriptorCount;
using engine_test::OwnDirectory;
using engine_test::ReadFile;
using engine_test::WriteFile;

using engine_test::MaskTimes;

class Translation : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = OwnDirectory();
    base::Regional() = base::RegionalSettings();
    settings_ = engine_test::RunSettingsIn(dir_);
    settings_.SourceFile = DataFile("orders.txt");
    settings_.SourceMapFile = DataFile("orders.for");
    settings_.DestMapFile = DataFile("orders.for");
    settings_.FilterFile = DataFile("orders.fil");
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  RunSettings settings_;
  Engine engine_;
};

TEST_F(Translation, AppendsToTheErrorFileAfterItsOldContent) {
  WriteFile(settings_.ErrorFile, "earlier run\r\nERRORS = 3\r\n");
  // Without a source definition nothing is recognized: every non-empty
  // record is an unrecognized segment and only the empty one stays counted.
  EXPECT_EQ(engine_.Translate(settings_), "0/4/0////");
  EXPECT_EQ(MaskTimes(ReadFile(settings_.ErrorFile)),
            "earlier run\r\nERRORS = 3\r\n"
            "START: <time>\r\nERRORS = 0\r\nEND: <time>\r\n");
}

TEST_F(Translation, CreatesAMissingErrorFile) {
  engine_.Translate(settings_);
  EXPECT_EQ(MaskTimes(ReadFile(settings_.ErrorFile)),
            "START: <time>\r\nERRORS = 0\r\nEND: <time>\r\n");
}

TEST_F(Translation, RewritesTheMappingFileEveryRun) {
  for (const bool mappingLog : {true, false}) {
    SCOPED_TRACE(mappingLog);
    WriteFile(settings_.AutoMapFile, "#1\tHDR\t\tORDERNO\t\r\n\t()\tPO-1\r\n");
    settings_.mappingLog = mappingLog;
    engine_.Translate(settings_);
    // Two lines per recognized segment (record 3 is empty and recognizes
    // nothing); with the log off only the two closing lines remain.
    EXPECT_EQ(ReadFile(settings_.AutoMapFile),
              mappingLog ? "#1\tHDR\t\tORDERNO\t\tORDERDATE\t\r\n\t()\tPO-1\t31012024\r\n"
                           "#2\tLIN\t\tITEM\t\tQTY\t\r\n\t()\tWIDGET\t12\r\n"
                           "#4\tLIN\t\tITEM\t\tQTY\t\r\n\t()\tBOLT\t7\r\n"
                         : "\r\n\r\n");
  }
}

TEST_F(Translation, ResultCountsEveryRecordReadAndCarriesTheInterchangeNumber) {
  struct Case {
    const char* source;
    const char* isaNum;
    const char* result;
  };
  const Case cases[] = {
      {"", "0", "0/0/0////"},
      {"HDR\tPO-9\t31012024\r\n", "41", "0/1/41////"},
      {"LIN\tX\t1\nLIN\tY\t2", "0", "0/2/0////"},
      {"\r\n\r\n\r\n", "007", "0/3/007////"},
  };
  for (const Case& c : cases) {
    WriteFile(Path("source.txt"), c.source);
    settings_.SourceFile = Path("source.txt");
    settings_.IsaNum = c.isaNum;
    EXPECT_EQ(engine_.Translate(settings_), c.result) << c.source;
  }
}

TEST_F(Translation, CreatesTheTargetOnlyWhenOneIsNamed) {
  engine_.Translate(settings_);
  EXPECT_FALSE(std::filesystem::exists(Path("target.txt")));

  WriteFile(Path("target.txt"), "left from before\r\n");
  settings_.DestFile = Path("target.txt");
  engine_.Translate(settings_);
  EXPECT_EQ(ReadFile(Path("target.txt")).find("left from before"), std::string::npos);
}

TEST_F(Translation, DefinitionsAreOptionalExceptTheSourceItself) {
  settings_.SourceMapFile.clear();
  settings_.DestMapFile.clear();
  settings_.FilterFile.clear();
  // Without a source definition nothing is recognized: every non-empty
  // record is an unrecognized segment and only the empty one stays counted.
  EXPECT_EQ(engine_.Translate(settings_), "3/1/0///1|S1|||||1|S1|||||2|S1|||||/");
}

// A target is checked by translating it as a source of its own definition:
// the markers of its title records are no formula there.
TEST_F(Translation, ATargetWithTitleRecordsReadsBackAgainstItsOwnDefinition) {
  for (const std::string marker : {"@HEADER@", "@TRAILER@"}) {
    SCOPED_TRACE(marker);
    std::string definition = ReadFile(DataFile("crosswalk/flat.for"));
    const std::string header = "RECDIC+@HEADER@";
    definition.replace(definition.find(header), header.size(), "RECDIC+" + marker);
    WriteFile(Path("flat.for"), definition);
    settings_.SourceFile = DataFile("crosswalk/flat.golden");
    settings_.SourceMapFile = Path("flat.for");
    settings_.DestMapFile.clear();
    settings_.FilterFile.clear();
    settings_.mapSwitch = 0;
    const std::string result = engine_.Translate(settings_);
    EXPECT_EQ(result.substr(0, result.find('/')), "0") << ReadFile(settings_.ErrorFile);
  }
}

TEST_F(Translation, AFailedRunNamesTheFileClosesEverythingAndTheNextRunWorks) {
  struct Case {
    const char* what;
    std::string RunSettings::*field;
    std::string path;
  };
  const Case cases[] = {
      {"source definition", &RunSettings::SourceMapFile, Path("missing.for")},
      {"target definition", &RunSettings::DestMapFile, Path("missing-target.for")},
      {"crosswalk", &RunSettings::FilterFile, Path("missing.fil")},
      {"source", &RunSettings::SourceFile, Path("missing.txt")},
      {"error file", &RunSettings::ErrorFile, Path("no-such-dir/error.log")},
      {"mapping file", &RunSettings::AutoMapFile, Path("no-such-dir/map.txt")},
      {"target", &RunSettings::DestFile, Path("no-such-dir/target.txt")},
  };
  const int descriptors = OpenDescriptorCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSettings broken = settings_;
    broken.*c.field = c.path;
    try {
      engine_.Translate(broken);
      ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
      EXPECT_EQ(e.subject(), c.path);
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    // Without a source definition nothing is recognized: every non-empty
    // record is an unrecognized segment and only the empty one stays counted.
    EXPECT_EQ(engine_.Translate(settings_), "0/4/0////");
  }
}

TEST_F(Translation, SeparatorsOfThePreviousSourceStayUntilASourceSetsItsOwn) {
  WriteFile(Path("edifact.for"), "FORMAT6+EDIFACT;+.\\*!\r\n");
  WriteFile(Path("lines.for"), "FORMAT6+TAB\r\n");
  WriteFile(Path("source.txt"), "UNH+1\r\n");
  settings_.SourceFile = Path("source.txt");
  settings_.DestMapFile.clear();
  settings_.FilterFile.clear();

  settings_.SourceMapFile = Path("edifact.for");
  engine_.Translate(settings_);
  settings_.SourceMapFile = Path("lines.for");
  engine_.Translate(settings_);
  const Separators& kept = engine_.separators();
  EXPECT_EQ(kept.componentSeparator, ';');
  EXPECT_EQ(kept.releaseCharacter, '\\');
  EXPECT_EQ(kept.repetitionCharacter, '*');
  EXPECT_EQ(kept.segmentTerminator, '!');
}

// Driving the mapping lines and the error log on a state of our own.
class RunFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = OwnDirectory();
    settings_.AutoMapFile = (dir_ / "map.txt").string();
    settings_.ErrorFile = (dir_ / "error.log").string();
  }

  std::unique_ptr<RunState> NewState() {
    auto state = std::make_unique<RunState>(settings_, Separators());
    state->files.mapFile.Create(settings_.AutoMapFile, "mapping file");
    state->files.errorLog.Append(settings_.ErrorFile, "error file");
    return state;
  }

  std::filesystem::path dir_;
  RunSettings settings_;
};

TEST_F(RunFiles, MappingLinesHoldOneCellPerElementAndTheLoopInFront) {
  struct Case {
    const char* what;
    bool mappingLog;
    bool stepDialogs;
    const char* segmentSeparator;
    const char* expected;
  };
  const Case cases[] = {
      {"plain", true, false, "*",
       "#7\tN1\t*\t98\t*\t93\t\t66\t\r\n"
       "\t(N1)\tST\tACME\t\r\n"},
      {"tab after the segment id", true, false, "\t",
       "#7\tN1\t\t98\t*\t93\t\t66\t\r\n"
       "\t(N1)\tST\tACME\t\r\n"},
      {"step dialogs", true, true, "*",
       "#7\tN1\t*\t98\t*\t93\t\t66\t\r\n"
       "\t(N1) 2.3\tST\tACME\t\r\n"},
      {"mapping log off", false, false, "*", "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings_.mappingLog = c.mappingLog;
    settings_.stepDialogs = c.stepDialogs;
    auto state = NewState();
    state->source.RecordCount = 7;
    state->recognition.SegmentId = "N1";
    state->recognition.SetSegmentSeparator(c.segmentSeparator);
    state->recognition.loopCount = 2;
    state->recognition.segmentUses = 3;
    StartMapLines(*state);
    AddMapElement(*state, "98", "*", "ST");
    AddMapElement(*state, "93", "\t", "ACME");
    AddMapElement(*state, "66", "", "");
    CloseMapValues(*state, "N1");
    WriteMapLines(*state);
    CloseTranslation(*state);
    EXPECT_EQ(ReadFile(settings_.AutoMapFile), c.expected);
  }
}

TEST_F(RunFiles, WriteErrorLogWritesTheLineAndMovesThePendingRecord) {
  auto state = NewState();
  state->reporting.LogLine = "D1 : Mandatory Data Element Missing (D.E.353 PO: 2 /BEG PO: 3 )";
  state->reporting.PendingErrorRecord = "4|D1||BEG|353||";
  WriteErrorLog(*state);
  state->reporting.LogLine = "RECORD #4 : BEG*00";
  WriteErrorLog(*state);
  EXPECT_EQ(state->reporting.ErrorRecords, "4|D1||BEG|353||");
  EXPECT_EQ(state->reporting.PendingErrorRecord, "");
  CloseTranslation(*state);
  EXPECT_EQ(ReadFile(settings_.ErrorFile),
            "D1 : Mandatory Data Element Missing (D.E.353 PO: 2 /BEG PO: 3 )\r\n"
            "RECORD #4 : BEG*00\r\n");
}

TEST(TranslationResultText, SixFieldsEachEndedBySlash) {
  RunSettings settings;
  settings.IsaNum = "42";
  RunState state(settings, Separators());
  EXPECT_EQ(TranslationResult(state), "0/0/42////");
  state.reporting.ErrorCount = 2;
  state.source.RecordCount = 12;
  state.reporting.AckMarkers = "SENTACK";
  state.formula.KeywordValues = "K1|K2|";
  state.reporting.ErrorRecords = "4|D1||BEG|353||5|S1|||||";
  EXPECT_EQ(TranslationResult(state), "2/12/42/SENTACK/K1|K2|/4|D1||BEG|353||5|S1|||||/");
}

// Two names of one file that is still to be made: the run writes it as it
// writes one file under two names that exist already (each handle in the
// order it is used), never by the ways kept for files of their own.
TEST_F(Translation, TwoNamesOfOneNewFileAreWrittenAsOneFile) {
  std::filesystem::create_directories(dir_ / "sub");
  settings_.mappingLog = false;
  // Every other file named is a file of its own.
  std::filesystem::copy_file(settings_.DestMapFile, Path("dest.for"));
  settings_.DestMapFile = Path("dest.for");
  const struct {
    const char* name;
    std::string RunSettings::*other;  // named like the mapping file
    std::string spelling;
  } cases[] = {
      {"target, the same name", &RunSettings::DestFile, Path("one.txt")},
      {"target, through a directory and back", &RunSettings::DestFile, Path("sub/../one.txt")},
      {"target, with ./", &RunSettings::DestFile, (dir_ / "." / "one.txt").string()},
      {"error file, through a directory and back", &RunSettings::ErrorFile,
       Path("sub/../one.txt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunSettings settings = settings_;
    settings.AutoMapFile = Path("one.txt");
    settings.*c.other = c.spelling;
    std::filesystem::remove(Path("one.txt"));
    engine_.Translate(settings);
    const std::string made = MaskTimes(ReadFile(Path("one.txt")));
    WriteFile(Path("one.txt"), "");
    engine_.Translate(settings);
    EXPECT_EQ(made, MaskTimes(ReadFile(Path("one.txt"))));
    EXPECT_FALSE(made.empty());
  }
}

// The mapping file is overwritten in place: nothing of its old content may
// survive a run, a failed one either.
TEST_F(Translation, NothingOfAnOldMappingFileSurvives) {
  const std::string old(5000, 'x');
  settings_.mappingLog = false;

  WriteFile(settings_.AutoMapFile, old);
  engine_.Translate(settings_);
  EXPECT_EQ(ReadFile(settings_.AutoMapFile), "\r\n\r\n");

  WriteFile(settings_.AutoMapFile, old);
  RunSettings failing = settings_;
  failing.SourceMapFile = Path("missing.for");
  EXPECT_THROW(engine_.Translate(failing), EngineError);
  EXPECT_EQ(ReadFile(settings_.AutoMapFile), "");

  // A mapping file that is also the source: emptied before the source is
  // read.
  RunSettings shared = settings_;
  shared.SourceFile = settings_.AutoMapFile;
  WriteFile(shared.SourceFile, ReadFile(settings_.SourceFile));
  EXPECT_EQ(engine_.Translate(shared), "0/0/0////");
  EXPECT_EQ(ReadFile(settings_.AutoMapFile), "\r\n\r\n");
}

// New bytes of the same size under the old modification time: a change
// only a reader of the bytes can notice.
void RewriteUnnoticed(const std::string& path, const std::string& bytes) {
  const auto stamp = std::filesystem::last_write_time(path);
  WriteFile(path, bytes);
  std::filesystem::last_write_time(path, stamp);
}

// A run that names each file once takes its definitions' stamps along with
// its look at the files it names. A definition changed between two runs in a
// way only its bytes show (size and modification time kept) must still be
// read again: the second run sees what a run with nothing kept sees.
TEST_F(Translation, EveryRunReadsItsDefinitionsAsTheyAreNow) {
  struct SettleAtOnce {
    std::chrono::nanoseconds before = base::SetSettleTime(-std::chrono::hours(1));
    ~SettleAtOnce() { base::SetSettleTime(before); }
  } settled;
  settings_.DestFile = Path("target.txt");
  const struct {
    const char* name;
    std::string RunSettings::*path;
    const char* original;
  } definitions[] = {
      {"source definition", &RunSettings::SourceMapFile, "orders.for"},
      {"target definition", &RunSettings::DestMapFile, "orders.for"},
      {"crosswalk", &RunSettings::FilterFile, "orders.fil"},
  };
  for (const auto& d : definitions) settings_.*d.path = Path(std::string("own-") + d.name);
  const auto run = [&] {
    const std::string result = engine_.Translate(settings_);
    return result + "\n" + ReadFile(settings_.DestFile) + ReadFile(settings_.AutoMapFile);
  };
  for (const auto& changed : definitions) {
    SCOPED_TRACE(changed.name);
    for (const auto& d : definitions) WriteFile(settings_.*d.path, ReadFile(DataFile(d.original)));
    const std::string before = run();
    ASSERT_EQ(run(), before);  // the second run trusts the stamps
    std::string text = ReadFile(settings_.*changed.path);
    text.replace(text.find("LIN"), 3, "LIX");
    RewriteUnnoticed(settings_.*changed.path, text);
    const std::string after = run();
    EXPECT_NE(after, before);
    ClearDefinitionCache();
    EXPECT_EQ(run(), after);
  }
}

class CrosswalkFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = OwnDirectory(); }
  std::filesystem::path dir_;
};

TEST_F(CrosswalkFile, ReadsTheModeWordAndRowsOfEightCells) {
  const std::string path = (dir_ / "x.fil").string();
  std::string text = "FILTER+SIMPLE\r\nFILTER1+EDIT\r\nFILTER2+a.for\r\nFILTER3+b.for\r\n";
  for (int cell = 0; cell < 8; ++cell) text += "MAP+r1." + std::to_string(cell) + "\r\n";
  for (int cell = 0; cell < 8; ++cell) text += "MAP+r2." + std::to_string(cell) + "\r\n";
  for (int cell = 0; cell < 5; ++cell) text += "MAP+cut\r\n";
  WriteFile(path, text);

  RunSettings settings;
  settings.FilterFile = path;
  RunState state(settings, Separators());
  LoadFilter(state);
  EXPECT_EQ(state.definitions.crosswalkWord, "SIMPLE");
  ASSERT_EQ(state.definitions.Tfiltergrid.size(), 3u);
  EXPECT_EQ(state.definitions.Tfiltergrid[0], TableRow(9));
  EXPECT_EQ(state.definitions.Tfiltergrid[1][kCrosswalkSourceSegment], "r1.0");
  EXPECT_EQ(state.definitions.Tfiltergrid[2][kCrosswalkAfterCommit], "r2.7");
  EXPECT_EQ(state.definitions.Tfiltergrid[2][kCrosswalkHeaderMarker], "");
}

// Parsed files are kept between runs; each run must still see the file as it
// is now, and get tables of its own.
TEST_F(CrosswalkFile, EachRunSeesTheFileAsItIsNowInTablesOfItsOwn) {
  const std::string path = (dir_ / "x.fil").string();
  const auto text = [](char last) {
    std::string t = "FILTER+NOEDIT\r\n";
    for (int cell = 0; cell < 7; ++cell) t += "MAP+c" + std::to_string(cell) + "\r\n";
    return t + "MAP+" + last + "\r\n";
  };
  WriteFile(path, text('A'));
  RunSettings settings;
  settings.FilterFile = path;

  RunState first(settings, Separators());
  LoadFilter(first);
  first.definitions.Tfiltergrid.Set(1, kCrosswalkHeaderMarker, "1");  // a header commit fired
  RunState second(settings, Separators());
  LoadFilter(second);
  EXPECT_EQ(second.definitions.Tfiltergrid[1][kCrosswalkHeaderMarker], "");

  RewriteUnnoticed(path, text('B'));
  RunState third(settings, Separators());
  LoadFilter(third);
  EXPECT_EQ(third.definitions.Tfiltergrid[1][kCrosswalkAfterCommit], "B");

  std::filesystem::remove(path);
  RunState fourth(settings, Separators());
  EXPECT_THROW(LoadFilter(fourth), EngineError);
}

TEST(DefinitionReading, AnEditedDefinitionIsReadAnewAndAMissingOneFails) {
  const std::filesystem::path dir = OwnDirectory();
  const std::string path = (dir / "m.for").string();
  const auto text = [](const std::string& id) {
    std::string t = "FORMAT6+FIXED\r\n";
    const std::vector<std::string> cells = {"001", id, "", "M", "n", "1", "1", "", "", "", ""};
    for (const std::string& cell : cells) t += "RECDIC+" + cell + "\r\n";
    return t;
  };
  RunSettings settings;
  settings.SourceMapFile = path;
  WriteFile(path, text("AA"));
  RunState first(settings, Separators());
  LoadSourceMap(first);
  ASSERT_EQ(first.definitions.Tarraysg2.size(), 2u);
  first.definitions.Tarraysg2.Set(1, kSegmentId, "changed by the run");

  RewriteUnnoticed(path, text("BB"));
  RunState second(settings, Separators());
  LoadSourceMap(second);
  EXPECT_EQ(second.definitions.Tarraysg2[1][kSegmentId], "BB");

  std::filesystem::remove(path);
  RunState third(settings, Separators());
  try {
    LoadSourceMap(third);
    FAIL() << "a missing definition must fail";
  } catch (const EngineError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

// Files that have settled are trusted by their stamp and not read again; a
// change must still be seen the next time, whatever it kept of the old file.
// Every file here counts as settled the moment it is written.
TEST(DefinitionReading, ASettledFileIsReadAgainAfterEveryChange) {
  const std::filesystem::path dir = OwnDirectory();
  struct SettleAtOnce {
    std::chrono::nanoseconds before = base::SetSettleTime(-std::chrono::hours(1));
    ~SettleAtOnce() { base::SetSettleTime(before); }
  } settled;
  const auto definition = [](const std::string& id) {
    std::string t = "FORMAT6+FIXED\r\n";
    const std::vector<std::string> cells = {"001", id, "", "M", "n", "1", "1", "", "", "", ""};
    for (const std::string& cell : cells) t += "RECDIC+" + cell + "\r\n";
    return t;
  };
  const auto crosswalk = [](const std::string& last) {
    std::string t = "FILTER+NOEDIT\r\n";
    for (int cell = 0; cell < 7; ++cell) t += "MAP+c" + std::to_string(cell) + "\r\n";
    return t + "MAP+" + last + "\r\n";
  };
  // What each kind of file is read by, and what the run sees of it; stamp:
  // the file as a run looked at it before loading (null: the cache looks).
  using Stamp = std::optional<base::FileStamp>;
  struct Kind {
    const char* name;
    std::string RunSettings::*path;
    std::function<std::string(const std::string&)> text;
    std::function<std::string(RunState&, const Stamp* stamp)> load;
  };
  const Kind kinds[] = {
      {"source definition", &RunSettings::SourceMapFile, definition,
       [](RunState& state, const Stamp* stamp) {
         LoadSourceMap(state, stamp);
         return state.definitions.Tarraysg2[1][kSegmentId];
       }},
      {"target definition", &RunSettings::DestMapFile, definition,
       [](RunState& state, const Stamp* stamp) {
         LoadDestMap(state, stamp);
         return state.definitions.Tarraysg22[1][kSegmentId];
       }},
      {"crosswalk", &RunSettings::FilterFile, crosswalk,
       [](RunState& state, const Stamp* stamp) {
         LoadFilter(state, stamp);
         return state.definitions.Tfiltergrid[1][kCrosswalkAfterCommit];
       }},
  };
  namespace fs = std::filesystem;
  // Each change keeps the size of the file; the run reads it through the
  // link "link" to the file "file", both in dir.
  struct Change {
    const char* name;
    std::function<void(const fs::path& dir, const std::string& bytes)> make;
  };
  const Change changes[] = {
      {"rewritten, modification time one second later",
       [](const fs::path& dir, const std::string& bytes) {
         const auto time = fs::last_write_time(dir / "file");
         WriteFile(dir / "file", bytes);
         fs::last_write_time(dir / "file", time + std::chrono::seconds(1));
       }},
      {"another file renamed over it with the old modification time",
       [](const fs::path& dir, const std::string& bytes) {
         WriteFile(dir / "new", bytes);
         fs::last_write_time(dir / "new", fs::last_write_time(dir / "file"));
         fs::rename(dir / "new", dir / "file");
       }},
      {"the link pointed at another file with the old modification time",
       [](const fs::path& dir, const std::string& bytes) {
         WriteFile(dir / "other", bytes);
         fs::last_write_time(dir / "other", fs::last_write_time(dir / "file"));
         fs::remove(dir / "link");
         fs::create_symlink(dir / "other", dir / "link");
       }},
  };
  // A stamp the run took itself must see what the cache's own look sees.
  for (const bool runLooks : {false, true}) {
    for (const Kind& kind : kinds) {
      for (const Change& change : changes) {
        SCOPED_TRACE(std::string(kind.name) + ": " + change.name +
                     (runLooks ? ", stamp taken by the run" : ""));
        const fs::path files = dir / "files";
        fs::remove_all(files);
        fs::create_directories(files);
        WriteFile(files / "file", kind.text("AA"));
        fs::create_symlink(files / "file", files / "link");
        RunSettings settings;
        settings.*kind.path = (files / "link").string();
        const auto load = [&](RunState& state) {
          const Stamp stamp = base::LookAt(settings.*kind.path).stamp;
          return kind.load(state, runLooks ? &stamp : nullptr);
        };

        RunState first(settings, Separators());
        ASSERT_EQ(load(first), "AA");
        RunState trusted(settings, Separators());  // by the stamp taken at the first read
        ASSERT_EQ(load(trusted), "AA");
        change.make(files, kind.text("BB"));
        RunState second(settings, Separators());
        EXPECT_EQ(load(second), "BB");
      }
    }
  }
}

TEST(CrosswalkModeWord, OnlyEditAndSimpleChooseTheEditMode) {
  EXPECT_EQ(CrosswalkModeOf("EDIT"), CrosswalkMode::Edit);
  EXPECT_EQ(CrosswalkModeOf("SIMPLE"), CrosswalkMode::Edit);
  for (const char* word : {"", "NOEDIT", "edit", "EDIT ", "Simple"}) {
    EXPECT_EQ(CrosswalkModeOf(word), CrosswalkMode::NoEdit) << word;
  }
}

}  // namespace
}  // namespace norq

namespace norq {
namespace {

// A run reading the FORM source form.txt of dir by its definition form.for.
RunSettings FormSourceSettings(const std::filesystem::path& dir) {
  RunSettings settings;
  settings.SourceFile = (dir / "form.txt").string();
  settings.SourceMapFile = (dir / "form.for").string();
  settings.ErrorFile = (dir / "error.log").string();
  settings.AutoMapFile = (dir / "map.txt").string();
  settings.IsaNum = "0";
  return settings;
}

// A FORM marker "^start^length^formula^" numbers each line by a formula run
// on the marked slice: here the slice itself is the line number, and every
// line starts a form of one line.
TEST(FormSource, LineNumbersComeFromTheMarkerFormula) {
  const auto dir = engine_test::OwnDirectory();
  std::string definition = "FORMAT6+FORM,^1^2^SELF^,80,1\r\n";
  for (const std::string id : {"L001", "L002"}) {
    const std::vector<std::string> segment = {"1", id, "~", "O", "line", "9", "1", "", "", "", ""};
    const std::vector<std::string> element = {id, "1", "TEXT", "0", "\t", "O", "", "", "", "", ""};
    for (const std::string& cell : segment) definition += "RECDIC+" + cell + "\r\n";
    for (const std::string& cell : element) definition += "RECDATA+" + cell + "\r\n";
  }
  engine_test::WriteFile(dir / "form.for", definition);
  engine_test::WriteFile(dir / "form.txt", "02second\r\n01first\r\n");

  const RunSettings settings = FormSourceSettings(dir);
  Engine engine;
  EXPECT_EQ(engine.Translate(settings), "0/2/0////");
  EXPECT_EQ(engine_test::ReadFile(dir / "map.txt"),
            "#1\tL002\t~\tTEXT\t\r\n\t()\t02second\r\n"
            "#2\tL001\t~\tTEXT\t\r\n\t()\t01first\r\n");
}

// A marker formula whose result is no line number ends the run with an
// error that names the source.
TEST(FormSource, LineNumberThatIsNoNumberEndsTheRunNamingTheSource) {
  const auto dir = engine_test::OwnDirectory();
  engine_test::WriteFile(dir / "form.for", "FORMAT6+FORM,^1^2^SELF^,80,1\r\n");
  engine_test::WriteFile(dir / "form.txt", "01first\r\nxysecond\r\n");
  const RunSettings settings = FormSourceSettings(dir);
  Engine engine;
  try {
    engine.Translate(settings);
    ADD_FAILURE() << "no error";
  } catch (const EngineError& e) {
    EXPECT_EQ(std::string(e.what()), "FORM line number \"xy\" is not a whole number");
    EXPECT_EQ(e.subject(), settings.SourceFile);
  }
}

}  // namespace
}  // namespace norq

namespace norq {
namespace {

// EVAL in a crosswalk formula computes the target field in a whole run.
TEST(CrosswalkFormula, EvalComputesATargetField) {
  const auto dir = engine_test::OwnDirectory();
  std::string crosswalk = "FILTER+NOEDIT\r\n";
  for (const char* cell : {"LIN", "QTY", "LIN", "ITEM,QTY", "EVAL(SELF*2+0.5)", "Y", "", ""})
    crosswalk += std::string("MAP+") + cell + "\r\n";
  engine_test::WriteFile(dir / "eval.fil", crosswalk);

  RunSettings settings;
  settings.mapSwitch = 1;
  settings.SourceFile = engine_test::DataFile("orders.txt");
  settings.SourceMapFile = engine_test::DataFile("orders.for");
  settings.DestMapFile = engine_test::DataFile("orders.for");
  settings.FilterFile = (dir / "eval.fil").string();
  settings.DestFile = (dir / "target.txt").string();
  settings.ErrorFile = (dir / "error.log").string();
  settings.AutoMapFile = (dir / "map.txt").string();
  settings.IsaNum = "0";
  Engine engine;
  EXPECT_EQ(engine.Translate(settings), "0/4/0////");
  EXPECT_EQ(engine_test::ReadFile(dir / "target.txt"), "LIN\t24.5\t12\t\r\nLIN\t14.5\t7\t\r\n");
}

}  // namespace
}  // namespace norq
