// An XML source goes through the whole translation: it is flattened into
// "xmlfile.out" beside it and that file is read record by record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/engine_error.h"
#include "engine/translator.h"

namespace norq {
namespace {

std::filesystem::path WorkDirectory() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const auto dir = std::filesystem::path(XML_TEST_WORK) / (std::string("source.") + test->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(XmlSource, IsFlattenedBesideItselfAndReadAsTheSource) {
  const auto dir = WorkDirectory();
  Write(dir / "order.for", "FORMAT+ORDER\r\nFORMAT6+XMLDTD\r\n");
  Write(dir / "order.xml",
        "<?xml version=\"1.0\"?>\r\n<Order><Id>7</Id><Line><Sku>A1</Sku></Line></Order>\r\n");

  RunSettings settings;
  settings.SourceFile = (dir / "order.xml").string();
  settings.SourceMapFile = (dir / "order.for").string();
  settings.ErrorFile = (dir / "error.log").string();
  settings.AutoMapFile = (dir / "map.txt").string();
  settings.IsaNum = "0";
  Engine engine;
  const std::string result = engine.Translate(settings);

  const std::string flattened = Read(dir / "xmlfile.out");
  ASSERT_FALSE(flattened.empty());
  size_t lines = 0;
  for (size_t at = flattened.find("\r\n"); at != std::string::npos;
       at = flattened.find("\r\n", at + 2))
    ++lines;
  // The definition has no segments, so every flattened line is read and
  // reported as an unrecognized segment: as many errors as lines, and no
  // record left counted.
  EXPECT_EQ(result.substr(0, result.find('/')), std::to_string(lines));
  EXPECT_EQ(result.compare(result.find('/'), 3, "/0/"), 0) << result;
}

TEST(XmlSource, AMissingXmlFileEndsTheRunNamingIt) {
  const auto dir = WorkDirectory();
  Write(dir / "order.for", "FORMAT6+XMLDTD\r\n");
  RunSettings settings;
  settings.SourceFile = (dir / "missing.xml").string();
  settings.SourceMapFile = (dir / "order.for").string();
  settings.ErrorFile = (dir / "error.log").string();
  settings.AutoMapFile = (dir / "map.txt").string();
  Engine engine;
  try {
    engine.Translate(settings);
    FAIL() << "the run should have failed";
  } catch (const EngineError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.xml"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace norq
