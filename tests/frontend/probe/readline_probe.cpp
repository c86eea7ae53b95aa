// Test helper: echoes every line that Game::readLine returns, so a test can watch what the
// reader does at the end of its standard input from outside the process.
#include <cstdio>
#include <cstdlib>

#include "frontend/game.h"

namespace {

// Shows on standard error that the process left through the standard exit path.
void reportExit() { std::fputs("exit handlers ran\n", stderr); }

}  // namespace

int main() {
    std::atexit(reportExit);
    Game game;
    for (;;) {
        const TextBuffer line = game.readLine();
        game.reply("[%s]", line.text());
    }
}
