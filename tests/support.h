// Helpers shared by the tests.
#pragma once

// Fills the start-up tables that every board operation reads (as main does).
void buildStartupTables();
