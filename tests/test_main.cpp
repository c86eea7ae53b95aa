// Test entry point: builds the start-up tables that every board operation reads, then runs.
#include <gtest/gtest.h>

#include "tests/support.h"

int main(int argc, char** argv) {
    buildStartupTables();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
