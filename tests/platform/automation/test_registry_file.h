// Every test works on a class registry file of its own under the build tree,
// named after the test, so tests may run in parallel and never touch the
// user's registry.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace automation_test {

inline std::string OwnRegistryPath() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path dir =
      std::filesystem::path(TEST_REGISTRY_DIR) / test->test_suite_name() / test->name();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return (dir / "classes").string();
}

class OwnRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registryPath_ = OwnRegistryPath();
    setenv("KALMORA_CLASSES", registryPath_.c_str(), 1);
  }
  std::string registryPath_;
};

}  // namespace automation_test
