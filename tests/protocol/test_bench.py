"""The benchmark mode through the real program: one BENCH run, its 42 lines and its node total.
Every build searches the same nodes, so the total is pinned: a build that differs in a single
node fails here. Run: python3 test_bench.py --engine "path/to/engine" [unittest args]."""

import re
import sys
import unittest

sys.dont_write_bytecode = True  # keeps the source tree free of caches
from engine_driver import Engine, engine_command_from_argv

ENGINE = None

# The node total of the 41 searches. It changes only when the search's behaviour is changed on
# purpose; then the new total is taken from a run of the 64-bit Linux build.
BENCH_NODES = 10080692

BOARDS = 41
RESULT = re.compile(r'^Time \(ms\) (\d+) Nodes (\d+) nps (\d+)$')
# The slowest board under an emulator takes well under this.
LINE_TIMEOUT = 900.0


class Benchmark(unittest.TestCase):
    def test_bench_reports_every_board_and_the_pinned_node_total(self):
        with Engine(ENGINE, args=['BENCH'], reply_timeout=LINE_TIMEOUT) as engine:
            for i in range(1, BOARDS + 1):
                self.assertEqual(engine.read(), 'Position: %d/%d' % (i, BOARDS))
            line = engine.read()
            match = RESULT.match(line)
            self.assertIsNotNone(match, 'result line %r' % line)
            time_ms, nodes, rate = (int(g) for g in match.groups())
            # The protocol is never entered: the program ends by itself, with nothing more said.
            self.assertEqual(engine.finish(), (0, []))

        self.assertGreaterEqual(time_ms, 1)
        self.assertEqual(rate, nodes * 1000 // time_ms)
        self.assertEqual(nodes, BENCH_NODES)
        print('\nBENCH: %d ms, %d nodes, %d nodes/s' % (time_ms, nodes, rate), file=sys.stderr)


if __name__ == '__main__':
    ENGINE, _, argv = engine_command_from_argv(sys.argv)
    unittest.main(argv=argv)
