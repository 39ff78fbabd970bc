// The counter marks of a partner whose counters live in its partner file:
// how far its job and interchange numbers may have gone, stored ahead of
// them and flushed to disk, so that the counter rewrites of every job need
// no flush of their own.
//
// The marks file (".~kalmora-marks_<partner file name>" beside the partner
// file, a reserved name no mask matches) holds a job mark, an interchange
// mark and the id of the system boot that wrote them. Before a job number
// or an interchange number passes its mark, the mark is raised by a block
// of numbers and flushed. Within one boot the partner file is exact (a kill
// keeps what the page cache holds) and the marks are not consulted; after a
// restart, the rewrites made since the last flush may be lost, so the
// counters go on from the marks when those are higher: numbers of a block
// are then left unused, never handed out twice.
#pragma once

#include <cstdint>
#include <string>

#include "runner/loading/runner_state.h"

namespace runner {

// Under the partner's job lock, with the partner file's counters as read
// (the job counter, and the interchange counter as text): returns the job
// counter to count the next job from, raises interchange to its mark after
// a restart, and makes the marks cover the next job and the interchange
// number after the counter.
int64_t NumbersAfterRestart(RunnerState& state, int64_t storedJob, std::string& interchange);

// Makes the interchange mark cover number (flushed) before it is stored or
// written into a target.
void CoverInterchangeNumber(RunnerState& state, int64_t number);

}  // namespace runner
