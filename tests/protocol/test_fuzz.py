"""Protocol fuzz test: random and mutated request lines, hostile bytes and lengths, checked
line by line against a model of the command loop that predicts every reply.

After each line the engine must still answer (an ABOUT round trip whenever no BOARD block is
open), every request to move must get exactly one "x,y" of an empty cell after the predicted
error and DEBUG lines (any cell the search gives while a five stands or the board is full),
and every DEBUG picture must show the stones the test sent and received.
Run: python3 test_fuzz.py --engine "path/to/engine" [--seed N|random] [--count N]
     [--seconds S] [unittest args]"""

import random
import re
import sys
import threading
import time
import unittest

sys.dont_write_bytecode = True  # keeps the source tree free of caches
from engine_driver import (ABOUT_LINE, MOVE, BoardModel, Engine, EngineError, engine_command_from_argv,
                           take_options)

ENGINE = None
SEED = 20240611
COUNT = 4000
SECONDS = 60.0

BLANKS = b' \t\n\x0b\x0c\r'
KEYWORDS = ['ABOUT', 'BEGIN', 'END', 'EVAL', 'TURN', 'TAKEBACK', 'BOARD', 'PLAY', 'START',
            'RESTART', 'INFO', 'PARAMS']
INFO_KEYS = ['TIMEOUT_MATCH', 'TIMEOUT_TURN', 'TIME_LEFT', 'GAME_TYPE', 'RULE', 'FOLDER',
             'MAX_MEMORY', 'MATCH_MODE']
NUMBER = re.compile(r'[ \t\n\x0b\x0c\r]*([+-]?)([0-9]+)')
UINT32 = 0xffffffff
# Each search gets at most this many ms by the clock settings (the engine's own rule, bounded
# from above); slower settings are put back to quick ones at once.
FAST_MS = 50


def canonical(raw):
    """The line that the line reader makes of the bytes before a line feed."""
    kept = raw.replace(b'\r', b'').replace(b'\x00', b'')
    return kept.upper().strip(BLANKS).decode('latin-1')


def parse_numbers(text):
    pieces = []
    position = 0
    while position < len(text):
        offset = text.find(',', position)
        if offset < 0:
            pieces.append(text[position:])
            position = len(text)
        else:
            pieces.append(text[position:offset])
            position = offset + 1
    numbers = []
    for piece in pieces:
        match = NUMBER.match(piece)
        if not match:
            break
        digits = match.group(2).lstrip('0')
        value = int(digits or '0') if len(digits) <= 10 else UINT32 + 1
        if value > UINT32:
            value = UINT32
        elif match.group(1) == '-':
            value = -value & UINT32
        numbers.append(value)
    return numbers


def signed(value):
    """A protocol number as the engine prints it with %d."""
    return value - (1 << 32) if value >= 1 << 31 else value


def time_limit(value):
    """A protocol time as the search takes it: at most 2^31 - 1 ms."""
    return min(value, (1 << 31) - 1)


def abbreviated(data):
    text = repr(data)
    return text if len(text) <= 200 else '%s... (%d bytes)' % (text[:160], len(data))


