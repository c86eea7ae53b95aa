// Hints to the operating system about how large blocks of memory are used.
#pragma once

#include <cstddef>

// Asks for the whole pages inside [block, block + bytes) to be backed by huge pages where the
// system offers them on request; the block must not have been touched yet. A hint only: where
// it is refused or unknown nothing changes.
void adviseHugePages(void* block, size_t bytes);
