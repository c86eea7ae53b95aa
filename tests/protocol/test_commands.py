"""Protocol tests of the command loop: every command and reply, driven through the real
engine program. Run: python3 test_commands.py --engine "path/to/engine" [unittest args]."""

import os
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # keeps the source tree free of caches
from engine_driver import ABOUT_LINE, BoardModel, Engine, engine_command_from_argv

ENGINE = None

# With time left and no per-move limit every search is capped at 1 ms, so moves come at once.
QUICK_MOVES = 'INFO TIME_LEFT 1000000'


class EngineTest(unittest.TestCase):
    def setUp(self):
        self.engine = Engine(ENGINE)
        self.addCleanup(self.engine.close)
        self.board = BoardModel(20)
        self.engine.send(QUICK_MOVES)

    def engine_move(self):
        """Reads the engine's move, checks that it is a legal cell and records it."""
        x, y = self.engine.read_move()
        self.assertTrue(self.board.is_empty_on_board(x, y),
                        'engine played (%d,%d)\n%s' % (x, y, self.engine.history()))
        self.board.put(x, y, 'X')
        return x, y

    def pick(self, *cells):
        """The first of the cells that is still empty, for moves the engine may have taken."""
        for cell in cells:
            if self.board.is_empty_on_board(*cell):
                return cell
        self.fail('no free cell among %r' % (cells,))

    def turn(self, x, y):
        self.engine.send('TURN %d,%d' % (x, y))
        self.board.put(x, y, 'O')
        return self.engine_move()

    def expect_refusal(self, x, y, error):
        self.engine.expect(*self.board.refusal_report(x, y))
        self.engine.expect(error % (x, y))

    def end(self):
        self.engine.send('END')
        self.assertEqual(self.engine.finish(), (0, []))


def what_stands_at(path):
    """('directory', its entries) or ('file', its text) for what the path names, else None."""
    if os.path.isdir(path):
        return ('directory', sorted(os.listdir(path)))
    if os.path.isfile(path):
        with open(path) as f:
            return ('file', f.read())
    return None


class StartAndExit(unittest.TestCase):
    def run_engine(self, data, args=()):
        with Engine(ENGINE, args=args) as engine:
            if data:
                engine.send(data)
            engine.close_input()
            return engine.finish()

    def test_input_end_exits_with_status_zero_and_writes_nothing(self):
        cases = [
            b'',                              # no input at all
            b'END\n',
            b'end\n',
            b'ENDGAME\n',                     # a keyword followed by other characters
            b'TURN 1',                        # unfinished line
            b'INFO TIMEOUT_TURN 100\nPLAY 1,1\nEVAL\nPARAMS\n',
            b'BOARD\n1,1,1\n2,2,2\n',         # inside a BOARD block
        ]
        for data in cases:
            with self.subTest(data=data):
                self.assertEqual(self.run_engine(data), (0, []))

    def test_first_output_is_the_reply_to_the_first_command(self):
        with Engine(ENGINE) as engine:
            engine.send('ABOUT', 'END')
            self.assertEqual(engine.finish(), (0, [ABOUT_LINE]))

    def test_arguments_other_than_bench_keep_protocol_mode(self):
        for args in (['TRACE'], ['debug', 'Info', 'WARN', 'error'], ['benchmark'], ['xBENCH', '-v']):
            with self.subTest(args=args):
                self.assertEqual(self.run_engine(b'about\nend\n', args), (0, [ABOUT_LINE]))

    def test_log_folder_is_made_when_missing_and_anything_in_its_place_is_kept(self):
        # (what stands at "log" before the engine starts, what stands there after it ended)
        cases = [(None, ('directory', [])),
                 (('directory', ['keep.txt']), ('directory', ['keep.txt'])),
                 (('file', 'keep'), ('file', 'keep'))]
        for before, after in cases:
            with self.subTest(before=before), tempfile.TemporaryDirectory() as cwd:
                log = os.path.join(cwd, 'log')
                if before and before[0] == 'directory':
                    os.mkdir(log)
                    for name in before[1]:
                        open(os.path.join(log, name), 'w').close()
                elif before:
                    with open(log, 'w') as f:
                        f.write(before[1])
                with Engine(ENGINE, cwd=cwd) as engine:
                    self.play_a_few_moves(engine)
                self.assertEqual(what_stands_at(log), after)

    def play_a_few_moves(self, engine):
        """Opens, answers two stones of O with legal moves and ends with status 0."""
        board = BoardModel(20)
        engine.send(QUICK_MOVES, 'BEGIN')
        board.put(*engine.read_move(), 'X')
        # Each pair holds a cell that the engine's two stones cannot both have taken.
        for candidates in (((9, 9), (11, 11)), ((10, 9), (12, 12))):
            cell = next(c for c in candidates if board.is_empty_on_board(*c))
            engine.send('TURN %d,%d' % cell)
            board.put(*cell, 'O')
            move = engine.read_move()
            self.assertTrue(board.is_empty_on_board(*move), engine.history())
            board.put(*move, 'X')
        engine.send('END')
        self.assertEqual(engine.finish(), (0, []))


