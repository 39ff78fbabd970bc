// The engine's output files: what goes in comes out byte for byte, in order,
// whichever way a write takes (into the room the stream's buffer has, or
// through the library when it has none), and a file that cannot take the
// bytes reports it.
#include "engine/io/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine_error.h"
#include "engine_test_files.h"

namespace norq {
namespace {

using engine_test::OwnDirectory;
using engine_test::ReadFile;
using engine_test::WriteFile;

enum class Opening { Create, Append, Rewrite };

struct WriteCase {
  const char* name;
  Opening opening;
  bool largeBuffer;
  // Sizes of the pieces, in turn a line (WriteLine) and bare bytes (Write),
  // starting with a line; the pattern repeats `rounds` times.
  std::vector<size_t> sizes;
  size_t rounds;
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
      {"rewritten over a longer file", Opening::Rewrite, true, {130}, 500},
  };
  const std::filesystem::path dir = OwnDirectory();
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / "out.txt").string();
    std::string expected;
    if (c.opening == Opening::Create) {
      std::filesystem::remove(path);
    } else {
      // What the file held before: kept in front when appending, cut away
      // when rewriting.
      const std::string before = c.opening == Opening::Append ? "held before\r\n"
                                                               : std::string(1 << 20, 'x');
      WriteFile(path, before);
      if (c.opening == Opening::Append) expected = before;
    }
    OutputFile file;
    switch (c.opening) {
      case Opening::Create:
        file.Create(path, "target file");
        break;
      case Opening::Append:
        file.Append(path, "target file");
        break;
      case Opening::Rewrite:
        file.Rewrite(path, "target file");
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

TEST(OutputFiles, AFileThatTakesNoBytesReportsIt) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const bool largeBuffer : {false, true}) {
    SCOPED_TRACE(largeBuffer ? "large buffer" : "small buffer");
    OutputFile file;
    file.Create("/dev/full", "target file");
    if (largeBuffer) file.UseLargeBuffer();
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
