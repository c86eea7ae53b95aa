// The command-line scan of the engine program.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/startup.h"

TEST(Startup, BenchInAnyCaseSelectsTheBenchmarkAndEverythingElseIsIgnored) {
    struct Case {
        std::vector<const char*> args;  // without the program's name
        bool bench;
    };
    const Case cases[] = {
        {{}, false},
        {{"BENCH"}, true},
        {{"bench"}, true},
        {{"TRACE"}, false},
        {{"DEBUG", "INFO", "WARN", "ERROR"}, false},
        {{"trace", "BeNcH", "whatever"}, true},
        {{"BENCH", "TRACE"}, true},  // a later word does not undo it
        {{"BENCHX"}, false},
        {{"BENC"}, false},
        {{"-BENCH"}, false},
        {{""}, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"engine"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(benchmarkRequested(int(argv.size()), argv.data()), c.bench)
            << "arguments starting with " << (c.args.empty() ? "(none)" : c.args[0]);
    }
    // The program's own name is not an argument.
    const char* named[] = {"BENCH"};
    EXPECT_FALSE(benchmarkRequested(1, named));
}
