// Hostile inputs. The translator runs unattended on whatever partners send:
// no source, definition or formula may crash it, hang it or make its memory
// grow without bound, and no failed write may pass for a successful run.
// Every case ends either in a result with its errors counted, or in a failed
// run (EngineError, which transdll returns as a failed call) whose message
// says what went wrong. Any other exception fails the test.
//
// The definition sets are the ones the fuzzers translate against.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/engine_error.h"
#include "engine/formula/calc.h"
#include "engine/formula/expression_parser.h"
#include "engine/translator/translator.h"
#include "engine_test_files.h"
#include "fuzz_definitions.h"
#include "platform/base/regional.h"

namespace norq {
namespace {

using engine_test::OwnDirectory;
using engine_test::ReadFile;
using engine_test::WriteFile;

// Far above what any of these inputs needs, even under AddressSanitizer;
// a structure that grows with the square of the input passes it at once.
constexpr long kMemoryCeilingKiB = 1536L * 1024;

long PeakMemoryKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// What a run ended with: its result, or the message it failed with.
struct Outcome {
  bool failed = false;
  std::string text;

  // The error count of a result (its first field), -1 for a failed run.
  int64_t Errors() const {
    if (failed) return -1;
    return std::stoll(text.substr(0, text.find('/')));
  }
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << (outcome.failed ? "failed: " : "result: ") << outcome.text.substr(0, 300);
}

// How a case must end.
enum class Ends {
  Result,   // a result, errors or none
  Errors,   // a result with at least one counted error
  Failure,  // a failed run whose message holds the case's text
  Either    // a result, or a failed run with a message
};

// Bytes that look like nothing: a fixed pseudo-random sequence.
std::string Garbage(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return bytes;
}

std::string Repeat(const std::string& text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

constexpr size_t kTenMiB = 10u << 20;

const std::string kIsa =
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       "
    "*240131*1200*U*00401*000000001*0*P*>~";

class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = OwnDirectory();
    base::Regional() = base::RegionalSettings();
    fuzz::WriteSupportFiles(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The files of a definition set, written into the test's directory, and
  // settings that translate the source file against them.
  RunSettings SettingsFor(const fuzz::FormatSet& set) const {
    WriteFile(Path(set.name + "-source.for"), set.sourceDefinition);
    WriteFile(Path(set.name + "-target.for"), set.targetDefinition);
    WriteFile(Path(set.name + ".fil"), set.crosswalk);
    RunSettings settings;
    settings.ackSwitch = set.ackSwitch;
    settings.mapSwitch = 1;
    settings.ErrorFile = Path("error.log");
    settings.AutoMapFile = Path("map.txt");
    settings.SourceFile = Path("source.dat");
    settings.SourceMapFile = Path(set.name + "-source.for");
    settings.DestMapFile = Path(set.name + "-target.for");
    settings.FilterFile = Path(set.name + ".fil");
    settings.DestFile = Path("target.dat");
    settings.TrnTabDir = dir_.string();
    settings.StdTabDir = dir_.string();
    settings.JobNum = "7";
    settings.IsaNum = "41";
    return settings;
  }

  // The TAB set with a crosswalk of one row that hands the order number
  // (the second field of an HDR line) to formula.
  RunSettings FormulaSettings(const std::string& formula) const {
    fuzz::FormatSet set = fuzz::TabSet();
    set.crosswalk =
        fuzz::CrosswalkText("NOEDIT", {{"HDR", "ORDERNO", "ORDER", "NO", formula, "Y", "", ""}});
    return SettingsFor(set);
  }

  // The TAB set with a crosswalk that writes one target record per order
  // and per line at once.
  RunSettings PlainTabSettings() const {
    fuzz::FormatSet set = fuzz::TabSet();
    set.crosswalk = fuzz::CrosswalkText("NOEDIT", {{"HDR", "ORDERNO", "ORDER", "NO", "", "Y"},
                                                   {"LIN/LIN", "ITEM", "LINE", "ITEM", "", "Y"}});
    return SettingsFor(set);
  }

  static Outcome Run(const RunSettings& settings) {
    Engine engine;
    try {
      return {false, engine.Translate(settings)};
    } catch (const EngineError& e) {
      return {true, e.what()};
    }
  }

  static void Expect(const Outcome& outcome, Ends ends, const std::string& needle) {
    switch (ends) {
      case Ends::Result:
        EXPECT_FALSE(outcome.failed) << outcome;
        break;
      case Ends::Errors:
        EXPECT_GT(outcome.Errors(), 0) << outcome;
        break;
      case Ends::Failure:
        EXPECT_TRUE(outcome.failed) << outcome;
        EXPECT_NE(outcome.text.find(needle), std::string::npos) << outcome;
        break;
      case Ends::Either:
        if (outcome.failed) {
          EXPECT_NE(outcome.text, "") << outcome;
        }
        break;
    }
    EXPECT_LT(PeakMemoryKiB(), kMemoryCeilingKiB);
  }

  std::filesystem::path dir_;
};

TEST_F(Hostile, SourcesEndInCountedErrorsOrAClearFailure) {
  struct Case {
    const char* what;
    fuzz::FormatSet (*set)();
    std::function<std::string()> source;
    Ends ends;
  };
  const Case cases[] = {
      {"empty X12 file", fuzz::X12Set, [] { return std::string(); }, Ends::Result},
      {"empty EDIFACT file", fuzz::EdifactSet, [] { return std::string(); }, Ends::Result},
      {"empty fixed-length file", fuzz::FixedSet, [] { return std::string(); }, Ends::Result},
      {"empty TAB file", fuzz::TabSet, [] { return std::string(); }, Ends::Result},
      {"empty XML file", fuzz::XmlSet, [] { return std::string(); }, Ends::Result},
      {"ISA of 40 characters", fuzz::X12Set,
       [] { return std::string("ISA*00*short*00*x*ZZ*S*ZZ*R*240131*1~"); }, Ends::Errors},
      {"ISA cut off before its terminator", fuzz::X12Set, [] { return kIsa.substr(0, 104); },
       Ends::Errors},
      {"ISA then garbage", fuzz::X12Set, [] { return kIsa + Garbage(4096, 1); }, Ends::Errors},
      {"binary garbage as X12", fuzz::X12Set, [] { return Garbage(65536, 2); }, Ends::Errors},
      {"binary garbage as EDIFACT", fuzz::EdifactSet, [] { return Garbage(65536, 3); },
       Ends::Errors},
      {"binary garbage as fixed-length records", fuzz::FixedSet, [] { return Garbage(65536, 4); },
       Ends::Errors},
      {"binary garbage as TAB lines", fuzz::TabSet, [] { return Garbage(65536, 5); }, Ends::Errors},
      {"binary garbage as XML", fuzz::XmlSet, [] { return Garbage(65536, 6); }, Ends::Result},
      {"10 MiB X12 segment without terminator", fuzz::X12Set,
       [] { return kIsa + "ST*850*" + std::string(kTenMiB, 'A'); }, Ends::Errors},
      {"10 MiB EDIFACT segment without terminator", fuzz::EdifactSet,
       [] { return "UNH+1+ORDERS:D:96A:UN'BGM+220+" + std::string(kTenMiB, 'A'); }, Ends::Errors},
      {"10 MiB fixed-length line without line end", fuzz::FixedSet,
       [] { return std::string(kTenMiB, 'A'); }, Ends::Errors},
      {"10 MiB TAB line without line end", fuzz::TabSet,
       [] { return "HDR\t" + std::string(kTenMiB, 'A'); }, Ends::Errors},
      {"10 MiB XML text without a closing tag", fuzz::XmlSet,
       [] { return "<orders><order no=\"1\"><note>" + std::string(kTenMiB, 'a'); }, Ends::Result},
      {"NUL bytes inside a value", fuzz::TabSet,
       [] { return std::string("HDR\tPO\0\0-1\t31012024\r\n", 22); }, Ends::Errors},
      {"100,000 empty lines", fuzz::X12Set, [] { return Repeat("\r\n", 100000); }, Ends::Result},
      {"XML nested 100,000 levels deep", fuzz::XmlSet,
       [] { return Repeat("<a>", 100000) + "x" + Repeat("</a>", 100000); }, Ends::Errors},
      {"XML of 100,000 unclosed tags", fuzz::XmlSet, [] { return Repeat("<order>", 100000); },
       Ends::Result},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunSettings settings = SettingsFor(c.set());
    WriteFile(settings.SourceFile, c.source());
    Expect(Run(settings), c.ends, "");
  }
}

TEST_F(Hostile, EdifactRepetitionsYieldOneRecordPerRepetition) {
  // Sixteen elements of two repetitions each: every repetition read is one
  // record more, so the records stay in proportion to the input; they must
  // not multiply to one per combination (65,536).
  const RunSettings settings = SettingsFor(fuzz::EdifactSet());
  WriteFile(settings.SourceFile,
            "UNA:+.?*'UNH+1+ORDERS:D:96A:UN'BGM" + Repeat("+A*B", 16) + "'UNT+3+1'");
  const Outcome outcome = Run(settings);
  ASSERT_FALSE(outcome.failed) << outcome;
  const size_t from = outcome.text.find('/') + 1;
  const int64_t records =
      std::stoll(outcome.text.substr(from, outcome.text.find('/', from) - from));
  EXPECT_LE(records, 40) << outcome;
}

TEST_F(Hostile, FormulasOnHostileDataFailWithAMessageThatNamesTheFault) {
  struct Case {
    const char* what;
    std::string formula;
    std::string orderNumber;  // SELF
    Ends ends;
    std::string needle;
  };
  const std::string nested = Repeat("(", 100000) + "1" + Repeat(")", 100000);
  const Case cases[] = {
      // The order number is too long for its pattern: a counted error.
      {"EVAL of 100,000 nested parentheses", "EVAL(SELF)", nested, Ends::Either, ""},
      {"CALC of 100,000 nested parentheses", "CALC@SELF@0", nested, Ends::Failure,
       "Expression nested too deeply"},
      {"EVAL of 100,000 terms", "EVAL(SELF)", "1" + Repeat("+1", 100000), Ends::Either, ""},
      {"CALC of 100,000 terms", "CALC@SELF@0", "1" + Repeat("+1", 100000), Ends::Either, ""},
      {"EVAL of an unknown name", "EVAL(SELF)", "x+1", Ends::Failure, "unknown name"},
      {"CALC of text", "CALC@SELF@2", "12a", Ends::Failure, "expression"},
      {"KEEP500", "KEEP500", "PO-1", Ends::Failure, "KEEP500"},
      {"KEEP0", "KEEP0", "PO-1", Ends::Failure, "KEEP0"},
      {"a KEEP number of 14 digits", "KEEP44444444444444", "PO-1", Ends::Failure,
       "KEEP44444444444444"},
      {"SUM100", "SUM100", "1", Ends::Failure, "SUM100"},
      {"an SCT number of 11 digits", "SCT44444444444", "PO-1", Ends::Failure, "SCT44444444444"},
      {"UPX25", "KEEP4=UPX25", "PO-1", Ends::Failure, "UPX25"},
      {"a UPX number of 20 digits", "KEEP4=UPX12345678901234567890", "PO-1", Ends::Failure,
       "UPX12345678901234567890"},
      // Data is never code: names inside a value stay text.
      {"a value that names variables", "KEEP1|UPPER(SELF)", "KEEPSAKE SELF LENGTH10 KEEP500",
       Ends::Result, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunSettings settings = FormulaSettings(c.formula);
    WriteFile(settings.SourceFile, "HDR\t" + c.orderNumber + "\t31012024\tEUR\tAcme\r\n");
    Expect(Run(settings), c.ends, c.needle);
  }
}

TEST_F(Hostile, ExpressionParsersSurviveDeepNesting) {
  // Each either computes the value or refuses the text with an EngineError;
  // anything else (a crash on the stack, another exception) fails.
  const std::string texts[] = {
      Repeat("(", 100000) + "1" + Repeat(")", 100000),
      Repeat("-", 100000) + "1",
      Repeat("+", 100000) + "1",
      Repeat("not ", 100000) + "1",
      Repeat("max(1,", 100000) + "1" + Repeat(")", 100000),
      "1" + Repeat("^1", 100000),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 12));
    try {
      EXPECT_EQ(EvalExpression(text), "1");
    } catch (const EngineError& e) {
      EXPECT_STRNE(e.what(), "");
    }
  }
  EXPECT_THROW(CalcExpression(texts[0]), EngineError);
  EXPECT_THROW(CalcExpression(texts[1]), EngineError);
  EXPECT_THROW(CalcExpression(texts[2]), EngineError);
}

TEST_F(Hostile, DefinitionOf20000RowsLosesNoRow) {
  // 20,000 segment rows and one element row each; the source uses the last
  // segment, whose element pattern its value breaks, so the one error proves
  // the last rows were read.
  constexpr int kRows = 20000;
  std::vector<fuzz::Cells> segments;
  std::vector<fuzz::Cells> elements;
  // Ids of one width: no id is the start of another.
  auto id = [](char letter, int row) {
    std::string digits = std::to_string(row);
    return letter + std::string(5 - digits.size(), '0') + digits;
  };
  for (int row = 1; row <= kRows; ++row) {
    segments.push_back(
        {std::to_string(row), id('S', row), "\t", "O", "", "1", "1", "", "", "", ""});
    elements.push_back({id('S', row), "1", id('E', row), "0", "\t", "M", "", "N1..3"});
  }
  fuzz::FormatSet set = fuzz::TabSet();
  set.sourceDefinition = fuzz::DefinitionText("TAB", segments, elements);
  set.crosswalk = fuzz::CrosswalkText("NOEDIT", {});
  RunSettings settings = SettingsFor(set);
  WriteFile(settings.SourceFile, "S20000\tABC\r\nS19999\t12\r\n");

  const Outcome outcome = Run(settings);
  ASSERT_FALSE(outcome.failed) << outcome;
  EXPECT_EQ(outcome.Errors(), 1) << outcome;
  EXPECT_NE(outcome.text.find("|D64||S20000|E20000|ABC|"), std::string::npos) << outcome;
}

// Limits the size of files the process writes, with SIGXFSZ ignored, so that
// a write beyond the limit fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, savedHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t savedHandler_ = SIG_DFL;
};

// A clean source of many lines fills the target; one of many unknown lines
// fills the error file.
const std::string kManyOrders = "HDR\tPO-1\t31012024\tEUR\tAcme\r\n" +
                                Repeat("LIN\tWIDGET\t12\t1.50\tEA\r\n", 4000) + "TRL\t2\t15\r\n";
const std::string kManyErrors = Repeat("XYZ unknown record\r\n", 4000) + "HDR\tPO-1\r\n";

struct WriteCase {
  const char* what;
  std::string RunSettings::*file;  // the file whose writes fail
  std::string source;
  std::string role;  // how the message names the file
};

const WriteCase kWriteCases[] = {
    {"target", &RunSettings::DestFile, kManyOrders, "target file"},
    {"short target", &RunSettings::DestFile, "HDR\tPO-1\t31012024\tEUR\tAcme\r\n", "target file"},
    {"error file", &RunSettings::ErrorFile, kManyErrors, "error file"},
    {"mapping file", &RunSettings::AutoMapFile, kManyOrders, "mapping file"},
};

TEST_F(Hostile, AWriteToAFullDeviceFailsTheRunAndNamesTheFile) {
  // Where /dev/full is missing a file of that name would only be created:
  // make a device node of our own, or skip where that is not allowed.
  std::string full = "/dev/full";
  struct stat device {};
  if (stat(full.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) {
    full = Path("full");
    if (mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) {
      GTEST_SKIP() << "no full device: /dev/full is missing and no device node can be made";
    }
  }
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.what);
    RunSettings settings = PlainTabSettings();
    settings.mappingLog = c.file == &RunSettings::AutoMapFile;
    WriteFile(settings.SourceFile, c.source);
    settings.*c.file = full;
    const Outcome outcome = Run(settings);
    EXPECT_TRUE(outcome.failed) << outcome;
    EXPECT_NE(outcome.text.find(c.role + " \"" + full + "\""), std::string::npos) << outcome;
    EXPECT_NE(outcome.text.find("No space left on device"), std::string::npos) << outcome;
  }
}

