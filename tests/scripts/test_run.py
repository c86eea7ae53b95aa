"""scripts/run.sh as a tournament manager's engine command. A manager starts several engines at
once, reads their standard error as replies, and sends SIGTERM to a start that is late, to
that process alone. Each test builds engine64 with run.sh in a copy of the sources.
Run: python3 test_run.py [unittest args]"""

import os
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.dont_write_bytecode = True  # keeps the source tree free of caches
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'protocol'))
from engine_driver import ABOUT_LINE

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
# What run.sh builds engine64 from, and run.sh itself.
TREE_PARTS = ('CMakeLists.txt', 'platform', 'board', 'search', 'frontend', 'scripts')
# A first build takes tens of seconds, more on a loaded machine.
BUILD_SECONDS = 900
BUILD_TOOLS = ('cmake', 'make', 'gmake', 'c++', 'g++', 'gcc', 'cc', 'apt-get', 'dpkg', 'sudo')
# Processes of a build, as /proc/PID/comm names them.
BUILD_PROCESSES = {'cmake', 'make', 'gmake', 'c++', 'g++', 'cc1plus', 'as', 'collect2', 'ld', 'ar',
                   'ranlib'}


class Start:
    """One start of run.sh as a manager makes it: ABOUT on standard input at once, standard
    output and standard error read apart."""

    def __init__(self, tree, env=None):
        self.proc = subprocess.Popen([os.path.join(tree, 'scripts', 'run.sh')], cwd=tree, env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.proc.stdin.write(b'ABOUT\n')
        self.proc.stdin.flush()
        self.stdout = []
        self.stderr = []
        self._readers = [threading.Thread(target=self._read, args=(stream, lines), daemon=True)
                         for stream, lines in ((self.proc.stdout, self.stdout),
                                               (self.proc.stderr, self.stderr))]
        for reader in self._readers:
            reader.start()

    @staticmethod
    def _read(stream, lines):
        for raw in iter(stream.readline, b''):
            lines.append(raw.decode('latin-1').rstrip('\n'))

    def first_reply(self, timeout):
        """The first line on standard output, or None if none came in time."""
        deadline = time.monotonic() + timeout
        while not self.stdout and self.proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        self._readers[0].join(0.5 if self.proc.poll() is not None else 0)
        return self.stdout[0] if self.stdout else None

    def terminate(self):
        """What a manager does to a late start: SIGTERM to the process it started, not its group."""
        self.proc.send_signal(signal.SIGTERM)
        self.proc.wait(30)

    def end(self):
        """Ends the engine as a manager does at the end of a match, and its output."""
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write(b'END\n')
                self.proc.stdin.close()
            except BrokenPipeError:
                pass
            self.proc.wait(60)
        for reader in self._readers:
            reader.join(60)
        for stream in (self.proc.stdout, self.proc.stderr):
            stream.close()

    def describe(self):
        return 'exit %s\nstdout: %r\nstderr:\n  %s' % (self.proc.poll(), self.stdout,
                                                     '\n  '.join(self.stderr))


def copy_sources(into):
    for part in TREE_PARTS:
        source, target = os.path.join(SOURCE, part), os.path.join(into, part)
        if os.path.isdir(source):
            shutil.copytree(source, target, ignore=shutil.ignore_patterns('__pycache__'))
        else:
            shutil.copy2(source, target)


def build_processes(tree):
    """The build tools running in the tree: by their folder or by a path in their command."""
    found = []
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open('/proc/%s/comm' % pid) as comm:
                name = comm.read().strip()
            if name not in BUILD_PROCESSES:
                continue
            with open('/proc/%s/cmdline' % pid, 'rb') as cmdline:
                command = cmdline.read().decode('latin-1').replace('\0', ' ')
            folder = os.readlink('/proc/%s/cwd' % pid)
        except OSError:
            continue
        if folder.startswith(tree) or tree in command:
            found.append('%s %s: %s' % (pid, name, command))
    return found


def tool_spies(folder, record, pass_on):
    """Programs named after the build tools that write their name to `record`, then run the
    real tool (pass_on) or fail."""
    os.makedirs(folder)
    for tool in BUILD_TOOLS:
        real = shutil.which(tool)
        then = 'exec %s "$@"' % shlex.quote(real) if pass_on and real else 'exit 1'
        path = os.path.join(folder, tool)
        with open(path, 'w') as spy:
            spy.write('#!/bin/sh\necho %s >> %s\n%s\n' % (tool, shlex.quote(record), then))
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


class TreeTest(unittest.TestCase):
    """A copy of the sources in a folder of its own, made by make_tree."""

    @classmethod
    def make_tree(cls):
        cls._folder = tempfile.TemporaryDirectory(prefix='engine-run-')
        cls.tree = os.path.join(cls._folder.name, 'tree')
        os.makedirs(cls.tree)
        copy_sources(cls.tree)

    @classmethod
    def remove_tree(cls):
        # A build left running would write into the folder while it is removed.
        deadline = time.monotonic() + BUILD_SECONDS
        while build_processes(cls.tree) and time.monotonic() < deadline:
            time.sleep(0.5)
        cls._folder.cleanup()

    def setUp(self):
        self.starts = []

    def tearDown(self):
        for start in self.starts:
            if start.proc.poll() is None:
                start.proc.kill()
            start.end()

    def start(self, env=None):
        start = Start(self.tree, env)
        self.starts.append(start)
        return start

    def assert_answers_about_alone(self, start, timeout=BUILD_SECONDS):
        """A manager takes any line, also one on standard error, for the reply."""
        reply = start.first_reply(timeout)
        self.assertEqual(reply, ABOUT_LINE, start.describe())
        self.assertEqual(start.stderr, [], start.describe())

    def assert_build_clean(self):
        """No build goes on, and one more build finds every target whole and up to date."""
        self.assertEqual(build_processes(self.tree), [])
        again = subprocess.run(['cmake', '--build', os.path.join(self.tree, 'build', 'run')],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=BUILD_SECONDS)
        output = again.stdout.decode('latin-1')
        self.assertEqual(again.returncode, 0, output)
        self.assertNotIn('Building', output)
        self.assertNotIn('Linking', output)

    def build_once(self):
        start = self.start()
        self.assert_answers_about_alone(start)
        start.end()

    def spied_env(self, pass_on):
        """An environment whose build tools write their name to self.tools_run when run."""
        self.tools_run = os.path.join(self._folder.name, 'tools-run')
        if os.path.exists(self.tools_run):
            os.remove(self.tools_run)
        spies = os.path.join(self._folder.name, 'spies')
        shutil.rmtree(spies, ignore_errors=True)
        tool_spies(spies, self.tools_run, pass_on)
        return dict(os.environ, PATH=spies + os.pathsep + os.environ['PATH'])

    def tools_that_ran(self):
        if not os.path.exists(self.tools_run):
            return []
        with open(self.tools_run) as record:
            return record.read().split()


class UnbuiltTree(TreeTest):
    """Each test on a tree of its own where nothing is built yet."""

    def setUp(self):
        super().setUp()
        self.make_tree()

    def tearDown(self):
        super().tearDown()
        self.remove_tree()

    def test_starts_at_once_on_an_unbuilt_tree_all_answer_about(self):
        env = self.spied_env(pass_on=True)
        starts = [self.start(env) for _ in range(4)]
        for start in starts:
            self.assert_answers_about_alone(start)
        self.assert_build_clean()
        # One configure and one build among them: the others found the engine built.
        self.assertEqual(self.tools_that_ran().count('cmake'), 2)

    def test_start_after_one_killed_while_building_answers_about(self):
        killed = self.start()
        log = os.path.join(self.tree, 'build', 'run', 'build.log')
        deadline = time.monotonic() + BUILD_SECONDS
        while not self._log_shows_compiling(log) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertIsNone(killed.proc.poll(), 'the start ended before its build was under way\n'
                          + killed.describe())
        killed.terminate()
        self.assertEqual(killed.stdout, [])

        start = self.start()
        self.assert_answers_about_alone(start)
        # The engine started after the killed start's build, not beside it.
        self.assert_build_clean()

    @staticmethod
    def _log_shows_compiling(log):
        try:
            with open(log) as text:
                return 'Building CXX object' in text.read()
        except OSError:
            return False


class BuiltTree(TreeTest):
    """One tree for the class; each test starts where run.sh has built it."""

    @classmethod
    def setUpClass(cls):
        cls.make_tree()

    @classmethod
    def tearDownClass(cls):
        cls.remove_tree()

    def setUp(self):
        super().setUp()
        self.build_once()

    def append(self, path, text):
        with open(os.path.join(self.tree, path), 'a') as source:
            source.write(text)

    def test_start_on_an_up_to_date_tree_runs_no_build_tool(self):
        env = self.spied_env(pass_on=False)
        for _ in range(2):
            start = self.start(env)
            self.assert_answers_about_alone(start, timeout=60)
            start.end()
        self.assertEqual(self.tools_that_ran(), [])

    def test_change_to_what_the_engine_is_built_from_builds_it_again(self):
        cases = [
            ('a source edited', lambda: self.append('board/eval.cpp', '\n// edited\n')),
            ('a header edited', lambda: self.append('search/tt.h', '\n// edited\n')),
            ('a file added to a source folder', lambda: self.append('frontend/notes.txt', 'x\n')),
            ('a file removed from a source folder',
             lambda: os.remove(os.path.join(self.tree, 'frontend', 'notes.txt'))),
            ('CMakeLists.txt edited', lambda: self.append('CMakeLists.txt', '\n# edited\n')),
            ('run.sh edited', lambda: self.append('scripts/run.sh', '\n# edited\n')),
        ]
        for name, change in cases:
            with self.subTest(name):
                change()
                # The first start builds; the second finds the engine up to date.
                for builds in (True, False):
                    env = self.spied_env(pass_on=True)
                    start = self.start(env)
                    self.assert_answers_about_alone(start)
                    start.end()
                    self.assertEqual('cmake' in self.tools_that_ran(), builds)

    def test_failed_build_is_reported_and_tried_again_by_the_next_start(self):
        broken = os.path.join(self.tree, 'board', 'eval.cpp')
        with open(broken) as source:
            whole = source.read()
        self.append('board/eval.cpp', '\nthis does not compile\n')
        try:
            # The second start must not take the engine of the last good build for up to date.
            for _ in range(2):
                start = self.start()
                start.end()
                self.assertEqual(start.proc.returncode, 1, start.describe())
                self.assertEqual(start.stdout, [], start.describe())
                self.assertIn('this does not compile', '\n'.join(start.stderr))
                self.assertEqual(start.stderr[-1], 'run.sh: the build failed; its output is above '
                                 'and in build/run/build.log', start.describe())
        finally:
            with open(broken, 'w') as source:
                source.write(whole)


if __name__ == '__main__':
    unittest.main()
