// Creates a directory when no directory of that name exists; failures are not reported.
#pragma once

void ensureDirectory(const char* path);