TEST_F(Hostile, AWriteBeyondTheFileSizeLimitFailsTheRunAndNamesTheFile) {
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.what);
    RunSettings settings = PlainTabSettings();
    settings.mappingLog = c.file == &RunSettings::AutoMapFile;
    WriteFile(settings.SourceFile, c.source);
    // Only the file under test meets the limit: the others are the null
    // device, which has no size.
    for (std::string RunSettings::*other :
         {&RunSettings::DestFile, &RunSettings::ErrorFile, &RunSettings::AutoMapFile}) {
      if (other != c.file) settings.*other = "/dev/null";
    }
    const std::string path = settings.*c.file;
    // The short target holds one record: it must fail at the last flush.
    const rlim_t limit = c.source.size() < 100 ? 8 : 16384;
    Outcome outcome;
    {
      FileSizeLimit sizeLimit(limit);
      outcome = Run(settings);
    }
    EXPECT_TRUE(outcome.failed) << outcome;
    EXPECT_NE(outcome.text.find(c.role + " \"" + path + "\""), std::string::npos) << outcome;
    EXPECT_NE(outcome.text.find("File too large"), std::string::npos) << outcome;
  }
}

TEST_F(Hostile, AnErrorFileAlreadyAtTheFileSizeLimitFailsTheRun) {
  RunSettings settings = PlainTabSettings();
  WriteFile(settings.SourceFile, "HDR\tPO-1\t31012024\tEUR\tAcme\r\n");
  WriteFile(settings.ErrorFile, std::string(4096, 'x'));
  Outcome outcome;
  {
    FileSizeLimit limit(4096);
    outcome = Run(settings);
  }
  EXPECT_TRUE(outcome.failed) << outcome;
  EXPECT_NE(outcome.text.find("error file"), std::string::npos) << outcome;
  EXPECT_EQ(ReadFile(settings.ErrorFile), std::string(4096, 'x'));
}

}  // namespace
}  // namespace norq
