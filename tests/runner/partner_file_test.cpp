/*
 * Tests the reading and writing of partner and configuration settings files, which are made of
 * "TAG+value" lines. The Partner and Configuration helpers split text into tagged lines and parse
 * it in memory. The file tests go through the file readers and writers in a scratch directory. The
 * cases cover the rewrite into one fixed order, the flag and value rules, the directory table
 * built from groups of three CODE+ lines, line ends and a byte-order mark, refusal of files
 * holding none of their keys, and a refused write that leaves the file as it was.
 */
#include "runner/settings/partner_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/tagged_line.h"
#include "runner/settings/settings_io.h"
#include "settings_test_support.h"

namespace runner {
namespace {

using testing::FileBytes;
using testing::PutFile;

// Parses text as a partner file without touching the disk. The project code defaults to empty, so
// table filters come out without a prefix, as the filter test shows.
SettingsRecord Partner(const std::string& text, std::string_view projectCode = "") {
  return ParsePartnerLines(tagged::SplitTaggedLines(text), projectCode);
}

// With home true the text is read as the home configuration file, the only one in which USRSEC+
// sets RequireLogin (see RequireLoginCountsOnlyInTheHomeConfigurationFile).
SettingsRecord Configuration(const std::string& text, bool home = true) {
  return ParseConfigurationLines(tagged::SplitTaggedLines(text), home);
}

// A partner file as an analyst's editor might leave it: keys out of order,
// LF and CR LF mixed, blanks before lines, a line of no key, configuration
// keys that a partner reader passes over, a row under an older type name.
const std::string kEditedPartner =
    "  DESC+Acme Foods  \r\n"
    "CODE+Target Files\n"
    "CODE+*.out\r\n"
    "JOBCNT+41\r\n"
    "CODE+/srv/edi/out\r\n"
    "\r\n"
    "ERROGO+Y\r\n"
    "SAVMAP+N\r\n"
    "CODE+Format Files\r\n"
    "CODE+*.for\r\n"
    "CODE+/srv/edi/maps\r\n"
    "PROC+/srv/edi/done\r\n"
    "PROCBX+Both\r\n"
    "FASD+Target\r\n"
    "ERROPO+2525\r\n"
    "ERROAU+Simple Login\r\n"
    "ISACNT+000000017\r\n"
    "NOTE+not a key\r\n"
    "WEFM+Y\r\n"
    "USRSEC+Y\r\n"
    "JOBCNT+42\r\n";

// The same partner as the writer puts it: every key once, in the fixed
// order, the table by kind, every flag "Y" or "N", CR LF.
const std::string kWrittenPartner =
    "CODE+Message Files\r\n"
    "CODE+*.for\r\n"
    "CODE+/srv/edi/maps\r\n"
    "CODE+Target Files\r\n"
    "CODE+*.out\r\n"
    "CODE+/srv/edi/out\r\n"
    "DBSERV+\r\n"
    "RTND+\r\n"
    "DESC+Acme Foods  \r\n"
    "PROC+/srv/edi/done\r\n"
    "ELOG+\r\n"
    "FACD+\r\n"
    "FADD+\r\n"
    "EXCR+\r\n"
    "FASD+Target\r\n"
    "BDIR+\r\n"
    "TDIR+\r\n"
    "PDIR+\r\n"
    "EPAR+\r\n"
    "AUTOX1+\r\n"
    "AUTOX2+\r\n"
    "AUTOXT+\r\n"
    "ERROHO+\r\n"
    "ERROPO+2525\r\n"
    "ERROID+\r\n"
    "ERROTO+\r\n"
    "ERROCC+\r\n"
    "ERROPW+\r\n"
    "ERROAU+Simple Login\r\n"
    "ERSDIR+\r\n"
    "ERTDIR+\r\n"
    "PROCBX+Both\r\n"
    "WEFM+N\r\n"
    "AUTODT+N\r\n"
    "AUTOTM+N\r\n"
    "AUTONO+N\r\n"
    "USRSEC+N\r\n"
    "USADAT+N\r\n"
    "ERROGO+Y\r\n"
    "ERRMGO+N\r\n"
    "CRLFFM+N\r\n"
    "CRLFTO+N\r\n"
    "WRAP80+N\r\n"
    "NOERDE+N\r\n"
    "NOTIAL+N\r\n"
    "NOTIER+N\r\n"
    "IGNBLN+N\r\n"
    "IGNZER+N\r\n"
    "EXTCHS+N\r\n"
    "UNICOD+N\r\n"
    "SAVMAP+N\r\n"
    "ISACNT+000000017\r\n"
    "SELSEP++\r\n"
    "NULLDF+\r\n"
    "JOBCNT+42\r\n";

// Path() and dir_ come from ScratchDirTest, so the tests' files sit under its directory.
class PartnerFileTest : public testing::ScratchDirTest {};

TEST_F(PartnerFileTest, APartnerFileReadAndWrittenComesOutInTheFixedOrderAndReadsTheSame) {
  const std::string path = Path("Acme.ini");
  PutFile(path, kEditedPartner);
  const SettingsRecord read = ReadPartnerFile(path);
  // Leading blanks before the tag are dropped and trailing blanks of the value are kept, so "
  // DESC+Acme Foods  " gives a name ending in two blanks.
  EXPECT_EQ(read.Value(Key::PartnerName), "Acme Foods  ");
  // JOBCNT+ appears as 41 and later as 42; the later line wins.
  EXPECT_EQ(read.Value(Key::JobCounter), "42");
  EXPECT_TRUE(read.Flag(Key::NoTranslationErrors));
  EXPECT_FALSE(read.Flag(Key::SaveMapping));
  // WEFM+Y and USRSEC+Y are configuration keys, so a partner read ignores them, and the written
  // file carries WEFM+N and USRSEC+N.
  EXPECT_FALSE(read.Flag(Key::ShowWelcome)) << "a configuration key in a partner file";
  EXPECT_FALSE(read.Flag(Key::RequireLogin)) << "a configuration key in a partner file";

  // The writer emits every key in its fixed order, writes unset keys as a bare "TAG+" and drops
  // unknown lines such as NOTE+.
  WritePartnerFile(path, read);
  EXPECT_EQ(FileBytes(path), kWrittenPartner);
  const SettingsRecord again = ReadPartnerFile(path);
  // Reading the written file gives an equal record, so the writer keeps everything the reader
  // holds.
  EXPECT_EQ(again, read);
  // A second write gives the same bytes: the written form is a fixed point.
  WritePartnerFile(path, again);
  EXPECT_EQ(FileBytes(path), kWrittenPartner);
}

// Each flag has a default, and only the other form changes it; once changed, a later line in the
// default form does not undo it. SaveMapping defaults on and only an exact "N" turns it off;
// NoTranslationErrors defaults off and only an exact "Y" turns it on.
TEST_F(PartnerFileTest, FlagsCountOnlyInTheFormThatDiffersFromTheirDefault) {
  struct Case {
    const char* name;
    std::string text;
    Key flag;
    bool on;
  };
  // The flag compares the whole rest of the line, so "Y " with a trailing blank and "YES" do not
  // count. Tags match case-sensitively.
  const Case cases[] = {
      {"no line leaves Save Mapping on", "DESC+x\r\n", Key::SaveMapping, true},
      {"SAVMAP+Y leaves it on", "SAVMAP+Y\r\n", Key::SaveMapping, true},
      {"SAVMAP+N turns it off", "SAVMAP+N\r\n", Key::SaveMapping, false},
      {"SAVMAP+N then SAVMAP+Y stays off", "SAVMAP+N\r\nSAVMAP+Y\r\n", Key::SaveMapping, false},
      {"ERROGO+Y turns it on", "ERROGO+Y\r\n", Key::NoTranslationErrors, true},
      {"a lower-case y leaves it off", "ERROGO+y\r\n", Key::NoTranslationErrors, false},
      {"Y then N stays on", "ERROGO+Y\r\nERROGO+N\r\n", Key::NoTranslationErrors, true},
      {"N then Y is on", "ERROGO+N\r\nERROGO+Y\r\n", Key::NoTranslationErrors, true},
      {"a flag is a whole line", "ERROGO+Y \r\n", Key::NoTranslationErrors, false},
      {"so is YES", "ERROGO+YES\r\n", Key::NoTranslationErrors, false},
      {"leading blanks do not matter", "   \tERROGO+Y\r\n", Key::NoTranslationErrors, true},
      {"a tag in lower case matches nothing", "errogo+Y\r\n", Key::NoTranslationErrors, false},
  };
  // Each case is parsed on its own, and its name is streamed into the failure message.
  for (const Case& c : cases) {
    EXPECT_EQ(Partner(c.text).Flag(c.flag), c.on) << c.name;
  }
}

// A value key takes everything after its tag on the last line that carries it.
TEST_F(PartnerFileTest, ValueKeysTakeTheRestOfTheirLastLine) {
  struct Case {
    const char* name;
    std::string text;
    Key key;
    std::string value;
  };
  // PROC+ is a prefix of PROCBX+, so a careless match would read "PROCBX+Both" as PROC+ with value
  // "BX+Both"; these two cases rule that out in both orders. SELSEP++ shows that only the first +
  // ends the tag, and a missing ERROPO+ keeps the default "25".
  const Case cases[] = {
      {"a repeated key: the later line", "JOBCNT+7\r\nJOBCNT+8\r\n", Key::JobCounter, "8"},
      {"leading blanks dropped, trailing kept", "  DESC+Acme  \r\n", Key::PartnerName, "Acme  "},
      {"a tag without its + matches nothing", "DESC Acme\r\n", Key::PartnerName, ""},
      {"tags are case-sensitive", "desc+Acme\r\n", Key::PartnerName, ""},
      {"an empty value", "ERROPO+\r\n", Key::NotifyPort, ""},
      {"a missing key keeps its default", "DESC+x\r\n", Key::NotifyPort, "25"},
      {"PROC+ is not PROCBX+", "PROCBX+Both\r\nPROC+/done\r\n", Key::ProcessedDir, "/done"},
      {"PROCBX+ is not PROC+", "PROC+/done\r\nPROCBX+Both\r\n", Key::ProcessedApplyTo, "Both"},
      {"the value is not unquoted", "DESC+\"Acme\"\r\n", Key::PartnerName, "\"Acme\""},
      {"8-bit bytes pass as they are", "DESC+Caf\xE9 \xFF\r\n", Key::PartnerName, "Caf\xE9 \xFF"},
      {"SELSEP+ holds a +", "SELSEP++\r\n", Key::ValuesSeparator, "+"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Partner(c.text).Value(c.key), c.value) << c.name;
  }
}

// A table row is three CODE+ lines: the kind's name, the file mask and the directory. A file of
// only such lines must leave every other field at its default.
TEST_F(PartnerFileTest, AFileOfOnlyTableLinesReadsAsDefaultsWithTheTableFilled) {
  const SettingsRecord record = Partner(
      "CODE+Message Files\r\nCODE+*.for\r\nCODE+/maps\r\n"
      "CODE+Source Files\r\nCODE+*.inp\r\nCODE+/in\r\n");
  SettingsRecord expected;
  expected.directories.SetRow(DirectoryKind::Message, "*.for", "/maps");
  expected.directories.SetRow(DirectoryKind::Source, "*.inp", "/in");
  EXPECT_EQ(record, expected);
}

// The three cells of a row are counted only among CODE+ lines, so DESC+ and JOBCNT+ lines between
// them neither break the row nor get lost.
TEST_F(PartnerFileTest, TableCellsCountAcrossLinesOfOtherKeys) {
  const SettingsRecord record =
      Partner("CODE+Source Files\r\nDESC+x\r\nCODE+*.inp\r\nJOBCNT+3\r\nCODE+/in\r\n");
  ASSERT_TRUE(record.directories.Row(DirectoryKind::Source).has_value());
  EXPECT_EQ(record.directories.Row(DirectoryKind::Source)->directory, "/in");
  EXPECT_EQ(record.Value(Key::JobCounter), "3");
}

// A Target row that comes first in the file must stay a Target row and must not be taken as the
// Message row. No Message row exists, so the rewritten file begins with the Target row.
TEST_F(PartnerFileTest, APartnerWhoseFirstRowIsTargetFilesKeepsItsTargetDirectory) {
  const std::string path = Path("p.ini");
  PutFile(path, "CODE+Target Files\r\nCODE+*.out\r\nCODE+/srv/out\r\n");
  WritePartnerFile(path, ReadPartnerFile(path));
  const SettingsRecord again = ReadPartnerFile(path);
  ASSERT_TRUE(again.directories.Row(DirectoryKind::Target).has_value());
  EXPECT_EQ(again.directories.Row(DirectoryKind::Target)->directory, "/srv/out");
  EXPECT_FALSE(again.directories.Row(DirectoryKind::Message).has_value());
  EXPECT_TRUE(FileBytes(path).starts_with("CODE+Target Files\r\nCODE+*.out\r\nCODE+/srv/out\r\n"));
}

// The project code passed in is put before the mask in both the label and the pattern: "EDI" with
// *.for gives "EDI*.for" in each.
TEST_F(PartnerFileTest, APartnerReaderBuildsFiltersWithTheConfigurationsProjectCode) {
  const SettingsRecord record = Partner("CODE+Message Files\r\nCODE+*.for\r\nCODE+/m\r\n", "EDI");
  EXPECT_EQ(record.directories.Row(DirectoryKind::Message)->filter,
            "Message Files (EDI*.for)|EDI*.for|All Files (*.*)|*.*");
  // A partner file's own PROJ+ and WORK+ lines mean nothing.
  const SettingsRecord own = Partner(
      "PROJ+X\r\nWORK+/w\r\nCODE+Message Files\r\nCODE+*.for\r\n"
      "CODE+/m\r\n");
  // A partner read never fills projectCode or workDir from its own PROJ+ and WORK+ lines.
  EXPECT_EQ(own.projectCode, std::nullopt);
  EXPECT_EQ(own.workDir, std::nullopt);
  EXPECT_EQ(own.directories.Row(DirectoryKind::Message)->filter,
            "Message Files (*.for)|*.for|All Files (*.*)|*.*");
}

// Only ELOG+, RTND+, BDIR+, TDIR+, PDIR+ and WEFM+ are taken here; DBSERV+, DESC+, JOBCNT+,
// ERROGO+ and SAVMAP+ are passed over, so the record equals a default one with just those six set.
TEST_F(PartnerFileTest, TheConfigurationReaderTakesOnlyConfigurationKeys) {
  const SettingsRecord record = Configuration(
      "ELOG+/logs\r\nRTND+/rtn\r\nBDIR+/bak\r\nTDIR+/tmp\r\nPDIR+/doc\r\n"
      "DBSERV+DSN=x\r\nDESC+Acme\r\nJOBCNT+9\r\nERROGO+Y\r\nSAVMAP+N\r\nWEFM+Y\r\n");
  SettingsRecord expected;
  expected.SetValue(Key::ErrorLogDir, "/logs");
  expected.SetValue(Key::RoutinesDir, "/rtn");
  expected.SetValue(Key::BackupDir, "/bak");
  expected.SetValue(Key::TemporaryDir, "/tmp");
  expected.SetValue(Key::DocumentationDir, "/doc");
  expected.SetFlag(Key::ShowWelcome, true);
  EXPECT_EQ(record, expected);
}

// The same partner and configuration whatever line ends an editor or
// another system left.
struct LineEndCase {
  // name labels the case, lineEnd is appended after every line including the last, and start comes
  // before the first line.
  const char* name;
  std::string lineEnd;
  std::string start;
};

TEST_F(PartnerFileTest, EveryLineEndAndAByteOrderMarkReadAsTheSameFile) {
  const std::vector<LineEndCase> cases = {
      {"CR LF", "\r\n", ""},
      {"LF", "\n", ""},
      {"CR only", "\r", ""},
      {"byte-order mark", "\r\n", "\xEF\xBB\xBF"},
      {"byte-order mark and CR only", "\r", "\xEF\xBB\xBF"},
  };
  // Joins the lines as start + line + lineEnd for each line, so each case differs from the others
  // only in those two strings.
  const auto text = [](const LineEndCase& c, const std::vector<std::string>& lines) {
    std::string joined = c.start;
    for (const std::string& line : lines) joined += line + c.lineEnd;
    return joined;
  };
  const std::vector<std::string> partner = {"DESC+Acme", "JOBCNT+41", "ISACNT+7", "ERROGO+Y"};
  const std::vector<std::string> configuration = {"PROJ+P1", "ELOG+/logs", "WEFM+Y"};
  // The expected records come from the CR LF case parsed in memory. Every file case, including
  // CR-only ends and a leading byte-order mark, must read equal to them.
  const SettingsRecord expectedPartner = Partner(text(cases[0], partner));
  const SettingsRecord expectedConfiguration = Configuration(text(cases[0], configuration));
  // Guards against the expected record being a record of defaults, which would make the loop's
  // comparisons prove nothing.
  EXPECT_EQ(expectedPartner.Value(Key::JobCounter), "41");
  for (const LineEndCase& c : cases) {
    PutFile(Path("P.ini"), text(c, partner));
    // The same path is passed as file and home, so the configuration is read as the home file.
    PutFile(Path("kalmora.ini"), text(c, configuration));
    EXPECT_EQ(ReadPartnerFile(Path("P.ini")), expectedPartner) << c.name;
    EXPECT_EQ(ReadConfigurationFile(Path("kalmora.ini"), Path("kalmora.ini")),
              expectedConfiguration)
        << c.name;
  }
}

// A file that holds lines but none of its kind's keys would run on every
// default; it is refused, naming the file. An empty file is the defaults.
struct NoKeysCase {
  // refused tells whether both readers must throw; when it is false, both must read without an
  // error.
  const char* name;
  std::string bytes;
  bool refused;
};

// Runs read and returns the SettingsError message, or an empty string when nothing is thrown; any
// other exception propagates and fails the test.
template <typename F>
std::string RefusalOf(F read) {
  try {
    read();
  } catch (const SettingsError& e) {
    return e.what();
  }
  return "";
}

TEST_F(PartnerFileTest, AFileHoldingNoneOfItsKeysIsRefusedNamingIt) {
  std::string random;
  // Builds 4096 bytes whose values lie between 1 and 251, so none of them is a zero byte.
  for (int i = 0; i < 4096; ++i) random += static_cast<char>((i * 7919 + 13) % 251 + 1);
  // An empty or blank-only file is not refused and reads as defaults. A single known key among
  // garbage is enough, and ELOG+ counts for both kinds because the partner writer also emits it.
  const std::vector<NoKeysCase> cases = {
      {"random bytes", random, true},
      {"another program's settings", "[main]\r\nkey=value\r\n", true},
      {"keys in lower case", "desc+acme\r\n", true},
      {"empty", "", false},
      {"only blank lines", "\r\n  \r\n", false},
      {"one key", "garbage\r\nELOG+/logs\r\n", false},
  };
  for (const NoKeysCase& c : cases) {
    PutFile(Path("P.ini"), c.bytes);
    PutFile(Path("kalmora.ini"), c.bytes);
    const std::string partner = RefusalOf([&] { ReadPartnerFile(Path("P.ini")); });
    const std::string configuration =
        RefusalOf([&] { ReadConfigurationFile(Path("kalmora.ini"), Path("kalmora.ini")); });
    // The message has the form "File <path> holds none of the settings of a partner file"; a
    // configuration file gives the same text ending in "configuration file".
    EXPECT_EQ(
        partner,
        c.refused ? "File " + Path("P.ini") + " holds none of the settings of a partner file" : "")
        << c.name;
    EXPECT_EQ(configuration, c.refused ? "File " + Path("kalmora.ini") +
                                             " holds none of the settings of a configuration file"
                                       : "")
        << c.name;
  }
}

// RequireLogin counts only when the file read is the home file passed as the second argument; here
// HomeConfigurationPath(dir, name) resolves to Path(name).
TEST_F(PartnerFileTest, RequireLoginCountsOnlyInTheHomeConfigurationFile) {
  const std::string text = "USRSEC+Y\r\n";
  const std::string home = HomeConfigurationPath(dir_.string(), "kalmora.ini");
  EXPECT_EQ(home, Path("kalmora.ini"));
  PutFile(home, text);
  PutFile(Path("batch.ini"), text);
  EXPECT_TRUE(ReadConfigurationFile(home, home).Flag(Key::RequireLogin));
  // Same text in another configuration file: USRSEC+Y is ignored because that file is not the home
  // one.
  EXPECT_FALSE(ReadConfigurationFile(Path("batch.ini"), home).Flag(Key::RequireLogin));
  EXPECT_FALSE(Partner(text).Flag(Key::RequireLogin));
}

// In a configuration file the PROJ+ code prefixes the filters of only the rows read after its
// line. The writer puts PROJ+ first, so a rewrite applies the code to every row.
TEST_F(PartnerFileTest, TheProjectCodeAppliesToTheRowsAfterItsLine) {
  const std::string table =
      "CODE+Message Files\r\nCODE+*.for\r\nCODE+/m\r\n"
      "CODE+Source Files\r\nCODE+*.inp\r\nCODE+/in\r\n";
  struct Case {
    const char* name;
    std::string text;
    std::string messageFilter;
    std::string sourceFilter;
  };
  const Case cases[] = {
      {"before the table", "PROJ+EDI\r\n" + table,
       "Message Files (EDI*.for)|EDI*.for|All Files (*.*)|*.*",
       "Source Files (EDI*.inp)|EDI*.inp|All Files (*.*)|*.*"},
      {"after the table", table + "PROJ+EDI\r\n", "Message Files (*.for)|*.for|All Files (*.*)|*.*",
       "Source Files (*.inp)|*.inp|All Files (*.*)|*.*"},
      {"between the rows",
       "CODE+Message Files\r\nCODE+*.for\r\nCODE+/m\r\nPROJ+EDI\r\n"
       "CODE+Source Files\r\nCODE+*.inp\r\nCODE+/in\r\n",
       "Message Files (*.for)|*.for|All Files (*.*)|*.*",
       "Source Files (EDI*.inp)|EDI*.inp|All Files (*.*)|*.*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SettingsRecord record = Configuration(c.text);
    // projectCode itself is set wherever its line sits.
    EXPECT_EQ(record.projectCode, "EDI");
    EXPECT_EQ(record.directories.Row(DirectoryKind::Message)->filter, c.messageFilter);
    EXPECT_EQ(record.directories.Row(DirectoryKind::Source)->filter, c.sourceFilter);
    // Written back, the code comes first and reaches every row.
    const SettingsRecord again = Configuration(ConfigurationText(record));
    EXPECT_EQ(again.projectCode, "EDI");
    EXPECT_EQ(again.directories.Row(DirectoryKind::Message)->filter,
              "Message Files (EDI*.for)|EDI*.for|All Files (*.*)|*.*");
  }
}

// PROJ+ and WORK+ survive a rewrite. The written file begins with PROJ+, then the table, then
// WORK+, then DBSERV+; the other keys follow in fixed order and NOTE+ is dropped.
TEST_F(PartnerFileTest, AConfigurationFileKeepsItsProjectAndWorkLinesOnRewrite) {
  const std::string path = Path("kalmora.ini");
  PutFile(path,
          "PROJ+EDI\r\nCODE+Message Files\r\nCODE+*.for\r\nCODE+/m\r\nWEFM+Y\r\n"
          "WORK+/srv/work\r\nUSRSEC+Y\r\nELOG+/logs\r\nNOTE+dropped\r\n");
  const SettingsRecord read = ReadConfigurationFile(path, path);
  WriteConfigurationFile(path, read);
  const std::string written = FileBytes(path);
  EXPECT_TRUE(
      written.starts_with("PROJ+EDI\r\nCODE+Message Files\r\nCODE+*.for\r\nCODE+/m\r\n"
                          "WORK+/srv/work\r\nDBSERV+\r\n"))
      << written;
  EXPECT_NE(written.find("\r\nELOG+/logs\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\nWEFM+Y\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\nUSRSEC+Y\r\n"), std::string::npos);
  EXPECT_EQ(written.find("NOTE+"), std::string::npos);
  EXPECT_EQ(ReadConfigurationFile(path, path), read);

  // Without those lines a configuration file is written without them, and a
  // partner file never carries them.
  EXPECT_EQ(ConfigurationText(SettingsRecord()).find("PROJ+"), std::string::npos);
  EXPECT_EQ(ConfigurationText(SettingsRecord()).find("WORK+"), std::string::npos);
  // PartnerText never writes PROJ+ or WORK+, even for a record that holds both.
  EXPECT_EQ(PartnerText(read).find("PROJ+"), std::string::npos);
  EXPECT_EQ(PartnerText(read).find("WORK+"), std::string::npos);
}

// A value holding a line feed would read back as an extra line, here a JOBCNT+1 row. The write is
// refused with the file's path and the offending tag (DESC+) in the message.
TEST_F(PartnerFileTest, AValueHoldingALineFeedIsRefusedAndTheFileStays) {
  const std::string path = Path("p.ini");
  PutFile(path, kWrittenPartner);
  SettingsRecord record = ReadPartnerFile(path);
  record.SetValue(Key::PartnerName, "Acme\nJOBCNT+1");
  try {
    WritePartnerFile(path, record);
    ADD_FAILURE() << "written";
  } catch (const SettingsError& e) {
    EXPECT_EQ(e.path(), path);
    EXPECT_EQ(std::string(e.what()),
              "Cannot write file " + path +
                  ": A value written to a settings file cannot hold a line break: DESC+");
  }
  // The refused write leaves the file's bytes exactly as they were before.
  EXPECT_EQ(FileBytes(path), kWrittenPartner);
}

// kKeys lists the keys the writer and reader know.
TEST_F(PartnerFileTest, TheKeyTableDescribesEveryKeyOnce) {
  // The workbench's form finds keys by tag; every tag names one key.
  for (const KeyEntry& entry : kKeys) {
    // If two entries shared a tag, FindKey would return the same key for both, and one of them
    // would fail here.
    EXPECT_EQ(FindKey(entry.tag), entry.key) << entry.tag;
    // Each tag includes its trailing +, which is what tag matching compares against.
    EXPECT_TRUE(entry.tag.ends_with("+")) << entry.tag;
  }
  // PROJ+ is not in the key table; the configuration reader handles it apart from the table.
  EXPECT_EQ(FindKey("PROJ+"), std::nullopt);
}

}  // namespace
}  // namespace runner
