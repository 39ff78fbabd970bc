// The engine's output files: what goes in comes out byte for byte, in order,
// whichever way a write takes (into the room the stream's buffer has, or
// through the library when it has none), and a file that cannot take the
// bytes reports it.
#include "engine/io/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_error.h"
#include "engine_test_files.h"

namespace norq {
namespace {

using engine_test::OwnDirectory;
using engine_test::ReadFile;
using engine_test::WriteFile;

enum class Opening { Create, Append, AppendOwn, Rewrite };

struct WriteCase {
  const char* name;
  Opening opening;
  bool largeBuffer;
  // Sizes of the pieces, in turn a line (WriteLine) and bare bytes (Write),
  // starting with a line; the pattern repeats `rounds` times.
  std::vector<size_t> sizes;
  size_t rounds;
  // Rewrite: the length of the file written over (none made when 0).
  size_t heldBefore = 0;
};

// A piece of the given size whose bytes tell where it stands.
std::string Piece(size_t size, size_t number) {
  std::string piece(size, ' ');
  for (size_t i = 0; i < size; ++i) piece[i] = static_cast<char>('A' + (number + i) % 26);
  return piece;
}

TEST(OutputFiles, BytesComeOutAsTheyWentIn) {
  const WriteCase cases[] = {
      {"short lines over many buffers", Opening::Create, false, {130}, 2000},
      {"short lines over a large buffer", Opening::Create, true, {130, 0}, 2000},
      {"lines and bare bytes", Opening::Create, true, {130, 7, 0, 1, 2, 3}, 700},
      {"empty lines and empty writes", Opening::Create, false, {0, 0}, 50},
      {"pieces about the size of a buffer", Opening::Create, false,
       {4094, 4094, 4095, 4096, 4097, 1, 8190}, 6},
      {"pieces about the size of a large buffer", Opening::Create, true,
       {65534, 2, 65536, 65535, 1, 70000}, 3},
      {"a piece larger than any buffer", Opening::Create, true, {200000, 3}, 2},
      {"appended after what the file holds", Opening::Append, true, {130, 5}, 900},
      {"appended with a small buffer", Opening::Append, false, {4000, 97}, 40},
      {"appended to a file of its own", Opening::AppendOwn, true, {130, 5}, 900},
      {"appended to a file of its own, pieces about the size of its buffer", Opening::AppendOwn,
       true, {65534, 2, 65536, 65535, 1, 70000}, 3},
      {"rewritten over a longer file", Opening::Rewrite, true, {130}, 500, 1 << 20},
      {"rewritten over a file just as long", Opening::Rewrite, true, {130}, 500, 500 * 132},
      {"rewritten over a shorter file", Opening::Rewrite, true, {130}, 500, 7},
      {"rewritten where there was no file", Opening::Rewrite, true, {130, 0}, 500},
      {"rewritten, pieces about the size of its buffer", Opening::Rewrite, true,
       {65534, 2, 65536, 65535, 1, 70000}, 3, 300000},
  };
  const std::filesystem::path dir = OwnDirectory();
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / "out.txt").string();
    std::string expected;
    std::filesystem::remove(path);
    if (c.opening == Opening::Append || c.opening == Opening::AppendOwn) {
      // What the file held before stays in front.
      expected = "held before\r\n";
      WriteFile(path, expected);
    } else if (c.heldBefore > 0) {
      // Written over: nothing of it may remain.
      WriteFile(path, std::string(c.heldBefore, 'x'));
    }
    OutputFile file;
    switch (c.opening) {
      case Opening::Create:
        file.Create(path, "target file");
        break;
      case Opening::Append:
        file.Append(path, "target file");
        break;
      case Opening::AppendOwn:
        file.AppendOwn(path, "target file");
        break;
      case Opening::Rewrite:
        file.StartRewrite(path, "target file");
        file.FinishRewrite(true);
        break;
    }
    if (c.largeBuffer) file.UseLargeBuffer();
    size_t number = 0;
    for (size_t round = 0; round < c.rounds; ++round) {
      for (size_t at = 0; at < c.sizes.size(); ++at, ++number) {
        const std::string piece = Piece(c.sizes[at], number);
        if (at % 2 == 0) {
          file.WriteLine(piece);
          expected += piece + "\r\n";
        } else {
          file.Write(piece);
          expected += piece;
        }
      }
    }
    file.Close();
    const std::string written = ReadFile(path);
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
  }
}

// Rewrite in two steps: the open file tells which file it is; a file of its
// own keeps its old bytes until the new ones are cut to length at close, any
// other is emptied at once, as Create empties it.
TEST(OutputFiles, ARewriteInTwoStepsTakesTheWayItIsTold) {
  const std::string path = (OwnDirectory() / "map.txt").string();
  const std::string old = "old bytes, longer than the new ones\r\n";
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "a file of its own" : "a file shared");
    WriteFile(path, old);
    OutputFile file;
    const std::optional<OutputFile::Identity> identity = file.StartRewrite(path, "mapping file");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->device, st.st_dev);
    EXPECT_EQ(identity->inode, st.st_ino);
    EXPECT_EQ(ReadFile(path), old);
    file.FinishRewrite(own);
    EXPECT_EQ(ReadFile(path), own ? old : "");
    file.WriteLine("new");
    file.Close();
    EXPECT_EQ(ReadFile(path), "new\r\n");
  }
}

TEST(OutputFiles, AFileThatTakesNoBytesReportsIt) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const struct {
    const char* name;
    Opening opening;
    bool largeBuffer;
  } cases[] = {
      {"small buffer", Opening::Create, false},
      {"large buffer", Opening::Create, true},
      {"a file of its own", Opening::AppendOwn, true},
      {"rewritten (a device: opened the ordinary way)", Opening::Rewrite, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OutputFile file;
    if (c.opening == Opening::AppendOwn) {
      file.AppendOwn("/dev/full", "target file");
    } else if (c.opening == Opening::Rewrite) {
      file.StartRewrite("/dev/full", "target file");
      file.FinishRewrite(true);
    } else {
      file.Create("/dev/full", "target file");
    }
    if (c.largeBuffer) file.UseLargeBuffer();
    std::string message;
    try {
      for (size_t line = 0; line < 2000; ++line) file.WriteLine(Piece(130, line));
      file.Close();
    } catch (const EngineError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, "Cannot write target file \"/dev/full\": No space left on device");
    EXPECT_FALSE(file.IsOpen());
  }
}

}  // namespace
}  // namespace norq
