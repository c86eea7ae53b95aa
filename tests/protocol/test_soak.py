"""Soak test: many fast self-play games through the protocol, on engine processes that live
through all of them. Every move must be legal and come within the turn limit plus a margin,
the engines must never end or say anything unasked, and their memory must stop growing.
Run: python3 test_soak.py --engine "path/to/engine" [--margin MS] [--games N]
     [--parallel N] [--turn-ms MS] [unittest args]"""

import os
import random
import sys
import threading
import time
import unittest

sys.dont_write_bytecode = True  # keeps the source tree free of caches
from engine_driver import BoardModel, Engine, EngineError, engine_command_from_argv, take_options

ENGINE = None
MARGIN_MS = 1000
GAMES = 200
PARALLEL = min(4, os.cpu_count() or 1)
TURN_MS = 15
MATCH_MS = 100000000
# A small table: its pages are all in use after the first games, so that what grows later is
# the engine's own memory and not the table filling up.
TABLE_BYTES = 4 << 20
# Memory is read after this many games of a pair of engines, and again at the end.
SETTLED_AFTER = 10
# Growth allowed from then on, for the allocator's and the emulator's own fluctuations.
GROWTH_KB = 512
SIZES = (20, 20, 20, 15, 20, 10)


def resident_kb(engine):
    """VmRSS of the engine process (of the emulator running it, where there is one)."""
    try:
        with open('/proc/%d/status' % engine.proc.pid) as status:
            for line in status:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class Pair:
    """Two engine processes that play a series of games against each other."""

    def __init__(self, index, games):
        self.index = index
        self.games = games
        self.engines = [Engine(ENGINE), Engine(ENGINE)]
        self.slowest = 0
        self.moves = 0
        self.memory = {}

    def close(self):
        for engine in self.engines:
            engine.close()

    def fail(self, engine, message):
        raise EngineError('pair %d: %s\n%s' % (self.index, message, engine.history()))

    def run(self):
        for engine in self.engines:
            engine.send('INFO MAX_MEMORY %d' % TABLE_BYTES, 'INFO TIMEOUT_MATCH %d' % MATCH_MS,
                        'INFO TIMEOUT_TURN %d' % TURN_MS)
        for number, game in enumerate(self.games, 1):
            self.play(game)
            if number == SETTLED_AFTER:
                self.memory['settled'] = [resident_kb(e) for e in self.engines]
        self.memory['end'] = [resident_kb(e) for e in self.engines]
        for engine in self.engines:
            engine.send('END')
            status, rest = engine.finish()
            if (status, rest) != (0, []):
                self.fail(engine, 'END gave exit status %s and output %r' % (status, rest[:5]))

    def play(self, game):
        rng = random.Random(game)
        size = SIZES[game % len(SIZES)]
        board = BoardModel(size)
        for engine in self.engines:
            engine.send('START %d' % size)
            engine.expect('OK')
        time_left = [MATCH_MS, MATCH_MS]
        # Half of the games open with a stone of the second engine anywhere near the centre.
        last = None
        if rng.random() < 0.5:
            last = (size // 2 + rng.randrange(-3, 4), size // 2 + rng.randrange(-3, 4))
            board.put(*last, 'O')
            self.engines[1].send('PLAY %d,%d' % last)
        side = 0
        while True:
            engine = self.engines[side]
            engine.send('INFO TIME_LEFT %d' % time_left[side])
            started = time.monotonic()
            engine.send('BEGIN' if last is None else 'TURN %d,%d' % last)
            x, y = engine.read_move(timeout=(TURN_MS + MARGIN_MS) / 1000.0 + 5)
            used = int((time.monotonic() - started) * 1000)
            self.slowest = max(self.slowest, used)
            self.moves += 1
            if used > TURN_MS + MARGIN_MS:
                self.fail(engine, 'game %d: a reply took %d ms' % (game, used))
            if not board.is_empty_on_board(x, y):
                self.fail(engine, 'game %d: (%d,%d) is not an empty cell' % (game, x, y))
            board.put(x, y, 'XO'[side])
            time_left[side] = max(time_left[side] - used, 1)
            last = (x, y)
            if board.five_through(x, y) or board.full():
                break
            side = 1 - side
        # Nothing was said beyond the moves.
        for engine in self.engines:
            engine.sync()


class Soak(unittest.TestCase):
    def test_many_games_run_legal_timely_and_in_stable_memory(self):
        games = list(range(GAMES))
        pairs = [Pair(i, games[i::PARALLEL]) for i in range(min(PARALLEL, GAMES))]
        failures = []

        def run(pair):
            try:
                pair.run()
            except BaseException as error:  # reported by the main thread
                failures.append(error)

        workers = [threading.Thread(target=run, args=(pair,)) for pair in pairs]
        try:
            for worker in workers:
                worker.start()
            for worker in workers:
                worker.join()
        finally:
            for pair in pairs:
                pair.close()
        if failures:
            raise failures[0]

        for pair in pairs:
            settled, end = pair.memory.get('settled'), pair.memory['end']
            if settled is None or None in settled or None in end:
                continue  # fewer games than SETTLED_AFTER, or no /proc
            for before, after in zip(settled, end):
                self.assertLessEqual(after, before + GROWTH_KB,
                                     'pair %d: resident memory grew from %d kB after game %d to '
                                     '%d kB at the end' % (pair.index, before, SETTLED_AFTER, after))
        print('\n%d games, %d moves, slowest reply %d ms, resident kB after game %d / at the end: %s'
              % (GAMES, sum(p.moves for p in pairs), max(p.slowest for p in pairs), SETTLED_AFTER,
                 ' '.join('%s/%s' % (a, b) for p in pairs if 'settled' in p.memory
                          for a, b in zip(p.memory['settled'], p.memory['end']))),
              file=sys.stderr)


def options(argv):
    global GAMES, PARALLEL, TURN_MS
    values, rest = take_options(argv, {'--games': int, '--parallel': int, '--turn-ms': int})
    GAMES = values.get('--games', GAMES)
    PARALLEL = values.get('--parallel', PARALLEL)
    TURN_MS = values.get('--turn-ms', TURN_MS)
    return rest

if __name__ == '__main__':
    ENGINE, MARGIN_MS, argv = engine_command_from_argv(sys.argv)
    unittest.main(argv=options(argv))
