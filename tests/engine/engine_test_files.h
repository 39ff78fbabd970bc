// Files for engine tests: every test works in a directory of its own under
// the build tree, so tests may run in parallel.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace engine_test {

inline std::filesystem::path OwnDirectory() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const std::filesystem::path dir = std::filesystem::path(ENGINE_TEST_WORK) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string DataFile(const std::string& name) {
  return (std::filesystem::path(ENGINE_TEST_DATA) / name).string();
}

// Descriptors the process has open, to prove that a failed run closes what
// it opened.
inline int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// The START and END lines of an error file carry the time of the run; the
// rest is compared byte for byte.
inline std::string MaskTimes(const std::string& text) {
  static const std::regex stamp(
      "(START|END): [0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\r\n");
  return std::regex_replace(text, stamp, "$1: <time>\r\n");
}

}  // namespace engine_test
