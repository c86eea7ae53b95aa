"""Drives a real engine process over pipes: writes request lines to its standard input and
reads its reply lines with a timeout, so a hung engine fails a test instead of hanging it.

The engine command is a shell-style string, so "wine build/engine64.exe" works as well as a
plain path. Carriage returns are stripped from replies (Windows programs end lines in CR LF).
"""

import os
import queue
import re
import shlex
import subprocess
import tempfile
import threading

ABOUT_LINE = 'name="Kestrune", version="0.4.4.1173", author="Dolvane", country="CZ"'
MOVE = re.compile(r'^(\d+),(\d+)$')
# Until its first reply a process may still be starting: a 32-bit Windows program run by wine
# under an x86 emulator takes more than a minute to start.
START_ALLOWANCE = 300.0


class EngineError(AssertionError):
    pass


# Seconds to wait for a reply; emulated programs (wine under qemu) need far longer to start.
DEFAULT_REPLY_TIMEOUT = 30.0


class Engine:
    def __init__(self, command, args=(), cwd=None, reply_timeout=None, env=None,
                 read_stderr=False):
        self.reply_timeout = DEFAULT_REPLY_TIMEOUT if reply_timeout is None else reply_timeout
        self._own_dir = None
        if cwd is None:
            # Each engine gets a directory of its own for the log folder it creates.
            self._own_dir = tempfile.TemporaryDirectory(prefix='engine-protocol-')
            cwd = self._own_dir.name
        self.cwd = cwd
        # stderr is read only when asked: wine's server keeps it open long after the program ends.
        self.proc = subprocess.Popen(command_words(command) + list(args), cwd=cwd, env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE if read_stderr else subprocess.DEVNULL)
        self._lines = queue.Queue()
        self._reader = threading.Thread(target=self._read_output, daemon=True)
        self._reader.start()
        # The lines on standard error, where they are read.
        self.stderr = []
        self._stderr_reader = None
        if read_stderr:
            self._stderr_reader = threading.Thread(target=self._read_stderr, daemon=True)
            self._stderr_reader.start()
        self.transcript = []
        self._replied = False

    def _read_stderr(self):
        for raw in iter(self.proc.stderr.readline, b''):
            self.stderr.append(raw.decode('latin-1').rstrip('\n').rstrip('\r'))

    def _read_output(self):
        for raw in iter(self.proc.stdout.readline, b''):
            self._lines.put(raw.decode('latin-1').rstrip('\n').rstrip('\r'))
        self._lines.put(None)

    def send(self, *lines):
        """Writes each line followed by a line feed; raw bytes are written as they are."""
        for line in lines:
            data = line if isinstance(line, bytes) else (line + '\n').encode('latin-1')
            self.transcript.append('> ' + repr(line))
            self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def read(self, timeout=None):
        """The next reply line; fails on a timeout or when the engine has ended its output."""
        timeout = self._allowing_start(self.reply_timeout if timeout is None else timeout)
        try:
            line = self._lines.get(timeout=timeout)
        except queue.Empty:
            raise EngineError('no reply within %.1f s\n%s' % (timeout, self.history()))
        if line is None:
            self._lines.put(None)
            raise EngineError('engine output ended (exit %s)\n%s' % (self.proc.poll(), self.history()))
        self.transcript.append('< ' + line)
        self._replied = True
        return line

    def _allowing_start(self, timeout):
        return timeout if self._replied else max(timeout, START_ALLOWANCE)

    def expect(self, *expected):
        for want in expected:
            got = self.read()
            if got != want:
                raise EngineError('expected %r, got %r\n%s' % (want, got, self.history()))

    def read_move(self, timeout=None):
        line = self.read(timeout)
        match = MOVE.match(line)
        if not match:
            raise EngineError('expected a move "x,y", got %r\n%s' % (line, self.history()))
        return int(match.group(1)), int(match.group(2))

    def sync(self):
        """Proves that everything sent so far produced no reply: ABOUT must answer next."""
        self.send('ABOUT')
        self.expect(ABOUT_LINE)

    def close_input(self):
        self.proc.stdin.close()

    def finish(self, timeout=None):
        """Waits for the process to end; returns its exit status and its remaining output."""
        timeout = self._allowing_start(self.reply_timeout if timeout is None else timeout)
        try:
            status = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise EngineError('engine did not exit within %.1f s\n%s' % (timeout, self.history()))
        self._reader.join(timeout)
        if self._stderr_reader is not None:
            self._stderr_reader.join(timeout)
        rest = []
        line = self._lines.get(timeout=timeout)
        while line is not None:
            rest.append(line)
            line = self._lines.get(timeout=timeout)
        self._lines.put(None)
        return status, rest

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def close(self):
        self.kill()
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            if stream is None:
                continue
            try:
                stream.close()
            except (OSError, ValueError):
                pass
        if self._own_dir is not None:
            self._own_dir.cleanup()

    def history(self):
        text = 'transcript:\n  ' + '\n  '.join(self.transcript[-40:])
        if self.stderr:
            text += '\nstandard error:\n  ' + '\n  '.join(self.stderr[-40:])
        return text

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def command_words(command):
    """The words of the command, with relative paths of existing files made absolute, since
    each engine runs in a directory of its own."""
    return [os.path.abspath(word) if os.path.sep in word and os.path.exists(word) else word
            for word in shlex.split(command)]


