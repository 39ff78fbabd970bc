// Golden outputs. The benchmark's data, 2 MiB instead of 50 and damaged
// copies of it, go through the translator with the benchmark's definitions;
// the result string and the target, mapping and error files (without the
// START and END lines, which carry the time) must keep the checksums below.
// A change meant only to make the engine faster must leave every one as it
// is; a change of behaviour updates them knowingly (the failure message
// prints the row as it now is).
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine_error.h"
#include "engine/translator/translator.h"
#include "platform/base/text.h"
#include "tests/engine/engine_test_files.h"

namespace norq {
namespace {

namespace fs = std::filesystem;
using engine_test::OwnDirectory;
using engine_test::ReadFile;
using engine_test::WriteFile;

// Size and checksum, as "size:checksum".
std::string Sum(std::string_view bytes) {
  char text[48];
  std::snprintf(text, sizeof text, "%zu:%016" PRIx64, bytes.size(), base::Fnv1a(bytes));
  return text;
}

std::string WithoutRunTimes(const std::string& errorFile) {
  std::string kept;
  size_t start = 0;
  while (start < errorFile.size()) {
    size_t end = errorFile.find('\n', start);
    end = end == std::string::npos ? errorFile.size() : end + 1;
    const std::string_view line(errorFile.data() + start, end - start);
    if (line.rfind("START: ", 0) != 0 && line.rfind("END: ", 0) != 0) kept += line;
    start = end;
  }
  return kept;
}

// Damage: every few hundred bytes one byte becomes a separator, a letter, a
// digit, a blank or a line end, so that recognition, cutting and validation
// meet their error paths all through the file. The envelope's first bytes
// stay whole, and so do the order lines: a CALC over a damaged quantity ends
// the run, which would leave little to compare.
std::string Damaged(std::string bytes) {
  static constexpr char kBytes[] = "*~:+'?A0 Z9\n\r-.>";
  uint64_t state = 0x9E3779B97F4A7C15ULL;
  size_t at = 400;
  size_t k = 0;
  while (at < bytes.size()) {
    const size_t lineStart = bytes.rfind('\n', at) + 1;  // 0 when none
    if (bytes.compare(lineStart, 3, "PO1") != 0) bytes[at] = kBytes[k++ % (sizeof kBytes - 1)];
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    at += 150 + static_cast<size_t>(state >> 56) * 3;
  }
  return bytes;
}

enum class Source { X12, Orders, X12Damaged, OrdersDamaged, SmallFiles };

struct Case {
  const char* name;
  Source source;
  bool map;  // MapSwitch 1 through the crosswalk into the flat target
  bool mappingLog;
  bool ack;          // AckSwitch 1
  bool lenient;      // USdate, TBlanks and LZeros "Y"
  const char* rslt;  // size:checksum of each output
  const char* target;
  const char* mapping;
  const char* errors;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class GoldenOutputs : public ::testing::TestWithParam<Case> {};

std::string SourcePath(const fs::path& dir, Source source) {
  const fs::path data(GOLDEN_DATA);
  switch (source) {
    case Source::X12:
      return (data / "x12_850.x12").string();
    case Source::Orders:
      return (data / "orders.edi").string();
    case Source::X12Damaged:
    case Source::OrdersDamaged: {
      const bool x12 = source == Source::X12Damaged;
      const fs::path damaged = dir / (x12 ? "damaged.x12" : "damaged.edi");
      WriteFile(damaged, Damaged(ReadFile(data / (x12 ? "x12_850.x12" : "orders.edi"))));
      return damaged.string();
    }
    case Source::SmallFiles:
      break;
  }
  return {};
}

TEST_P(GoldenOutputs, KeepTheirChecksums) {
  const Case& c = GetParam();
  const fs::path dir = OwnDirectory();
  const fs::path definitions(GOLDEN_DEFINITIONS);
  const bool edifact = c.source == Source::Orders || c.source == Source::OrdersDamaged;

  RunSettings settings;
  settings.mapSwitch = c.map ? 1 : 0;
  settings.ackSwitch = c.ack ? 1 : 0;
  settings.mappingLog = c.mappingLog;
  settings.americanDates = c.lenient;
  settings.ignoreTrailingBlanks = c.lenient;
  settings.ignoreLeadingZeros = c.lenient;
  settings.ErrorFile = (dir / "errors.txt").string();
  settings.AutoMapFile = (dir / "map.txt").string();
  settings.SourceMapFile =
      (definitions / (edifact ? "edifact_orders.for" : "x12_850.for")).string();
  if (c.map) {
    settings.FilterFile = (definitions / "x12_850_flat.fil").string();
    settings.DestMapFile = (definitions / "flat_po.for").string();
  }
  settings.JobNum = "1";
  settings.SepVal = ",";
  settings.IsaNum = "100";
  settings.ProjectCode = "GOLDEN";

  // A run that fails is part of the result: its message stands for rslt.
  const auto run = [&settings]() {
    try {
      Engine engine;
      return engine.Translate(settings);
    } catch (const EngineError& e) {
      return std::string("failed: ") + e.what();
    }
  };

  std::string rslt;
  std::string target;
  if (c.source == Source::SmallFiles) {
    // One engine a file, as the scenario runner translates a folder.
    const fs::path small = fs::path(GOLDEN_DATA) / "small";
    for (int i = 0; fs::exists(small / (std::to_string(100000 + i).substr(1) + ".x12")); ++i) {
      const std::string name = std::to_string(100000 + i).substr(1);
      settings.SourceFile = (small / (name + ".x12")).string();
      settings.DestFile = (dir / (name + ".txt")).string();
      rslt += run() + "\n";
      target += ReadFile(settings.DestFile);
    }
    ASSERT_FALSE(rslt.empty()) << "no small files in " << small;
  } else {
    settings.SourceFile = SourcePath(dir, c.source);
    if (c.map) settings.DestFile = (dir / "target.txt").string();
    rslt = run();
    if (c.map) target = ReadFile(settings.DestFile);
  }
  const std::string mapping = ReadFile(settings.AutoMapFile);
  const std::string errors = WithoutRunTimes(ReadFile(settings.ErrorFile));

  const std::string now = "{\"" + std::string(c.name) + "\", ..., \"" + Sum(rslt) + "\", \"" +
                          Sum(target) + "\", \"" + Sum(mapping) + "\", \"" + Sum(errors) + "\"}";
  EXPECT_EQ(Sum(rslt), c.rslt) << "rslt " << rslt.substr(0, 200) << "\nnow: " << now;
  EXPECT_EQ(Sum(target), c.target) << "now: " << now;
  EXPECT_EQ(Sum(mapping), c.mapping) << "now: " << now;
  EXPECT_EQ(Sum(errors), c.errors) << "now: " << now;
}

// name, source, map, mapping log, ack, lenient, then size:checksum of rslt,
// target, mapping file, error file.
const Case kCases[] = {
    {"validate_x12", Source::X12, false, false, false, false, "15:d0e23e9d652ea8d0",
     "0:cbf29ce484222325", "4:f92da098830dd271", "458658:ae6767d745867e2d"},
    {"validate_orders", Source::Orders, false, false, false, false, "15:5433e4d3a35f4b7e",
     "0:cbf29ce484222325", "4:f92da098830dd271", "12:80d925bd7bb5db06"},
    {"validate_orders_logged", Source::Orders, false, true, true, false, "15:5433e4d3a35f4b7e",
     "0:cbf29ce484222325", "5838753:5b01d89cd24269d1", "12:80d925bd7bb5db06"},
    {"translate_x12", Source::X12, true, false, false, false, "18:b2ebda64dd6ec87c",
     "6530178:989e7d003b53c10e", "4:f92da098830dd271", "458658:ae6767d745867e2d"},
    {"translate_x12_logged", Source::X12, true, true, true, false, "18:b2ebda64dd6ec87c",
     "6530178:989e7d003b53c10e", "5378243:5908572b650e10b5", "563021:a5b7fabd1e56ee17"},
    {"damaged_x12", Source::X12Damaged, true, true, true, false, "26153:ec611b191119eef8",
     "6517568:4999bce0096ad96f", "5364156:42df75a219e7147b", "737442:818c3ebe6cfb8c13"},
    {"damaged_x12_lenient", Source::X12Damaged, true, false, false, true, "25945:3a1bd01d1448a82d",
     "6517568:4999bce0096ad96f", "4:f92da098830dd271", "605414:abd56fb330504c88"},
    {"damaged_orders", Source::OrdersDamaged, false, true, true, false, "2306690:e6701924a6340806",
     "0:cbf29ce484222325", "5944265:37ab2970c089cb97", "10952157:effc69bc9fd9989b"},
    {"small_files", Source::SmallFiles, true, false, false, false, "408:8cc36acd26c05f25",
     "365472:3a5a1f2f6d3b0fc1", "4:f92da098830dd271", "24840:446bfb95a2e2253d"},
};

INSTANTIATE_TEST_SUITE_P(Benchmark, GoldenOutputs, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace norq
