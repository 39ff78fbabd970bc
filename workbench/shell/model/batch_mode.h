// The workbench started with a scenario on its command line
// (kalmora "<scenario file>" "<partner file>"): the scenario runs without a
// window or a box, its messages go to the error stream and the system log,
// and the exit status tells the caller how it went.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace shell {

// 0: the run ended without errors; 1: it was refused or failed; 2: its
// result reports errors.
inline constexpr int kBatchClean = 0;
inline constexpr int kBatchFailed = 1;
inline constexpr int kBatchErrors = 2;

int RunBatch(const std::string& homeDir, const std::vector<std::string>& arguments,
             std::ostream& messages);

}  // namespace shell
