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
import time
import unittest

sys.dont_write_bytecode = True  # keeps the source tree free of caches
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'protocol'))
from engine_driver import ABOUT_LINE, Engine

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
# What run.sh builds engine64 from, and run.sh itself.
TREE_PARTS = ('CMakeLists.txt', 'platform', 'board', 'search', 'frontend', 'scripts')
# A first build takes tens of seconds, more on a loaded machine.
BUILD_SECONDS = 900
BUILD_TOOLS = ('cmake', 'make', 'gmake', 'c++', 'g++', 'gcc', 'cc', 'apt-get', 'dpkg', 'sudo')
# Processes of a build, as /proc/PID/comm names them.
BUILD_PROCESSES = {'cmake', 'make', 'gmake', 'c++', 'g++', 'cc1plus', 'as', 'collect2', 'ld', 'ar',
                   'ranlib'}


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
            start.close()

    def start(self, env=None):
        """A start of run.sh as a manager makes it: ABOUT at once, standard error read apart."""
        start = Engine(os.path.join(self.tree, 'scripts', 'run.sh'), cwd=self.tree, env=env,
                       reply_timeout=BUILD_SECONDS, read_stderr=True)
        self.starts.append(start)
        start.send('ABOUT')
        return start

    def assert_answers_about_alone(self, start, timeout=BUILD_SECONDS):
        """ABOUT's reply comes first, and nothing on standard error, where a manager takes any
        line for a reply. Ends the engine as a manager does at the end of a match."""
        self.assertEqual(start.read(timeout), ABOUT_LINE, start.history())
        start.send('END')
        start.close_input()
        start.finish(60)
        self.assertEqual(start.stderr, [], start.history())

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
        self.assert_answers_about_alone(self.start())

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
                          + killed.history())
        # What a manager does to a late start: SIGTERM to the process it started, not its group.
        killed.proc.send_signal(signal.SIGTERM)
        _, output = killed.finish(30)
        self.assertEqual(output, [])

        self.assert_answers_about_alone(self.start())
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
            self.assert_answers_about_alone(self.start(env), timeout=60)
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
                    self.assert_answers_about_alone(self.start(self.spied_env(pass_on=True)))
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
                start.close_input()
                status, output = start.finish(BUILD_SECONDS)
                self.assertEqual(status, 1, start.history())
                self.assertEqual(output, [], start.history())
                self.assertIn('this does not compile', '\n'.join(start.stderr))
                self.assertEqual(start.stderr[-1], 'run.sh: the build failed; its output is above '
                                 'and in build/run/build.log', start.history())
        finally:
            with open(broken, 'w') as source:
                source.write(whole)


if __name__ == '__main__':
    unittest.main()