class SimpleCommands(EngineTest):
    def test_about_in_any_case(self):
        for line in ('ABOUT', 'about', '  About \t', 'ABOUTX'):
            self.engine.send(line)
            self.engine.expect(ABOUT_LINE)
        self.end()

    def test_lines_without_keyword_are_echoed_upper_cased_and_trimmed(self):
        cases = [('HELLO', 'UNKNOWN HELLO'),
                 ('', 'UNKNOWN '),
                 ('   ', 'UNKNOWN '),
                 ('  hello world\t', 'UNKNOWN HELLO WORLD'),
                 ('XBEGIN', 'UNKNOWN XBEGIN'),
                 ('DONE', 'UNKNOWN DONE'),
                 ('1,1,1', 'UNKNOWN 1,1,1'),
                 ('TA KEBACK 1,1', 'UNKNOWN TA KEBACK 1,1')]
        for line, reply in cases:
            self.engine.send(line)
            self.engine.expect(reply)
        self.end()

    def test_silent_commands_reply_nothing(self):
        self.engine.send('EVAL', 'eval', 'PARAMS', 'PARAMS 1,2',
                         'INFO', 'INFO TIMEOUT_TURN', 'INFO TIMEOUT_TURNS 5', 'INFO FOO 3',
                         'INFO TIMEOUT_MATCH 100000', 'INFO GAME_TYPE 1', 'INFO RULE 0',
                         'INFO FOLDER c:\\temp', 'INFO MATCH_MODE 1', 'info time_left 60000',
                         'INFO MAX_MEMORY 1048576', QUICK_MOVES)
        self.engine.sync()
        # The engine still plays after its table was resized.
        self.engine.send('BEGIN')
        self.engine_move()
        self.end()


