// The mapping file of whole runs: what its positions line shows for each
// element of a segment.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/translator/translator.h"
#include "engine_test_files.h"
#include "platform/base/regional.h"
#include "run_settings_support.h"

namespace norq {
namespace {

using engine_test::OwnDirectory;
using engine_test::ReadFile;
using engine_test::WriteFile;

// One segment row ("RECDIC+" cells) of a definition.
struct SegmentLine {
  std::string position;
  std::string id;
  std::string separator;
  std::string moc = "O";
  std::string repeat = "9";
  std::string elements = "1";
  std::string rule;
  std::string parent;
  std::string level;
  std::string kind;
};

// One element row ("RECDATA+" cells).
struct ElementLine {
  std::string segment;
  std::string position;
  std::string id;
  std::string separator;
};

std::string DefinitionText(const std::string& format, const std::vector<SegmentLine>& segments,
                           const std::vector<ElementLine>& elements) {
  std::string text = "FORMAT+TEST\r\nFORMAT1+\r\nFORMAT2+\r\nFORMAT3+\r\nFORMAT4+\r\nFORMAT5+\r\n";
  text += "FORMAT6+" + format + "\r\n";
  for (const SegmentLine& s : segments) {
    for (const std::string* cell : {&s.position, &s.id, &s.separator, &s.moc, &s.id, &s.repeat,
                                    &s.elements, &s.rule, &s.parent, &s.level, &s.kind}) {
      text += "RECDIC+" + *cell + "\r\n";
    }
  }
  for (const ElementLine& e : elements) {
    const std::string empty;
    const std::string length = "0";
    for (const std::string* cell : {&e.segment, &e.position, &e.id, &length, &e.separator, &empty,
                                    &e.id, &empty, &empty, &empty, &empty}) {
      text += "RECDATA+" + *cell + "\r\n";
    }
  }
  return text;
}

using engine_test::MaskTimes;

// A whole run through Engine::Translate with a definition and a source of
// the test's own.
class MappingFileRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = OwnDirectory();
    base::Regional() = base::RegionalSettings();
    settings_ = engine_test::RunSettingsIn(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::string Run(const std::string& format, const std::vector<SegmentLine>& segments,
                  const std::vector<ElementLine>& elements, const std::string& source) {
    WriteFile(Path("source.for"), DefinitionText(format, segments, elements));
    WriteFile(Path("source.txt"), source);
    settings_.SourceMapFile = Path("source.for");
    settings_.SourceFile = Path("source.txt");
    return engine_.Translate(settings_);
  }

  std::string ErrorFile() const { return MaskTimes(ReadFile(Path("error.log"))); }
  std::string MapFile() const { return ReadFile(Path("map.txt")); }

  std::filesystem::path dir_;
  RunSettings settings_;
  Engine engine_;
};

// The mapping file's positions line shows, for every element, the
// SEPARATOR cell of its element row as the definition holds it, not the
// character the source happened to use. An X12 source whose interchange
// header declares "|" as element separator still shows the cell "*", and
// the last element shows its own cell rather than the segment terminator.
TEST_F(MappingFileRun, MappingPositionsLineShowsTheElementSeparatorCells) {
  std::string isa =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       "
      "*240101*1200*U*00401*000000001*0*P*>~";
  for (char& c : isa) {
    if (c == '*') c = '|';
  }
  ASSERT_EQ(isa.size(), 106u);
  const std::vector<SegmentLine> segments = {{"010", "ISA", "*", "M", "1", "0", "", "", "", ""},
                                             {"020", "REF", "*", "O", "9", "2", "", "", "", ""}};
  const std::vector<ElementLine> elements = {{"REF", "1", "R1", "*"}, {"REF", "2", "R2", "*"}};
  Run("X12", segments, elements, isa + "\r\nREF|1|A~\r\n");
  EXPECT_NE(MapFile().find("#2\tREF\t*\tR1\t*\tR2\t*\r\n\t()\t1\tA\r\n"), std::string::npos)
      << MapFile();
}

}  // namespace
}  // namespace norq
