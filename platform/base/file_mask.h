// File masks as analysts write them in scenarios and as the trees and lists
// of the workbench apply them: "*" stands for any run of characters, "?" for
// one, letters match without regard to case, and "*.*" matches every name,
// also one without a dot. The runner's source scan and every listing of the
// workbench match through this one function, so a mask that finds a file in
// one finds it in the other. No mask matches the reserved names of work
// files (platform/base/work_files.h): a rewrite or copy in progress, or one
// a kill left behind, is never taken for a file.
#pragma once

#include <string_view>

namespace base {

bool MatchesFileMask(std::string_view mask, std::string_view name);

}  // namespace base
