// Temporary stand-in so that the search infrastructure links and its tests run: it plays the
// first root candidate. The real iterative deepening replaces this file.
#include "search/thread.h"

void MainSearchThread::search() {
    if (!rootCandidates.empty()) rootPosition.bestMove = rootCandidates.front().pv[0];
    setStop();
}

void SearchThread::search() {}
