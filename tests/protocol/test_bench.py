"""The benchmark mode through the real engine program: its progress and result lines, and its
node total. Every build searches the same nodes, so the total is pinned: a build that differs
in a single node fails here. Run: python3 test_bench.py --engine "path/to/engine" [unittest args]."""

import re
import sys
import unittest

sys.dont_write_bytecode = True  # keeps the source tree free of caches
from engine_driver import Engine, engine_command_from_argv

ENGINE = None
BOARDS = 41
RESULT = re.compile(r'^Time \(ms\) (\d+) Nodes (\d+) nps (\d+)$')

# The node total of the 41 searches. It changes only when the search's behaviour is changed on
# purpose; then the new total is taken from a run of the 64-bit Linux build.
BENCH_NODES = 10000175


class Benchmark(unittest.TestCase):
    def test_reports_each_board_then_time_nodes_and_rate(self):
        # The protocol line on its input must not be read: no ABOUT line may appear.
        with Engine(ENGINE, args=['trace', 'bEnCh']) as engine:
            engine.send('ABOUT')
            status, lines = engine.finish(timeout=900)
        self.assertEqual(status, 0)
        self.assertEqual(len(lines), BOARDS + 1, lines)
        self.assertEqual(lines[:BOARDS], ['Position: %d/%d' % (i, BOARDS) for i in range(1, BOARDS + 1)])
        match = RESULT.match(lines[BOARDS])
        self.assertIsNotNone(match, lines[BOARDS])
        time_ms, nodes, rate = (int(group) for group in match.groups())
        self.assertGreaterEqual(time_ms, 1)  # the elapsed time plus one
        self.assertEqual(rate, nodes * 1000 // time_ms)
        self.assertEqual(nodes, BENCH_NODES)
        print('\nBENCH: %d ms, %d nodes, %d nodes/s' % (time_ms, nodes, rate), file=sys.stderr)


if __name__ == '__main__':
    ENGINE, _, argv = engine_command_from_argv(sys.argv)
    unittest.main(argv=argv)
