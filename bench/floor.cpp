// bench_floor: the least work a translator can do on an EDI file. It maps
// the file, cuts it into segments at the terminator and every segment into
// its values at the element and component separators, without copying a
// byte, and counts them. Whatever the engine does on top of that (recognize,
// validate, map, write) is the price of its features; the benchmark shows
// every case as a ratio to this.
//
//   bench_floor PATH...
//
// A PATH that is a directory stands for the regular files in it, in name
// order. The separators come from the file itself: the ISA header of an X12
// interchange, the UNA service string of an EDIFACT one (EDIFACT defaults
// without it). Prints one line of NAME=VALUE fields: seconds, bytes, files,
// segments, values, check (a sum over the values, so that nothing can be
// optimised away). The time is the best of five passes.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kPasses = 5;

struct Tally {
  uint64_t bytes = 0;
  uint64_t files = 0;
  uint64_t segments = 0;
  uint64_t values = 0;
  uint64_t check = 0;
};

struct Syntax {
  char element = '+';
  char component = ':';
  char terminator = '\'';
  char release = '?';
  bool hasRelease = true;
};

Syntax SyntaxOf(std::string_view data) {
  Syntax syntax;
  if (data.size() >= 106 && data.substr(0, 3) == "ISA") {
    syntax.element = data[3];
    syntax.component = data[104];
    syntax.terminator = data[105];
    syntax.hasRelease = false;
  } else if (data.size() >= 9 && data.substr(0, 3) == "UNA") {
    syntax.component = data[3];
    syntax.element = data[4];
    syntax.release = data[6];
    syntax.terminator = data[8];
  }
  return syntax;
}

inline bool IsBlank(char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; }

// One value: counted and folded into the check.
inline void Value(std::string_view value, Tally& tally) {
  ++tally.values;
  tally.check += value.size() + (value.empty() ? 0 : static_cast<unsigned char>(value[0]));
}

// Cuts one segment (terminator excluded) into its values.
void Split(std::string_view segment, const Syntax& syntax, Tally& tally) {
  size_t start = 0;
  for (size_t i = 0; i < segment.size(); ++i) {
    const char c = segment[i];
    if (syntax.hasRelease && c == syntax.release) {
      ++i;  // the released character is data
    } else if (c == syntax.element || c == syntax.component) {
      Value(segment.substr(start, i - start), tally);
      start = i + 1;
    }
  }
  Value(segment.substr(start), tally);
}

// The end of the segment starting at `from`: the next terminator not
// released.
size_t SegmentEnd(std::string_view data, size_t from, const Syntax& syntax) {
  for (;;) {
    const void* hit = std::memchr(data.data() + from, syntax.terminator, data.size() - from);
    if (!hit) return data.size();
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - data.data());
    if (!syntax.hasRelease) return at;
    size_t releases = 0;
    while (at > releases && data[at - releases - 1] == syntax.release) ++releases;
    if (releases % 2 == 0) return at;
    from = at + 1;
  }
}

void Tokenise(std::string_view data, Tally& tally) {
  const Syntax syntax = SyntaxOf(data);
  size_t at = 0;
  while (at < data.size()) {
    while (at < data.size() && IsBlank(data[at])) ++at;
    if (at == data.size()) break;
    if (syntax.hasRelease && data.compare(at, 3, "UNA") == 0) {
      ++tally.segments;  // the service string: nine characters, no values
      at += 9;
      continue;
    }
    const size_t end = SegmentEnd(data, at, syntax);
    ++tally.segments;
    Split(data.substr(at, end - at), syntax, tally);
    at = end + 1;
  }
}

void TokeniseFile(const std::string& path, Tally& tally) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    close(fd);
    throw std::runtime_error("cannot stat " + path);
  }
  const size_t size = static_cast<size_t>(info.st_size);
  if (size > 0) {
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
      close(fd);
      throw std::runtime_error("cannot map " + path);
    }
    madvise(map, size, MADV_SEQUENTIAL);
    Tokenise(std::string_view(static_cast<const char*>(map), size), tally);
    munmap(map, size);
  }
  close(fd);
  tally.bytes += size;
  ++tally.files;
}

std::vector<std::string> Expand(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      std::vector<std::string> inside;
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) inside.push_back(entry.path().string());
      }
      std::sort(inside.begin(), inside.end());
      files.insert(files.end(), inside.begin(), inside.end());
    } else {
      files.push_back(path.string());
    }
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: bench_floor PATH...\n", stderr);
    return 2;
  }
  try {
    const std::vector<std::string> files = Expand(argc, argv);
    // A limit is the best the machine can do: the fastest of a few passes,
    // each from opening the first file to closing the last.
    Tally tally;
    double best = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
      tally = Tally();
      const auto start = std::chrono::steady_clock::now();
      for (const std::string& file : files) TokeniseFile(file, tally);
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
      if (pass == 0 || elapsed.count() < best) best = elapsed.count();
    }
    std::printf("seconds=%.6f bytes=%" PRIu64 " files=%" PRIu64 " segments=%" PRIu64
                " values=%" PRIu64 " check=%" PRIu64 "\n",
                best, tally.bytes, tally.files, tally.segments, tally.values, tally.check);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_floor: %s\n", e.what());
    return 1;
  }
  return 0;
}
