// Pieces of the program's start-up that main uses and tests can reach: the argument scan,
// the allocation-failure handler and the log folder's path.
#pragma once

// Created at start-up when missing; nothing is ever written into it.
extern const char* const logFolder;

// True when some argument after the program's name is BENCH in any case. TRACE, DEBUG,
// INFO, WARN and ERROR are accepted and change nothing; every other argument is ignored.
bool benchmarkRequested(int argc, const char* const* argv);

// Installed as the new-handler: ends the process at once with exit status 0, writing nothing.
[[noreturn]] void onAllocationFailure();
