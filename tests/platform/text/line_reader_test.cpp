/*
 * Tests a file-based line reader and SplitLines, which works on text in memory, with one table so
 * that both must split alike. LF or CR LF ends a line, a lone CR is data, and the last line needs
 * no line end. Lines reads to the end and then checks that AtEnd holds and that a further ReadLine
 * still fails. Get, Peek and ReadLine move one shared position, and a move hands the open file and
 * that position to the new reader.
 */
#include "platform/text/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/errors.h"

namespace text {
namespace {

namespace fs = std::filesystem;

class LineReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "line_reader_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every call truncates and reuses in.txt, so each case reads only its own content.
  std::string Write(const std::string& content) {
    std::string path = (dir_ / "in.txt").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
  }
  std::vector<std::string> Lines(const std::string& content) {
    LineReader reader(Write(content));
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line)) lines.push_back(line);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.ReadLine(line));
    return lines;
  }

  fs::path dir_;
};

struct LinesCase {
  std::string name;
  std::string content;
  std::vector<std::string> lines;
};

TEST_F(LineReaderTest, LineEnds) {
  // The length is given so that the leading NUL is not taken as the end of the string.
  const std::string bytes("\x00\x80\xFF\xE9", 4);
  const LinesCase cases[] = {
      {"empty file", "", {}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"mixed", "a\r\nb\nc\r\n", {"a", "b", "c"}},
      {"last line without end", "a\nb", {"a", "b"}},
      {"lone CR is data", "a\rb\n", {"a\rb"}},
      {"lone CR at the end of the file", "a\r", {"a\r"}},
      {"only the CR before LF goes", "a\r\r\n", {"a\r"}},
      {"empty lines", "\n\r\n\n", {"", "", ""}},
      {"blanks stay", "  a \t\n", {"  a \t"}},
      {"NUL and high bytes", bytes + "\r\n" + bytes, {bytes, bytes}},
  };
  for (const LinesCase& c : cases) {
    EXPECT_EQ(Lines(c.content), c.lines) << c.name;
    EXPECT_EQ(text::SplitLines(c.content), c.lines) << c.name << ", held in memory";
  }
}

TEST_F(LineReaderTest, LinesLongerThanTheBuffer) {
  // The CR of a CR LF lands on the last byte of one read and the LF on the
  // first of the next, whatever the buffer size, for one of these lengths.
  for (std::size_t length : {65535u, 262143u, 1048575u}) {
    std::string longLine(length, 'x');
    // The line is 'A' followed by length - 1 x's, so a line that lost or gained bytes at its start
    // does not compare equal.
    longLine[0] = 'A';
    // The last long line has no line end, so the end of the file after a long line is tested too.
    EXPECT_EQ(Lines(longLine + "\r\nB\r\n" + longLine), (std::vector<std::string>{longLine, "B", longLine}))
        << length;
  }
}

TEST_F(LineReaderTest, GetAndPeekPassRawBytes) {
  // The length 4 keeps the bytes 'a', CR, LF and 0xFF.
  LineReader reader(Write(std::string("a\r\n\xFF", 4)));
  EXPECT_EQ(reader.Peek(), 'a');
  EXPECT_EQ(reader.Get(), 'a');
  EXPECT_EQ(reader.Get(), '\r');
  EXPECT_EQ(reader.Get(), '\n');
  EXPECT_FALSE(reader.AtEnd());
  // A high byte comes back as 255, not as a negative char, so it cannot be mistaken for EOF.
  EXPECT_EQ(reader.Peek(), 0xFF);
  EXPECT_EQ(reader.Get(), 0xFF);
  EXPECT_TRUE(reader.AtEnd());
  // At the end, Get and Peek keep returning EOF without moving the position.
  EXPECT_EQ(reader.Get(), EOF);
  EXPECT_EQ(reader.Peek(), EOF);
}

TEST_F(LineReaderTest, GetAndReadLineShareOnePosition) {
  // Get takes 'x', so ReadLine starts at 'a' and drops the CR LF. Peek then sees 'c' without using
  // it up, so the next ReadLine still returns "cd".
  LineReader reader(Write("xab\r\ncd"));
  EXPECT_EQ(reader.Get(), 'x');
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "ab");
  EXPECT_EQ(reader.Peek(), 'c');
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "cd");
}

TEST_F(LineReaderTest, OpenFailureNamesTheFile) {
  const std::string missing = (dir_ / "missing.txt").string();
  try {
    LineReader reader(missing);
    ADD_FAILURE() << "no error";
  } catch (const base::FileError& e) {
    // The message is "Cannot open file", the path, and the system's reason after a colon.
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing + ": No such file or directory");
    EXPECT_EQ(e.path(), missing);
  }
  LineReader reader;
  // Opening a directory fails, and the reader is left closed rather than half open.
  EXPECT_THROW(reader.Open(dir_.string()), base::FileError);
  EXPECT_FALSE(reader.IsOpen());
}

TEST_F(LineReaderTest, MovedReaderGoesOnWhereTheOtherStopped) {
  LineReader first(Write("a\nb\n"));
  std::string line;
  ASSERT_TRUE(first.ReadLine(line));
  // The moved-from reader is closed and the new one starts at "b".
  LineReader second(std::move(first));
  EXPECT_FALSE(first.IsOpen());
  ASSERT_TRUE(second.ReadLine(line));
  EXPECT_EQ(line, "b");
  EXPECT_FALSE(second.ReadLine(line));
  second.Close();
  EXPECT_FALSE(second.IsOpen());
  // After Close, ReadLine returns false instead of failing.
  EXPECT_FALSE(second.ReadLine(line));
}

}  // namespace
}  // namespace text