class Moves(EngineTest):
    def test_begin_and_turn_answer_with_a_legal_move(self):
        self.engine.send('BEGIN')
        self.engine_move()
        self.turn(*self.pick((10, 10), (9, 10)))
        x, y = self.pick((9, 9), (8, 8))
        self.engine.send('turn %d,%d' % (x, y))
        self.board.put(x, y, 'O')
        self.engine_move()
        x, y = self.pick((3, 4), (4, 3))
        self.engine.send('  Turn %d , %d  ' % (x, y))
        self.board.put(x, y, 'O')
        self.engine_move()
        self.engine.send('START 20')
        self.engine.expect('OK')
        self.board.reset()
        self.engine.send('beginx')
        self.engine_move()
        self.end()

    def test_turn_with_bad_coordinates_still_gets_a_move(self):
        for line in ('TURN 20,3', 'TURN 3,20', 'TURN 3', 'TURN', 'TURN 1,2,3', 'TURN -1,5',
                     'TURN 4294967296,1', 'TURN A,B'):
            with self.subTest(line=line):
                # A fresh board each time: eight unanswered moves could make the engine a
                # five, after which its reply is the search's fallback cell.
                self.engine.send('START 20')
                self.engine.expect('OK')
                self.board.reset()
                self.engine.send(line)
                self.engine.expect('ERROR bad coordinates')
                self.engine_move()
        self.end()

    def test_stone_on_an_occupied_cell_is_reported_with_the_board(self):
        ex, ey = self.turn(7, 7)
        ox, oy = self.pick((8, 8), (12, 12), (15, 15))
        self.turn(ox, oy)
        self.engine.send('TURN 7,7')
        self.expect_refusal(7, 7, "ERROR opponent's move [%d,%d]")
        self.engine_move()
        self.engine.send('TURN %d,%d' % (ex, ey))
        self.expect_refusal(ex, ey, "ERROR opponent's move [%d,%d]")
        self.engine_move()
        self.engine.send('PLAY %d,%d' % (ox, oy))
        self.expect_refusal(ox, oy, "ERROR my move [%d,%d]")
        self.engine.sync()
        self.end()

    def test_play_puts_an_engine_stone_without_reply(self):
        self.engine.send('PLAY 3,4')
        self.board.put(3, 4, 'X')
        self.engine.sync()
        self.engine.send('PLAY 3,4')
        self.expect_refusal(3, 4, "ERROR my move [%d,%d]")
        for line in ('PLAY 20,0', 'PLAY 0,20', 'PLAY 1', 'PLAY', 'PLAY 1,2,3'):
            self.engine.send(line)
            self.engine.expect('ERROR bad coordinates')
        self.engine.send('TURN 3,4')
        self.expect_refusal(3, 4, "ERROR opponent's move [%d,%d]")
        self.engine_move()
        self.engine.sync()
        self.end()

    def test_engine_answers_with_the_cell_it_chose_x_first(self):
        # On an empty board the only root move is the centre; against a four of O the only
        # move that does not lose is its open end, (9,3) and never (3,9).
        for size, centre in ((20, (10, 10)), (15, (7, 7))):
            self.engine.send('START %d' % size)
            self.engine.expect('OK')
            self.board.reset(size)
            self.engine.send('BEGIN')
            self.assertEqual(self.engine_move(), centre)
        self.engine.send('RESTART')
        self.board.reset()
        self.engine_move()
        self.engine.send('BOARD', '4,3,1', '5,3,2', '6,3,2', '7,3,2', '8,3,2', 'DONE')
        for x, y, stone in ((4, 3, 'X'), (5, 3, 'O'), (6, 3, 'O'), (7, 3, 'O'), (8, 3, 'O')):
            self.board.put(x, y, stone)
        self.assertEqual(self.engine_move(), (9, 3))
        self.end()

    def test_engine_move_refused_on_its_own_board_is_still_replied(self):
        # With a five on the board there is no move at all: the engine falls back to (0,0),
        # which is taken here, so its stone is refused and the move replied all the same.
        self.engine.send('BOARD', '0,0,2', '5,5,2', '6,5,2', '7,5,2', '8,5,2', '9,5,2', 'DONE')
        for cell in ((0, 0), (5, 5), (6, 5), (7, 5), (8, 5), (9, 5)):
            self.board.put(*cell, 'O')
        self.expect_refusal(0, 0, 'ERROR my move [%d,%d]')
        self.engine.expect('0,0')
        self.engine.sync()
        self.end()

    def test_eval_leaves_the_board_unchanged(self):
        self.turn(5, 5)
        self.turn(*self.pick((6, 5), (15, 15)))
        self.engine.send('EVAL')
        self.engine.send('TURN 5,5')
        self.expect_refusal(5, 5, "ERROR opponent's move [%d,%d]")
        self.engine_move()
        self.end()


