#include "tests/support.h"

#include "board/tables.h"

void buildStartupTables() {
    buildLineTable();
    buildCellClassTable();
}