class BoardModel:
    """The test's own record of the stones, to check replies and build expected reports."""

    def __init__(self, size=20):
        self.reset(size)

    def reset(self, size=None):
        if size is not None:
            self.size = size
        self.cells = {}

    def put(self, x, y, stone):
        assert (x, y) not in self.cells, 'model: (%d,%d) already taken' % (x, y)
        self.cells[(x, y)] = stone

    def is_empty_on_board(self, x, y):
        return 0 <= x < self.size and 0 <= y < self.size and (x, y) not in self.cells

    def full(self):
        return len(self.cells) == self.size * self.size

    def five_through(self, x, y):
        stone = self.cells.get((x, y))
        for dx, dy in ((1, 0), (0, 1), (1, 1), (1, -1)):
            run = 1
            for sign in (1, -1):
                cx, cy = x + sign * dx, y + sign * dy
                while self.cells.get((cx, cy)) == stone:
                    run += 1
                    cx, cy = cx + sign * dx, cy + sign * dy
            if run >= 5:
                return True
        return False

    def refusal_report(self, x, y):
        """The DEBUG lines with which the engine refuses a stone on the occupied cell (x, y)."""
        value = 1024 if self.cells[(x, y)] == 'X' else 2048
        lines = ['DEBUG make move [%d,%d] = %d' % (x, y, value),
                 'DEBUG Board CmdPut ERR, hash 0',
                 'DEBUG Dim %d, Ply %d' % (self.size, len(self.cells)),
                 'DEBUG         a b c d e f g h i j k l m n o p q r s t',
                 'DEBUG         0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9']
        for row in range(self.size):
            text = ''.join(' ' + self.cells.get((col, row), '.') for col in range(self.size))
            lines.append('DEBUG Row %2d %s' % (row, text))
        return lines


def take_options(argv, parsers):
    """Takes "--name VALUE" options out of argv; parsers maps each name to the function that
    converts its value. Returns (values by name, the other arguments in order)."""
    values = {}
    rest = []
    args = iter(argv)
    for arg in args:
        if arg in parsers:
            values[arg] = parsers[arg](next(args))
        else:
            rest.append(arg)
    return values, rest


def engine_command_from_argv(argv):
    """Takes "--engine CMD" (and optional "--margin MS", "--reply-timeout S") out of argv;
    returns (cmd, margin, rest)."""
    global DEFAULT_REPLY_TIMEOUT
    values, rest = take_options(argv[1:], {'--engine': str, '--margin': int, '--reply-timeout': float})
    command = values.get('--engine', os.environ.get('ENGINE_COMMAND'))
    DEFAULT_REPLY_TIMEOUT = values.get('--reply-timeout', DEFAULT_REPLY_TIMEOUT)
    if not command:
        raise SystemExit('usage: %s --engine "ENGINE COMMAND" [--margin MS] [unittest args]' % argv[0])
    return command, values.get('--margin', 1000), [argv[0]] + rest