class Clock(EngineTest):
    def test_times_of_two_to_the_31_ms_and_more_count_as_the_largest_time(self):
        # Taken as negative numbers, such values would leave the move a budget of 1 ms: the
        # reply would come at once. Taken as 2^31 - 1 ms, they leave the other setting in
        # charge, an optimum of about 430 ms here (8000 ms left at the first move, or a turn
        # limit of 450 ms), and no iteration may end the search before 0.36 of it has passed.
        cases = [
            ('INFO TIMEOUT_TURN 2147483648', 'INFO TIME_LEFT 8000'),
            ('INFO TIMEOUT_TURN 450', 'INFO TIME_LEFT 4294967295'),
        ]
        for settings in cases:
            with self.subTest(settings=settings):
                self.engine.send('START 20')
                self.engine.expect('OK')
                self.board.reset()
                self.engine.send(*settings)
                self.engine.sync()
                started = time.monotonic()
                self.turn(10, 10)
                self.assertGreater(time.monotonic() - started, 0.15, self.engine.history())
        self.end()


class BoardSize(EngineTest):
    def test_start_accepts_sizes_five_to_twenty(self):
        for line in ('START 4', 'START 21', 'START 15,15', 'START', 'START X', 'START 0',
                     'START 4294967301'):
            with self.subTest(line=line):
                self.engine.send(line)
                self.engine.expect('ERROR size of the board')
        for line, size in (('START 5', 5), ('start 15', 15), ('START 20', 20), ('START 7', 7)):
            with self.subTest(line=line):
                self.engine.send(line)
                self.engine.expect('OK')
        self.board.reset(7)
        # A refused size leaves the board as it was.
        self.engine.send('START 21')
        self.engine.expect('ERROR size of the board')
        self.engine.send('TURN 7,0')
        self.engine.expect('ERROR bad coordinates')
        self.engine_move()
        x, y = self.pick((6, 6), (0, 0))
        self.turn(x, y)
        self.engine.send('TURN %d,%d' % (x, y))
        self.expect_refusal(x, y, "ERROR opponent's move [%d,%d]")
        self.engine_move()
        self.end()

    def test_start_empties_the_board_at_any_size(self):
        self.turn(4, 4)
        for size in (20, 5, 5):
            self.engine.send('START %d' % size)
            self.engine.expect('OK')
            self.board.reset(size)
            self.turn(4, 4)
            self.engine.send('TURN 4,4')
            self.expect_refusal(4, 4, "ERROR opponent's move [%d,%d]")
            self.engine_move()
        self.end()

    def test_restart_empties_the_board_and_plays(self):
        self.turn(7, 7)
        self.engine.send('RESTART')
        self.board.reset()
        self.engine_move()
        self.turn(*self.pick((7, 7), (6, 6)))
        self.engine.send('START 10')
        self.engine.expect('OK')
        self.board.reset(10)
        self.turn(9, 9)
        self.engine.send('restart')
        self.board.reset()
        self.engine_move()
        self.turn(*self.pick((9, 9), (0, 0)))
        self.engine.send('TURN 10,0')
        self.engine.expect('ERROR bad coordinates')
        self.engine_move()
        self.end()


class Takeback(EngineTest):
    def test_takeback_lifts_stones_of_either_colour(self):
        ex, ey = self.turn(7, 7)
        self.engine.send('TAKEBACK 7,7')
        self.engine.expect('OK')
        del self.board.cells[(7, 7)]
        self.engine.send('TAKEBACK 7,7')
        self.engine.expect('ERROR takeback move [7,7]')
        self.engine.send('takeback %d,%d' % (ex, ey))
        self.engine.expect('OK')
        del self.board.cells[(ex, ey)]
        for line in ('TAKEBACK 20,0', 'TAKEBACK 0,20', 'TAKEBACK 1', 'TAKEBACK', 'TAKEBACK 1,1,1'):
            self.engine.send(line)
            self.engine.expect('ERROR bad coordinates')
        # The board is empty again: the cell takes a stone, and the report counts two.
        self.turn(7, 7)
        self.engine.send('TURN 7,7')
        self.expect_refusal(7, 7, "ERROR opponent's move [%d,%d]")
        self.engine_move()
        self.end()

    def test_takeback_in_the_middle_of_a_game(self):
        stones = []
        for cells in (((9, 9),), ((9, 10), (8, 10)), ((10, 8), (11, 8))):
            stones.append(self.pick(*cells))
            self.turn(*stones[-1])
        lifted = stones[1]
        self.engine.send('TAKEBACK %d,%d' % lifted)
        self.engine.expect('OK')
        del self.board.cells[lifted]
        self.engine.send('TURN 9,9')
        self.expect_refusal(9, 9, "ERROR opponent's move [%d,%d]")
        self.engine_move()
        self.turn(*self.pick(lifted, (0, 0)))
        self.end()


