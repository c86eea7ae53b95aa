/*
 * Runs the table builders that the board code reads, in one call.
 */
#include "tests/support.h"

#include "board/tables.h"
#include "search/search.h"

void buildStartupTables() {
    buildLineTable();
    buildReductionTable();
    buildMoveCountLimits();
    buildCellClassTable();
}