class Session:
    """One engine process and the model of everything it holds: the board, the clock
    settings, an open BOARD block and the bytes of an unfinished line."""

    def __init__(self, rng):
        self.rng = rng
        self.engine = None
        self.counts = {'engine starts': 0, 'moves': 0, 'moves by a five or a full board': 0,
                       'pictures': 0, 'lines in blocks': 0}
        self.restart_engine()

    def restart_engine(self):
        if self.engine is not None:
            self.engine.close()
        self.engine = Engine(ENGINE)
        self.counts['engine starts'] += 1
        self.board = BoardModel(20)
        self.timeout_turn = 0
        self.time_left = 0
        self.in_block = False
        self.pending = b''
        self.ended = False
        self.keep_moves_quick()

    def fail(self, message):
        raise EngineError('%s (seed %s)\n%s' % (message, SEED, self.engine.history()))

    # Input and the model's view of it.

    def send(self, data):
        """Writes raw bytes and checks the replies of every line that they complete."""
        self.engine.transcript.append('> ' + abbreviated(data))
        writer = None
        try:
            if len(data) <= 1 << 15:
                self.engine.proc.stdin.write(data)
                self.engine.proc.stdin.flush()
            else:
                # A long write may block until the engine has read it; the replies' timeout
                # must also cover an engine that reads too slowly.
                writer = threading.Thread(target=self._write_quietly, args=(data,), daemon=True)
                writer.start()
        except BrokenPipeError:
            pass
        buffered = self.pending + data
        lines = buffered.split(b'\n')
        self.pending = lines.pop()
        for raw in lines:
            if self.ended:
                break
            self.handle(canonical(raw))
        if writer is not None:
            writer.join(self.engine.reply_timeout)
        if self.ended:
            self.restart_engine()
            return
        if self.engine.proc.poll() is not None:
            self.fail('engine ended with status %s' % self.engine.proc.poll())
        self.keep_moves_quick()

    def _write_quietly(self, data):
        try:
            self.engine.proc.stdin.write(data)
            self.engine.proc.stdin.flush()
        except (BrokenPipeError, ValueError, OSError):
            pass

    def line(self, text):
        self.send(text.encode('latin-1') + b'\n')

    def can_sync(self):
        return not self.in_block and not self.pending

    def sync(self):
        if self.can_sync():
            self.line('ABOUT')

    def keep_moves_quick(self):
        """Puts slow clock settings back to quick ones as soon as a command line can be sent:
        a search gets at most min(time left / 7 + 1, per-move limit or 1) ms, and no time left
        at all asks for a search to a fixed depth."""
        if not self.can_sync():
            return
        if self.time_left == 0:
            self.line('INFO TIME_LEFT 1000000')
        turn = time_limit(self.timeout_turn)
        if min(time_limit(self.time_left) // 7 + 1, turn if turn > 0 else 1) > FAST_MS:
            self.line('INFO TIMEOUT_TURN %d' % self.rng.choice((0, 0, 1, 5, 20)))

    # The command loop's replies.

    def expect(self, want):
        got = self.engine.read()
        if got != want:
            self.fail('expected %r, got %r' % (want[:200], got[:200]))

    def handle(self, line):
        if self.in_block:
            self.counts['lines in blocks'] += 1
            self.block_line(line)
            return
        keyword = next((k for k in KEYWORDS if line.startswith(k)), None)
        if keyword is None:
            self.expect(('UNKNOWN ' + line)[:1023])
            return
        arguments = line[len(keyword):].strip(BLANKS.decode())
        numbers = parse_numbers(arguments)
        if keyword == 'ABOUT':
            self.expect(ABOUT_LINE)
        elif keyword in ('BEGIN', 'RESTART'):
            if keyword == 'RESTART':
                self.board.reset()
            self.engine_move()
        elif keyword == 'END':
            status, rest = self.engine.finish()
            if (status, rest) != (0, []):
                self.fail('END gave exit status %s and output %r' % (status, rest[:5]))
            self.ended = True
        elif keyword == 'TURN':
            if self.coordinates(numbers):
                self.put(numbers[0], numbers[1], 'O', "ERROR opponent's move [%d,%d]")
            else:
                self.expect('ERROR bad coordinates')
            self.engine_move()
        elif keyword == 'PLAY':
            if self.coordinates(numbers):
                self.put(numbers[0], numbers[1], 'X', 'ERROR my move [%d,%d]')
            else:
                self.expect('ERROR bad coordinates')
        elif keyword == 'TAKEBACK':
            if not self.coordinates(numbers):
                self.expect('ERROR bad coordinates')
            elif (numbers[0], numbers[1]) in self.board.cells:
                del self.board.cells[(numbers[0], numbers[1])]
                self.expect('OK')
            else:
                self.expect('ERROR takeback move [%d,%d]' % (numbers[0], numbers[1]))
        elif keyword == 'BOARD':
            self.in_block = True
        elif keyword == 'START':
            if len(numbers) == 1 and 5 <= numbers[0] <= 20:
                self.board.reset(numbers[0])
                self.expect('OK')
            else:
                self.expect('ERROR size of the board')
        elif keyword == 'INFO':
            self.info(arguments)

    def coordinates(self, numbers):
        return len(numbers) == 2 and numbers[0] < self.board.size and numbers[1] < self.board.size

    def info(self, arguments):
        key = next((k for k in INFO_KEYS if arguments.startswith(k)), None)
        if key is None:
            return
        numbers = parse_numbers(arguments[len(key):].strip(BLANKS.decode()))
        if not numbers:
            return
        if key == 'TIMEOUT_TURN':
            self.timeout_turn = numbers[0]
        elif key == 'TIME_LEFT':
            self.time_left = numbers[0]

    def block_line(self, line):
        numbers = parse_numbers(line)
        if len(numbers) == 3 and numbers[2] in (1, 2):
            if numbers[2] == 1:
                self.put(numbers[0], numbers[1], 'X', 'ERROR my move [%d,%d]')
            else:
                self.put(numbers[0], numbers[1], 'O', "ERROR opponent's move [%d,%d]")
            return
        if len(numbers) != 3 and 'DONE' not in line:
            self.expect('ERROR x,y,who or DONE expected after BOARD')
        self.in_block = False
        self.engine_move()

    def put(self, x, y, stone, error):
        """A stone through the engine's placement: placed, or refused with its report."""
        if x >= self.board.size or y >= self.board.size:
            self.expect('DEBUG check move [%d,%d]' % (signed(x), signed(y)))
        elif (x, y) in self.board.cells:
            self.counts['pictures'] += 1
            for want in self.board.refusal_report(x, y):
                self.expect(want)
        else:
            self.board.put(x, y, stone)
            return
        self.expect(error % (signed(x), signed(y)))

    def has_five(self):
        return any(self.board.five_through(x, y) for (x, y) in self.board.cells)

    def engine_move(self):
        """One move line of an empty cell; with a five on the board or no empty cell, whatever
        the search gives, refused with the report of the model's board when taken."""
        self.counts['moves'] += 1
        anything_goes = self.board.full() or self.has_five()
        self.counts['moves by a five or a full board'] += anything_goes
        line = self.engine.read()
        if anything_goes and line.startswith('DEBUG make move ['):
            x, y = (int(v) for v in re.match(r'DEBUG make move \[(\d+),(\d+)\]', line).groups())
            if (x, y) not in self.board.cells:
                self.fail('refusal of the empty cell (%d,%d)' % (x, y))
            report = self.board.refusal_report(x, y)
            if line != report[0]:
                self.fail('expected %r, got %r' % (report[0], line))
            for want in report[1:]:
                self.expect(want)
            self.expect('ERROR my move [%d,%d]' % (x, y))
            self.expect('%d,%d' % (x, y))
            return
        match = MOVE.match(line)
        if not match:
            self.fail('expected a move, got %r' % line[:200])
        x, y = int(match.group(1)), int(match.group(2))
        if not self.board.is_empty_on_board(x, y):
            self.fail('the engine played (%d,%d), which is not an empty cell' % (x, y))
        self.board.put(x, y, 'X')

    def picture(self):
        """Provokes a DEBUG picture of the engine's board on a stone the model knows."""
        if self.can_sync() and self.board.cells:
            x, y = self.rng.choice(sorted(self.board.cells))
            self.line('PLAY %d,%d' % (x, y))

    def close_input(self):
        """End of input, wherever it falls, ends the engine with status 0 and no reply."""
        self.engine.transcript.append('> end of input')
        self.engine.close_input()
        status, rest = self.engine.finish()
        if (status, rest) != (0, []):
            self.fail('end of input gave exit status %s and output %r' % (status, rest[:5]))
        self.engine.close()


class Generator:
    """Request lines: well-formed ones, hostile ones and mutations of well-formed ones."""

    def __init__(self, session, rng):
        self.s = session
        self.rng = rng

    def number(self):
        r = self.rng.random()
        if r < 0.7:
            return str(self.rng.randrange(-2, self.s.board.size + 3))
        return self.rng.choice(['4294967295', '4294967296', '2147483648', '2147483647',
                                '99999999999999999999999', '-1', '-4294967295', '-0', '+5',
                                '007', ' 3', '3 ', '', 'X', '1e3', '0x10', '-' + '9' * 30,
                                str(self.rng.randrange(1 << 32))])

    def cell(self):
        """Mostly an empty cell, sometimes an occupied one or one off the board."""
        r = self.rng.random()
        size = self.s.board.size
        if r < 0.15 and self.s.board.cells:
            return self.rng.choice(sorted(self.s.board.cells))
        if r < 0.25:
            return self.rng.randrange(size + 5), self.rng.randrange(size + 5)
        empty = [(x, y) for x in range(size) for y in range(size) if (x, y) not in self.s.board.cells]
        return self.rng.choice(empty) if empty else (0, 0)

    def pair(self):
        if self.rng.random() < 0.8:
            return '%d,%d' % self.cell()
        return ','.join(self.number() for _ in range(self.rng.choice((0, 1, 2, 2, 3, 5))))

    def well_formed(self):
        r = self.rng.random()
        if r < 0.30:
            return 'TURN ' + self.pair()
        if r < 0.38:
            return 'PLAY ' + self.pair()
        if r < 0.46:
            return 'TAKEBACK ' + self.pair()
        if r < 0.50:
            return self.rng.choice(['BEGIN', 'RESTART', 'EVAL', 'PARAMS', 'ABOUT'])
        if r < 0.55:
            size = self.rng.choice([self.rng.randrange(31), self.rng.randrange(5, 21)])
            return 'START %d' % size
        if r < 0.62:
            key = self.rng.choice(INFO_KEYS + ['TIMEOUT', 'FOO', ''])
            return 'INFO %s %s' % (key, self.number())
        return 'TURN ' + self.pair()

    def mutated(self, text):
        data = bytearray(text.encode('latin-1'))
        for _ in range(self.rng.randrange(1, 4)):
            r = self.rng.random()
            at = self.rng.randrange(len(data) + 1)
            if r < 0.25:
                data[at:at] = bytes([self.rng.randrange(256)])
            elif r < 0.4 and data:
                del data[min(at, len(data) - 1)]
            elif r < 0.55:
                data[at:at] = self.rng.choice([b',', b',,', b'-', b'+', b' ', b'\t', b'\x00',
                                               b'\r', b'\xff', b'\x80'])
            elif r < 0.7:
                data[at:at] = self.number().encode()
            elif r < 0.85:
                data = bytearray(data.lower() if self.rng.random() < 0.5 else data.swapcase())
            else:
                data = bytearray(b' \t' * self.rng.randrange(3)) + data + b' \x0b\x0c' * self.rng.randrange(2)
        # A line feed inside would split the line: only the end of the line has one.
        return bytes(data).replace(b'\n', b' ')

    def hostile(self):
        """One line (or an unfinished piece of one) of the kind a careless manager sends."""
        r = self.rng.random()
        word = self.rng.choice(['TURN ', 'PLAY ', 'TAKEBACK ', 'START ', 'INFO MAX_MEMORY ',
                                'INFO TIMEOUT_TURN ', '', 'BOARD '])
        if r < 0.1:
            return (word + ','.join(self.number() for _ in range(self.rng.randrange(2, 60)))).encode() + b'\n'
        if r < 0.2:
            return (word + ',' * self.rng.randrange(1, 3000) + self.number()).encode() + b'\n'
        if r < 0.25:
            kind = self.rng.randrange(4)
            if kind == 0:
                body = bytes(self.rng.randrange(1, 256) for _ in range(100000)).replace(b'\n', b'.')
            elif kind == 1:
                body = b'1,' * 50000
            elif kind == 2:
                body = b'9' * 100000
            else:
                body = b' ' * 99990 + b'5,5'
            return word.encode() + body + b'\n'
        if r < 0.4:
            return word.encode() + bytes(self.rng.choice(b'\x00\x80\x9f\xa0\xe9\xff1,')
                                         for _ in range(self.rng.randrange(1, 40))) + b'\n'
        if r < 0.5:
            # A carriage return without a line feed: the next line continues this one.
            return (word + self.pair()).encode() + b'\r'
        if r < 0.6:
            return self.rng.choice([b'', b'   ', b'\t', b'\x0b\x0c', b'\x00', b'\x00\x00TURN 1,1',
                                    b'\xff\xfe', b'HELLO', b'XBEGIN', b'DONE', b'1,1,1',
                                    b'TURNX', b'BEGINNER', b'INFOX', b'\x1a', b'\x7f']) + b'\n'
        return self.mutated(self.well_formed()) + b'\n'

    def block(self):
        """A BOARD block: random stones, refused and off-board ones, then one of its endings;
        sometimes no ending, so that the next steps are read as stone lines."""
        lines = [self.rng.choice(['BOARD', 'board', 'BOARD 1,2', 'Board  x'])]
        size = self.s.board.size
        dense = self.rng.random() < 0.15
        for _ in range(self.rng.randrange(0, size * size // 2 if dense else 16)):
            who = self.rng.choice([1, 2, 1, 2, 1, 2, 1, 2, 0, 3])
            if who not in (1, 2) and self.rng.random() < 0.7:
                continue
            if self.rng.random() < 0.1:
                lines.append('%s,%s,%d' % (self.number(), self.number(), who))
            else:
                lines.append('%d,%d,%d' % (self.rng.randrange(size), self.rng.randrange(size), who))
        lines.append(self.rng.choice(['DONE', 'done', ' Done ', '1,1', '', 'ABOUT', 'xxDONExx',
                                      '5,5,7', '1,2,3,4', None, None]))
        return [line for line in lines if line is not None]

    def block_line(self):
        """A line for an open block: mostly stones, now and then an ending."""
        r = self.rng.random()
        size = self.s.board.size
        if r < 0.85:
            who = self.rng.choice([1, 2])
            if self.rng.random() < 0.1:
                return '%s,%s,%d' % (self.number(), self.number(), who)
            return '%d,%d,%d' % (self.rng.randrange(size), self.rng.randrange(size), who)
        return self.rng.choice(['DONE', '4,4,0', 'TURN 1,1', '', '\x00', '3,3'])

    def step(self):
        s = self.s
        if s.in_block:
            s.line(self.block_line())
            return
        if (s.board.full() or s.has_five()) and self.rng.random() < 0.4:
            # A decided game is started afresh, so most moves come from open boards.
            s.line(self.rng.choice(['RESTART', 'START %d' % self.rng.randrange(5, 21)]))
            return
        r = self.rng.random()
        if r < 0.45:
            s.line(self.well_formed())
        elif r < 0.75:
            s.send(self.hostile())
        elif r < 0.83:
            block = self.block()
            s.send(''.join(line + '\n' for line in block).encode('latin-1'))
        elif r < 0.9:
            s.picture()
        elif r < 0.9015:
            s.line(self.rng.choice(['END', 'end', 'ENDX', '  End 5']))
        else:
            s.line('TURN %d,%d' % self.cell())


class Fuzz(unittest.TestCase):
    def setUp(self):
        self.rng = random.Random(SEED)
        self.session = Session(self.rng)
        self.generator = Generator(self.session, self.rng)
        self.addCleanup(lambda: self.session.engine.close())

    def test_lines_of_megabytes_are_answered_like_short_ones(self):
        # The reply timeout stands for a hung engine: reading a line and parsing its numbers
        # must not take time that grows with the square of its length.
        s = self.session
        s.sync()  # the engine has started: from now on each reply has the usual time
        s.send(b'x' * (2 << 20) + b'\n')
        s.send(b'TURN ' + b'1,' * (1 << 20) + b'\n')
        s.send(b'PLAY ' + b' ' * (2 << 20) + b'3,4\n')
        s.send(b'BOARD\n' + b'\x00' * (2 << 20) + b'2,2,2' + b'\xff' * (1 << 20) + b'\nDONE\n')
        s.picture()
        s.close_input()

    def test_engine_survives_hostile_input_and_keeps_its_board(self):
        s, g = self.session, self.generator
        deadline = time.monotonic() + SECONDS

        for size in range(31):
            s.line('START %d' % size)
            if s.board.size == size:
                s.line('BEGIN')
        s.line('START 20')

        for request in ('0', '1', '4294967295', '1048576'):
            s.line('INFO MAX_MEMORY ' + request)
            for _ in range(3):
                s.line('TURN %d,%d' % g.cell())
            s.picture()

        steps = 0
        while steps < COUNT and time.monotonic() < deadline:
            g.step()
            if steps % 200 == 100 and s.can_sync():
                self.takeback_everything()
            s.sync()
            steps += 1

        # End of input inside an open block, inside a line, or between lines.
        if not s.in_block and self.rng.random() < 0.5:
            s.send(b'BOARD\n3,3,1\n')
        if self.rng.random() < 0.5:
            s.send(b'4,4,')
        s.close_input()
        print('\nseed %s: %d steps, %s' % (SEED, steps, ', '.join(
            '%d %s' % (n, what) for what, n in s.counts.items())), file=sys.stderr)

    def takeback_everything(self):
        """TAKEBACK of every cell on and around the board, with a picture half-way."""
        s = self.session
        size = s.board.size
        for x in range(size + 2):
            for y in range(size + 2):
                s.line('TAKEBACK %d,%d' % (x, y))
            if x == size // 2:
                s.picture()
        s.line('BEGIN')
        s.picture()


def options(argv):
    global SEED, COUNT, SECONDS
    values, rest = take_options(argv, {'--seed': str, '--count': int, '--seconds': float})
    seed = values.get('--seed')
    if seed == 'random':
        SEED = random.randrange(1 << 32)
        print('seed %d' % SEED, file=sys.stderr)
    elif seed is not None:
        SEED = int(seed)
    COUNT = values.get('--count', COUNT)
    SECONDS = values.get('--seconds', SECONDS)
    return rest

if __name__ == '__main__':
    ENGINE, _, argv = engine_command_from_argv(sys.argv)
    unittest.main(argv=options(argv))
