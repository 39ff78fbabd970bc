// The settings a whole-run test starts from.
#pragma once

#include <filesystem>

#include "engine/state/run_state.h"

namespace engine_test {

// The crosswalk applied (MapSwitch 1), the error and mapping files in the
// test's own directory, job and interchange numbers 0; the test adds its
// definitions and source.
inline norq::RunSettings RunSettingsIn(const std::filesystem::path& dir) {
  norq::RunSettings settings;
  settings.mapSwitch = 1;
  settings.ErrorFile = (dir / "error.log").string();
  settings.AutoMapFile = (dir / "map.txt").string();
  settings.JobNum = "0";
  settings.IsaNum = "0";
  return settings;
}

}  // namespace engine_test
