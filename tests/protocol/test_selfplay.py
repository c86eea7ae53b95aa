"""A whole game of the engine against itself under a per-move time limit: two engine
processes, each told the other's moves, until five in a row or a full board.
Run: python3 test_selfplay.py --engine "path/to/engine" [--margin MS] [unittest args]."""

import sys
import time
import unittest

sys.dont_write_bytecode = True  # keeps the source tree free of caches
from engine_driver import BoardModel, Engine, engine_command_from_argv

ENGINE = None
MARGIN_MS = 1000
TURN_LIMIT_MS = 200
MATCH_TIME_MS = 180000


class SelfPlay(unittest.TestCase):
    def test_engine_plays_a_full_game_against_itself_within_the_turn_limit(self):
        with Engine(ENGINE) as first, Engine(ENGINE) as second:
            players = [first, second]
            time_left = [MATCH_TIME_MS, MATCH_TIME_MS]
            board = BoardModel(20)
            for engine in players:
                engine.send('START 20')
                engine.expect('OK')
                engine.send('INFO TIMEOUT_MATCH %d' % MATCH_TIME_MS,
                            'INFO TIMEOUT_TURN %d' % TURN_LIMIT_MS)

            last = None
            side = 0
            slowest = 0
            while True:
                engine = players[side]
                engine.send('INFO TIME_LEFT %d' % time_left[side])
                started = time.monotonic()
                engine.send('BEGIN' if last is None else 'TURN %d,%d' % last)
                x, y = engine.read_move(timeout=(TURN_LIMIT_MS + MARGIN_MS) / 1000.0)
                used = int((time.monotonic() - started) * 1000)
                slowest = max(slowest, used)
                self.assertLessEqual(used, TURN_LIMIT_MS + MARGIN_MS,
                                     'move %d took %d ms' % (len(board.cells) + 1, used))
                self.assertTrue(board.is_empty_on_board(x, y),
                                'move %d: (%d,%d) is not an empty cell\n%s'
                                % (len(board.cells) + 1, x, y, engine.history()))
                board.put(x, y, 'XO'[side])
                time_left[side] -= used
                last = (x, y)
                if board.five_through(x, y) or board.full():
                    break
                side = 1 - side

            for engine in players:
                engine.send('END')
                self.assertEqual(engine.finish(), (0, []))
            print('\n%d moves, %s, slowest reply %d ms'
                  % (len(board.cells), 'five in a row' if board.five_through(*last) else 'full board',
                     slowest), file=sys.stderr)


if __name__ == '__main__':
    ENGINE, MARGIN_MS, argv = engine_command_from_argv(sys.argv)
    unittest.main(argv=argv)
