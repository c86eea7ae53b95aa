#include "tests/support.h"

void buildStartupTables() {}
