// The argument scan and the allocation-failure handler of the engine program.
#include "frontend/startup.h"

#include <cstdlib>

const char* const logFolder = "./log/";

namespace {

// ASCII-only, as the default locale compares; bytes from 0x80 up never match a letter.
bool equalsIgnoringCase(const char* text, const char* upperWord) {
    for (; *text && *upperWord; ++text, ++upperWord) {
        char c = *text;
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != *upperWord) return false;
    }
    return *text == *upperWord;
}

}  // namespace

bool benchmarkRequested(int argc, const char* const* argv) {
    bool bench = false;
    for (int i = 1; i < argc; ++i) {
        // The log-level words TRACE to ERROR need no case of their own: no log is written.
        if (equalsIgnoringCase(argv[i], "BENCH")) bench = true;
    }
    return bench;
}

void onAllocationFailure() {
    // _Exit rather than exit: the handler may run on the search thread while the main thread
    // works, and running the global destructors under a live thread could crash and turn the
    // status into something other than 0. The operating system reclaims the objects' memory,
    // and every reply was already flushed, so nothing is lost or written.
    std::_Exit(0);
}