class BoardBlock(EngineTest):
    def test_block_adds_stones_and_answers_with_one_move(self):
        self.engine.send('BOARD', '1,1,1', '2,2,2', 'DONE')
        self.board.put(1, 1, 'X')
        self.board.put(2, 2, 'O')
        self.engine_move()
        self.engine.sync()
        # The block adds to what the board holds; its argument text is ignored.
        x, y = self.pick((3, 3), (4, 4))
        self.engine.send('board %d,%d,1' % (x, y), '%d,%d,2' % (x, y), 'done')
        self.board.put(x, y, 'O')
        self.engine_move()
        self.engine.send('TURN 1,1')
        self.expect_refusal(1, 1, "ERROR opponent's move [%d,%d]")
        self.engine_move()
        self.end()

    def test_refused_stone_lines_are_reported_and_the_block_goes_on(self):
        self.engine.send('BOARD', '5,5,1', '5,5,2', '30,2,1', '260,2,2', '2,30,1', '6,6,2 DONE',
                         '7,7,1', 'DONE')
        self.board.put(5, 5, 'X')
        self.expect_refusal(5, 5, "ERROR opponent's move [%d,%d]")
        self.engine.expect('DEBUG check move [30,2]', 'ERROR my move [30,2]',
                           'DEBUG check move [260,2]', "ERROR opponent's move [260,2]",
                           'DEBUG check move [2,30]', 'ERROR my move [2,30]')
        self.board.put(6, 6, 'O')
        self.board.put(7, 7, 'X')
        self.engine_move()
        self.engine.send('TURN 6,6')
        self.expect_refusal(6, 6, "ERROR opponent's move [%d,%d]")
        self.engine_move()
        self.end()

    def test_block_ends_early(self):
        cases = [
            # (block lines, error line or None, next line and its reply)
            (['1,1'], 'ERROR x,y,who or DONE expected after BOARD', ('ABOUT', ABOUT_LINE)),
            (['4,4,1,1'], 'ERROR x,y,who or DONE expected after BOARD', ('DONE', 'UNKNOWN DONE')),
            ([''], 'ERROR x,y,who or DONE expected after BOARD', ('ABOUT', ABOUT_LINE)),
            (['ABOUT'], 'ERROR x,y,who or DONE expected after BOARD', ('ABOUT', ABOUT_LINE)),
            (['5,5,3'], None, ('DONE', 'UNKNOWN DONE')),
            (['6,6,0'], None, ('7,7,1', 'UNKNOWN 7,7,1')),
            (['xxDONExx'], None, ('ABOUT', ABOUT_LINE)),
            (['done'], None, ('ABOUT', ABOUT_LINE)),
        ]
        for block, error, (line, reply) in cases:
            with self.subTest(block=block):
                self.engine.send('RESTART')
                self.board.reset()
                self.engine_move()
                self.engine.send('BOARD', *block)
                if error:
                    self.engine.expect(error)
                self.engine_move()
                self.engine.send(line)
                self.engine.expect(reply)
        self.end()


if __name__ == '__main__':
    ENGINE, _, argv = engine_command_from_argv(sys.argv)
    unittest.main(argv=argv)
