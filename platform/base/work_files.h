// The names of the files the system writes on its way to another file: the
// temporary file of an atomic rewrite and the copy in progress of a move or
// backup. They live beside the file they become, so that a rename puts them
// in place, and they carry a reserved name, ".~kalmora" followed by the
// writer's process id, "_" and a number, that no file mask matches
// (MatchesFileMask refuses every name beginning with ".~kalmora"): a
// leftover of a killed writer is never taken for a source, listed in a tree
// or read as data. The runner removes the leftovers of writers that are
// gone when it starts a job (RemoveLeftWorkFiles).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

// Every reserved name begins with this.
inline constexpr std::string_view kWorkFilePrefix = ".~kalmora";

// A new work-file name in the directory of path (its directory part with
// "/"), owned by this process; each call gives another name.
std::string WorkFileFor(const std::string& path);

// Whether a bare file name is a reserved one.
bool IsWorkFileName(std::string_view name);

// The process id a work-file name carries, or 0 when it carries none (a
// reserved name of another kind, such as a job journal).
long WorkFileOwner(std::string_view name);

// Removes, in each directory, the work files whose writing process no longer
// runs; returns the paths removed. Work files of live processes stay: a
// rewrite by another runner or the workbench may be under way.
std::vector<std::string> RemoveLeftWorkFiles(const std::vector<std::string>& directories);

}  // namespace base
