// The line reader, the reply writer and the number parser: canonical lines, cut replies,
// comma splitting and unsigned conversion, and the end of input in a real process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/game.h"
#include "tests/frontend/textbuffer_probe.h"

namespace {

using Probe = TextBufferProbe;

// A temporary file holding the given bytes, rewound for reading.
FILE* inputOf(const std::string& bytes) {
    FILE* f = std::tmpfile();
    // Returns null when no temporary file can be made; callers assert on it before use.
    if (f == nullptr) return nullptr;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

std::string contentsOf(FILE* f) {
    // Rewinds first, so the whole file is returned wherever its position was.
    std::rewind(f);
    std::string s;
    for (int c = std::getc(f); c != EOF; c = std::getc(f)) s += static_cast<char>(c);
    return s;
}

// Windows text mode writes CR LF.
std::string withoutCarriageReturns(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

std::string readAll(const char* path) {
    // Binary mode keeps any CR bytes as written; withoutCarriageReturns removes them afterwards. A
    // missing file gives a marker text, so a comparison fails with a readable message instead of
    // crashing.
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return "<missing " + std::string(path) + ">";
    std::string s = contentsOf(f);
    std::fclose(f);
    return s;
}

// A reader that ended the process would end this whole test program with status 0, which
// reads as success; while a test reads, an exit fails the program instead.
bool insideReader = false;

void failIfInsideReader() {
    if (!insideReader) return;
    std::fputs("readLine ended the process although its input had not ended\n", stderr);
    // _Exit ends the process at once with status 1, without running the remaining exit handlers or
    // flushing streams.
    std::_Exit(1);
}

TextBuffer readGuarded(Game& game) {
    // The static local registers the handler only once, however many reads the tests make.
    static const int registered = std::atexit(failIfInsideReader);
    (void)registered;
    // The flag is raised only around readLine, so an ordinary exit at the end of the test program
    // still succeeds.
    insideReader = true;
    TextBuffer line = game.readLine();
    insideReader = false;
    return line;
}

// A reply file read through a second handle, so only what the writer flushed is seen.
class ReplyFile {
public:
    ReplyFile() : writer(std::fopen(path, "w")) {
        // Large full buffering: nothing reaches the file unless reply flushes it.
        if (writer != nullptr) std::setvbuf(writer, nullptr, _IOFBF, 1 << 16);
    }
    ~ReplyFile() {
        if (writer != nullptr) std::fclose(writer);
        std::remove(path);
    }
    FILE* writer;
    // The file is read through a new handle, so only bytes the writer has already flushed are
    // seen.
    std::string flushed() const { return withoutCarriageReturns(readAll(path)); }

private:
    // The path is fixed, so each test keeps only one ReplyFile alive at a time.
    static constexpr const char* path = "reply_test_output.txt";
};

std::string visible(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        // Bytes outside printable ASCII, such as CR, NUL and bytes from 0x80, are shown as \xNN so
        // failure messages stay readable.
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

TEST(LineInput, LinesComeUpperCasedTrimmedAndWithoutLineEnds) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
    };
    const std::string longLine(300, 'b');
    // Lines are upper-cased, and ASCII blanks are trimmed from both ends. CR and NUL are dropped
    // wherever they occur, while inner tabs and bytes from 0x80 stay. A 0xff byte is read as data,
    // not as end of input. The last two cases put the line feed at the 16th and 17th byte.
    const std::vector<Case> cases = {
        {"CR LF", "turn 10,9\r\n", {"TURN 10,9"}},
        {"blanks around", "  Turn 10,9  \n", {"TURN 10,9"}},
        {"line feed alone", "\n", {""}},
        {"blanks alone", " \t\v\f \n", {""}},
        {"inner tab stays", "turn\t10,9\n", {"TURN\t10,9"}},
        {"CR inside dropped", "TU\rRN\n", {"TURN"}},
        {"NUL inside dropped", std::string("TU\0RN\n", 6), {"TURN"}},
        {"several NULs and CRs", std::string("\0\r\0b\r\0egin\r\r\n", 13), {"BEGIN"}},
        {"high bytes stay", "\xff\xe9 abc \xa0\x85\n", {"\xff\xe9 ABC \xa0\x85"}},
        {"0xa0 is no blank at the ends", "\xa0 turn \xa0\n", {"\xa0 TURN \xa0"}},
        {"0xff does not end the input", "a\xff\n\xff\n", {"A\xff", "\xff"}},
        {"lines in sequence", "info max_memory 1\nBEGIN\r\n\nend\n", {"INFO MAX_MEMORY 1", "BEGIN", "", "END"}},
        {"long line", "  " + longLine + " \r\n", {std::string(300, 'B')}},
        {"16 characters with LF", "abcdefghijklmno\n", {"ABCDEFGHIJKLMNO"}},
        {"17 characters with LF", "abcdefghijklmnop\n", {"ABCDEFGHIJKLMNOP"}},
    };
    for (const Case& c : cases) {
        FILE* in = inputOf(c.input);
        ASSERT_NE(in, nullptr);
        Game game;
        game.input = in;
        for (const std::string& expected : c.lines) {
            const TextBuffer line = readGuarded(game);
            EXPECT_EQ(visible(line.text()), visible(expected)) << c.name;
        }
        // After exactly the expected lines the file must be exhausted, so each call took its whole
        // line with the line feed, and nothing more.
        EXPECT_EQ(std::getc(in), EOF) << c.name << ": the reader took more than its lines";
        std::fclose(in);
    }
}

TEST(LineInput, ReturnedLineIsSizedToItsText) {
    FILE* in = inputOf("  " + std::string(40, 'x') + "  \n turn 1,2 \n");
    ASSERT_NE(in, nullptr);
    Game game;
    game.input = in;
    const TextBuffer longLine = readGuarded(game);
    // The 40 x's with blanks around them come back as a buffer of capacity exactly 40. " turn 1,2
    // " becomes the 8 characters "TURN 1,2", held in the inline store.
    EXPECT_EQ(Probe::capacity(longLine), 40u);
    const TextBuffer shortLine = readGuarded(game);
    EXPECT_EQ(Probe::capacity(shortLine), 8u);
    EXPECT_EQ(Probe::data(shortLine), Probe::inlineStore(shortLine));
    std::fclose(in);
}

TEST(Reply, WritesOneFlushedLineCutAt1023Characters) {
    struct Case {
        const char* name;
        std::string argument;  // formatted through "%s" with a prefix
        std::string written;
        int32_t count;
    };
    const std::string n1022(1022, 'n');
    const std::string n1023(1023, 'n');
    const std::string n1500(1500, 'n');
    // The prefix "UNKNOWN " is 8 characters. The returned count is the full formatted length
    // without the line feed, while the written line keeps at most 1023 characters. For example,
    // 1500 n's give a count of 1508 and a written line of 8 + 1015 characters.
    const std::vector<Case> cases = {
        {"short", "OK", "UNKNOWN OK\n", 10},
        {"empty argument keeps the blank", "", "UNKNOWN \n", 8},
        {"percent signs are written as they stand", "100%d %s %%", "UNKNOWN 100%d %s %%\n", 19},
        {"1023 characters fit", n1023.substr(8), "UNKNOWN " + n1023.substr(8) + "\n", 1023},
        {"1024 characters lose the last", n1023.substr(7), "UNKNOWN " + n1022.substr(7) + "\n", 1024},
        {"long text is cut, count is full", n1500, "UNKNOWN " + n1500.substr(0, 1015) + "\n", 1508},
    };
    for (const Case& c : cases) {
        const ReplyFile out;
        ASSERT_NE(out.writer, nullptr);
        Game game;
        // The writer is fully buffered, so text appears in the file only if reply flushed it.
        game.output = out.writer;
        const int32_t count = game.reply("UNKNOWN %s", c.argument.c_str());
        EXPECT_EQ(count, c.count) << c.name;
        const std::string written = out.flushed();
        EXPECT_EQ(written.size(), c.written.size()) << c.name;
        EXPECT_EQ(written, c.written) << c.name;
    }
}

TEST(Reply, FormatsNumbersAsCallersUseThem) {
    const ReplyFile out;
    ASSERT_NE(out.writer, nullptr);
    Game game;
    game.output = out.writer;
    game.reply("%d,%d", 10, 9);
    game.reply("ERROR opponent's move [%d,%d]", 7, 7);
    // "%2u" pads 3 to " 3", and "%u" writes 4294967295 in full.
    game.reply("DEBUG Row %2u %s", 3u, " . X");
    game.reply("DEBUG Dim %u, Ply %u", 15u, 4294967295u);
    EXPECT_EQ(out.flushed(),
              "10,9\n"
              "ERROR opponent's move [7,7]\n"
              "DEBUG Row  3  . X\n"
              "DEBUG Dim 15, Ply 4294967295\n");
}

TEST(ParseNumbers, SplitsOnCommasAndStopsAtFirstPieceWithoutDigits) {
    struct Case {
        const char* text;
        std::vector<uint32_t> numbers;
    };
    // Blanks around a piece are allowed, and a trailing comma adds nothing. Reading stops at the
    // first piece that does not start with a digit, including an empty piece, a lone sign or a
    // leading 0xa0. Text after the digits of a piece is ignored, so "12AB,3" gives 12, 3 and "7
    // 7,8" gives 7, 8.
    const std::vector<Case> cases = {
        {"10,9", {10, 9}},
        {"10, 9", {10, 9}},
        {"10 ,9", {10, 9}},
        {"\t10,\n9", {10, 9}},
        {"1,2,3,4,5", {1, 2, 3, 4, 5}},
        {"3,4,", {3, 4}},
        {"10,,5", {10}},
        {",5", {}},
        {",", {}},
        {"", {}},
        {"12AB,3", {12, 3}},
        {"X,3", {}},
        {"5, ,6", {5}},
        {"5,-,6", {5}},
        {"5,+ 6", {5}},
        {"1,2,3,DONE", {1, 2, 3}},
        {"7 7,8", {7, 8}},
        {"\xa0" "5", {}},
    };
    for (const Case& c : cases) {
        const TextBuffer text(c.text);
        EXPECT_EQ(parseNumbers(text), c.numbers) << "\"" << visible(c.text) << "\"";
        // Parsing must leave its argument's text as it was.
        EXPECT_STREQ(text.text(), c.text);
    }
}

TEST(ParseNumbers, ReadsUnsignedValuesWithSignAndSaturation) {
    struct Case {
        const char* text;
        uint32_t value;
    };
    // A leading '-' negates modulo 2^32: "-5" gives 2^32 - 5 = 4294967291, and "-4294967295" gives
    // 1. Any magnitude above 4294967295 saturates to 4294967295, whatever the sign. Leading zeros
    // do not count toward that limit.
    const std::vector<Case> cases = {
        {"0", 0},
        {"007", 7},
        {"+7", 7},
        {"-1", 4294967295u},
        {"-5", 4294967291u},
        {"-0", 0},
        {" -2", 4294967294u},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},
        {"99999999999999999999999", 4294967295u},
        {"-4294967295", 1},
        {"-4294967296", 4294967295u},
        {"-99999999999", 4294967295u},
        {"00000000000000000000004294967295", 4294967295u},
        {"18446744073709551617", 4294967295u},  // 2^64 + 1 wraps a 64-bit conversion to 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseNumbers(TextBuffer(c.text)), std::vector<uint32_t>{c.value}) << c.text;
    }
}

TEST(LineInput, EndOfInputEndsTheProcessWithStatusZero) {
    struct Case {
        const char* name;
        std::string input;
        std::string output;
    };
    const std::vector<Case> cases = {
        {"unfinished line is dropped", "turn 1,2\nTURN 1", "[TURN 1,2]\n"},
        {"empty input", "", ""},
        {"after a full line", "about\n", "[ABOUT]\n"},
    };
    const std::string outPath = "readline_probe_out.txt";
    const std::string errPath = "readline_probe_err.txt";
    // The probe's standard input is the pipe opened below. Its standard output and standard error
    // go to files that are read after it ends.
    const std::string command = std::string(READLINE_PROBE_LAUNCHER) + "\"" + READLINE_PROBE_PATH +
                                "\" > " + outPath + " 2> " + errPath;
    // Where every process start is emulated and slow, the first case stands for all.
    const size_t caseCount = ENGINE_FEW_PROCESSES ? 1 : cases.size();
    for (size_t i = 0; i < caseCount; ++i) {
        const Case& c = cases[i];
        // Old output files are removed first, so an earlier run's files cannot make this case
        // pass.
        std::remove(outPath.c_str());
        std::remove(errPath.c_str());
        FILE* probe = popen(command.c_str(), "w");
        ASSERT_NE(probe, nullptr) << command;
        std::fwrite(c.input.data(), 1, c.input.size(), probe);
        // A status of 0 together with the exit-handler message shows the reader left through the
        // normal exit path when input ended. An unfinished last line, "TURN 1" without a line
        // feed, is never echoed.
        EXPECT_EQ(pclose(probe), 0) << c.name;
        EXPECT_EQ(withoutCarriageReturns(readAll(outPath.c_str())), c.output) << c.name;
        EXPECT_NE(readAll(errPath.c_str()).find("exit handlers ran"), std::string::npos) << c.name;
    }
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
}

}  // namespace
