#include "engine/io/source_reader.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/base/errors.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace norq {

namespace {

// A character is released (taken as data) when an odd number of release
// characters stands right before it: "??" is a released "?" and releases
// nothing after it, so "??'" still ends a segment.
bool IsReleased(std::string_view record, std::size_t at, char release) {
  std::size_t count = 0;
  while (at > count && record[at - count - 1] == release) ++count;
  return count % 2 == 1;
}

// Whether text begins with the three bytes a, b and c: asked for every
// segment, compared in place.
inline bool OpensWith(std::string_view text, char a, char b, char c) {
  return text.size() >= 3 && text[0] == a && text[1] == b && text[2] == c;
}

// The first byte from at on that is a, b, c or d, looked for sixteen bytes
// at a time where the machine compares them in one step, in the whole
// blocks before end; null when there is none among them. looked is set to
// where the blocks end: the bytes from there on were not looked at.
// isA, when given, is set to whether the byte found is a: known from the
// comparisons already made, where a look at the byte would wait for it.
[[gnu::always_inline]] inline const char* FindAnyOfInBlocks(const char* at, const char* end, char a,
                                                            char b, char c, char d,
                                                            const char*& looked,
                                                            bool* isA = nullptr) {
#if defined(__SSE2__)
  const __m128i vectorA = _mm_set1_epi8(a);
  const __m128i vectorB = _mm_set1_epi8(b);
  const __m128i vectorC = _mm_set1_epi8(c);
  const __m128i vectorD = _mm_set1_epi8(d);
  for (auto left = end - at; left >= 16; left -= 16, at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hitsA = _mm_cmpeq_epi8(block, vectorA);
    __m128i hits = _mm_or_si128(_mm_or_si128(hitsA, _mm_cmpeq_epi8(block, vectorB)),
                                _mm_cmpeq_epi8(block, vectorC));
    if (d != c) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, vectorD));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) {
      if (isA != nullptr) {
        // The lowest bit of the mask, among those of a.
        *isA = (mask & (0u - mask) & static_cast<unsigned>(_mm_movemask_epi8(hitsA))) != 0;
      }
      return at + static_cast<unsigned>(std::countr_zero(mask));
    }
  }
#endif
  looked = at;
  return nullptr;
}

// The first byte of text that is a, b or c; text.size() when there is none.
// After the blocks, eight bytes are looked at a time: a byte equal to the
// one searched for becomes a zero byte, and the lowest zero byte of a word
// is found exactly (the test can flag bytes above a zero byte, never below
// one).
[[gnu::always_inline]] inline std::size_t FindAnyOf(std::string_view text, char a, char b, char c) {
  const char* looked = text.data();
  const char* inBlocks =
      FindAnyOfInBlocks(text.data(), text.data() + text.size(), a, b, c, c, looked);
  if (inBlocks != nullptr) return static_cast<std::size_t>(inBlocks - text.data());
  std::size_t i = static_cast<std::size_t>(looked - text.data());
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  const uint64_t wantA = kOnes * static_cast<unsigned char>(a);
  const uint64_t wantB = kOnes * static_cast<unsigned char>(b);
  const uint64_t wantC = kOnes * static_cast<unsigned char>(c);
  const auto zeroBytes = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= text.size(); i += 8) {
      uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      const uint64_t found =
          zeroBytes(word ^ wantA) | zeroBytes(word ^ wantB) | zeroBytes(word ^ wantC);
      if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
  }
  for (; i < text.size(); ++i) {
    if (text[i] == a || text[i] == b || text[i] == c) return i;
  }
  return text.size();
}

// Sources run to tens of megabytes: read in blocks and cut lines out with
// memchr; the character formats walk the same buffer byte by byte. A block
// small enough to stay in the processor's nearer caches is cheaper than a
// larger one, though it takes more reads: the kernel copies into lines
// still held there, and the records are cut from them while they are.
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kUnicodeChunk = 256 * 1024;

constexpr const char* kUnicodeTag = "@UNICODE";
constexpr const char* kUnicodeMarkerFile = "unicodeline.inp";
constexpr const char* kUnicodeMarkerLine = "UNICODE_LINE\r\n";

std::string Reason(int err) { return std::generic_category().message(err); }

using base::StartsWith;
using base::TrimSpacesAndTabs;

// A whole number in a format word; empty text keeps the fallback.
std::size_t FormatNumber(const std::string& text, const std::string& word, std::size_t fallback) {
  std::string t(TrimSpacesAndTabs(text));
  if (t.empty()) return fallback;
  if (t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) {
    throw std::runtime_error("Invalid number \"" + t + "\" in the source format \"" + word + "\"");
  }
  return static_cast<std::size_t>(std::stoul(t));
}

// The line number a FORM formula gave: a whole number, a zero fraction
// allowed ("3.00").
int FormLineNumber(const std::string& result) {
  std::string t(TrimSpacesAndTabs(result));
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  std::size_t digits = i;
  long value = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    if (value < 100000000) value = value * 10 + (t[i] - '0');
    ++i;
  }
  bool ok = i > digits;
  if (ok && i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] == '0') ++i;
  }
  if (!ok || i != t.size()) {
    throw std::runtime_error("FORM line number \"" + result + "\" is not a whole number");
  }
  return static_cast<int>(negative ? -value : value);
}

// ---------------------------------------------------------------------------
// Byte sources under the buffer.

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to cap bytes; 0 only at the end.
  virtual std::size_t Read(char* dst, std::size_t cap) = 0;
};

class FileSource : public ByteSource {
 public:
  // unwritten: see SourceReader::SetSourceUnwritten.
  FileSource(const std::string& path, bool unwritten) : path_(path) {
    do {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
      int err = errno;
      throw base::FileError("Cannot open file " + path + ": " + Reason(err), path);
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      throw base::FileError("Cannot open file " + path + ": " + Reason(EISDIR), path);
    }
    // Files of the kernel's own (procfs) give their bytes under a size of 0.
    if (unwritten && S_ISREG(st.st_mode) && st.st_size > 0) unread_ = st.st_size;
  }
  ~FileSource() override {
    if (fd_ >= 0) ::close(fd_);
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::size_t Read(char* dst, std::size_t cap) override {
    if (unread_ == 0) return 0;
    for (;;) {
      ssize_t n = ::read(fd_, dst, cap);
      if (n >= 0) {
        // More than the file held: it grows, and ends where a read says so.
        if (unread_ > 0) unread_ = n <= unread_ ? unread_ - n : -1;
        return static_cast<std::size_t>(n);
      }
      if (errno == EINTR) continue;
      int err = errno;
      throw base::FileError("Cannot read file " + path_ + ": " + Reason(err), path_);
    }
  }

 private:
  std::string path_;
  int fd_ = -1;
  off_t unread_ = -1;  // bytes still to come by the size at opening; -1: unknown
};

// Code point -> ISO 8859-2 byte, or -1. Below U+00A0 the code page is the
// identity; above, its 96 letters and signs end before U+0300.
const std::array<int16_t, 0x300>& Latin2Table() {
  static const std::array<int16_t, 0x300> table = [] {
    std::array<int16_t, 0x300> t{};
    t.fill(-1);
    iconv_t cd = ::iconv_open("UTF-32LE", "ISO-8859-2");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error("Conversion to ISO 8859-2 is not available: " + Reason(errno));
    }
    char in[256];
    for (int b = 0; b < 256; ++b) in[b] = static_cast<char>(b);
    char out[256 * 4];
    char* ip = in;
    std::size_t il = sizeof in;
    char* op = out;
    std::size_t ol = sizeof out;
    std::size_t r = ::iconv(cd, &ip, &il, &op, &ol);
    ::iconv_close(cd);
    if (r == static_cast<std::size_t>(-1) || il != 0) {
      throw std::runtime_error("Conversion to ISO 8859-2 failed");
    }
    for (int b = 0; b < 256; ++b) {
      const auto* u = reinterpret_cast<const unsigned char*>(out + 4 * b);
      uint32_t cp = u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
      if (cp < t.size()) t[cp] = static_cast<int16_t>(b);
    }
    return t;
  }();
  return table;
}

char ToLatin2(uint32_t cp) {
  const auto& table = Latin2Table();
  if (cp < table.size() && table[cp] >= 0) return static_cast<char>(table[cp]);
  return '?';
}

// A Unicode text file handed on as 8-bit text: UTF-8 or UTF-16 (byte-order
// mark, else NUL bytes mean UTF-16, else UTF-8), every line converted to
// ISO 8859-2, empty lines dropped, lines joined by LF.
class UnicodeSource : public ByteSource {
 public:
  explicit UnicodeSource(std::unique_ptr<FileSource> file) : file_(std::move(file)) {
    Latin2Table();
    // Enough of the start to see the mark or the NUL bytes of UTF-16.
    while (in_.size() < 4096 && !fileEof_) ReadRaw();
    const char* from = DetectEncoding();
    cd_ = ::iconv_open("UTF-32LE", from);
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("Conversion from ") + from +
                               " is not available: " + Reason(errno));
    }
  }
  ~UnicodeSource() override {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd_);
  }
  UnicodeSource(const UnicodeSource&) = delete;
  UnicodeSource& operator=(const UnicodeSource&) = delete;

  std::size_t Read(char* dst, std::size_t cap) override {
    while (outPos_ >= out_.size()) {
      out_.clear();
      outPos_ = 0;
      if (done_) return 0;
      Decode();
    }
    std::size_t n = std::min(cap, out_.size() - outPos_);
    std::memcpy(dst, out_.data() + outPos_, n);
    outPos_ += n;
    return n;
  }

 private:
  void ReadRaw() {
    std::size_t old = in_.size();
    in_.resize(old + kUnicodeChunk);
    std::size_t n = file_->Read(in_.data() + old, kUnicodeChunk);
    in_.resize(old + n);
    if (n == 0) fileEof_ = true;
  }

  const char* DetectEncoding() {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in_[i]); };
    if (in_.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
      in_.erase(0, 3);
      unit_ = 1;
      return "UTF-8";
    }
    if (in_.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
      in_.erase(0, 2);
      unit_ = 2;
      return "UTF-16LE";
    }
    if (in_.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
      in_.erase(0, 2);
      unit_ = 2;
      return "UTF-16BE";
    }
    // Text in UTF-16 has NUL high bytes; the side they fall on gives the order.
    std::size_t evenNuls = 0;
    std::size_t oddNuls = 0;
    for (std::size_t i = 0; i < in_.size(); ++i) {
      if (in_[i] == '\0') ++((i % 2 == 0) ? evenNuls : oddNuls);
    }
    if (evenNuls + oddNuls == 0) {
      unit_ = 1;
      return "UTF-8";
    }
    unit_ = 2;
    return evenNuls > oddNuls ? "UTF-16BE" : "UTF-16LE";
  }

  void Decode() {
    if (!fileEof_ && in_.size() < kUnicodeChunk) ReadRaw();
    if (in_.empty()) {
      if (fileEof_) {
        EndLine();
        done_ = true;
      }
      return;
    }
    std::vector<char> wide(in_.size() * 4 + 16);
    char* ip = in_.data();
    std::size_t il = in_.size();
    char* op = wide.data();
    std::size_t ol = wide.size();
    auto putQuestionMark = [&] {
      if (ol < 4) return;
      op[0] = '?';
      op[1] = op[2] = op[3] = 0;
      op += 4;
      ol -= 4;
    };
    while (il > 0) {
      std::size_t r = ::iconv(cd_, &ip, &il, &op, &ol);
      if (r != static_cast<std::size_t>(-1)) break;
      if (errno == EILSEQ) {
        // Not text in this encoding: one "?" per unit, and go on.
        putQuestionMark();
        std::size_t skip = std::min(unit_, il);
        ip += skip;
        il -= skip;
      } else if (errno == EINVAL) {
        // A sequence cut by the chunk end waits for the next chunk.
        if (fileEof_) {
          putQuestionMark();
          il = 0;
        }
        break;
      } else {
        break;  // E2BIG cannot happen with four bytes per unit; the rest waits
      }
    }
    in_.erase(0, in_.size() - il);
    const auto* u = reinterpret_cast<const unsigned char*>(wide.data());
    std::size_t count = static_cast<std::size_t>(op - wide.data()) / 4;
    for (std::size_t k = 0; k < count; ++k, u += 4) {
      uint32_t cp = u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
      if (atStart_) {
        atStart_ = false;
        if (cp == 0xFEFF) continue;
      }
      if (cp == '\n') {
        EndLine();
      } else {
        line_ += ToLatin2(cp);
      }
    }
    if (fileEof_ && in_.empty()) {
      EndLine();
      done_ = true;
    }
  }

  // An empty line (or one holding only the CR of a CR LF) is dropped; the
  // CR stays for the line reader above, which takes CR LF as one line end.
  void EndLine() {
    if (!line_.empty() && line_ != "\r") {
      out_ += line_;
      out_ += '\n';
    }
    line_.clear();
  }

  std::unique_ptr<FileSource> file_;
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
  std::size_t unit_ = 1;
  std::string in_;
  bool fileEof_ = false;
  bool atStart_ = true;
  bool done_ = false;
  std::string line_;
  std::string out_;
  std::size_t outPos_ = 0;
};

void WriteUnicodeMarker(const std::string& sourcePath) {
  base::WriteFileAtomic(base::DirectoryPart(sourcePath) + kUnicodeMarkerFile, kUnicodeMarkerLine);
}

}  // namespace

// ---------------------------------------------------------------------------
// The buffer every reading mode works on, with two bytes of look-ahead so a
// CR LF pair can be told from a lone CR.

class SourceReader::Input {
 public:
  // The buffer is not cleared: only bytes read into it are ever looked at,
  // and a small source leaves most of it untouched. The room past its end
  // is only ever loaded past a view's end (kReadableRoom), never looked at.
  explicit Input(std::unique_ptr<ByteSource> source)
      : source_(std::move(source)), buffer_(new char[kBufferSize + kReadableRoom]) {
    std::memset(buffer_.get() + kBufferSize, 0, kReadableRoom);
  }

  int Peek() {
    if (pos_ < end_ || Fill(1)) return static_cast<unsigned char>(buffer_[pos_]);
    return -1;
  }
  int PeekNext() {
    if (pos_ + 1 < end_ || Fill(2)) return static_cast<unsigned char>(buffer_[pos_ + 1]);
    return -1;
  }
  // Only after Peek() gave a byte.
  char Take() { return buffer_[pos_++]; }
  bool AtEnd() { return Peek() < 0; }

  // LF, or CR LF; a lone CR is not a line end.
  bool LineEndAhead() {
    int c = Peek();
    return c == '\n' || (c == '\r' && PeekNext() == '\n');
  }
  // Only after LineEndAhead() was true.
  void SkipLineEnd() { pos_ += buffer_[pos_] == '\r' ? 2 : 1; }

  // The bytes read ahead and not taken yet; Skip takes n of them.
  std::string_view Buffered() const { return {buffer_.get() + pos_, end_ - pos_}; }
  void Skip(std::size_t n) { pos_ += n; }
  // Takes the bytes before next, a place among those read ahead.
  void SkipTo(const char* next) { pos_ = static_cast<std::size_t>(next - buffer_.get()); }

  bool ReadLine(std::string& line) {
    if (Peek() < 0) return false;
    line.clear();
    for (;;) {
      const char* from = buffer_.get() + pos_;
      std::size_t avail = end_ - pos_;
      const void* lf = std::memchr(from, '\n', avail);
      if (lf != nullptr) {
        std::size_t len = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
        line.append(from, len);
        pos_ += len + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      line.append(from, avail);
      pos_ = end_;
      if (!Fill(1)) return true;  // last line without a line end
    }
  }

 private:
  // Makes at least `need` unread bytes available unless the source ends.
  bool Fill(std::size_t need) {
    if (pos_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    while (end_ < need && !eof_) {
      std::size_t n = source_->Read(buffer_.get() + end_, kBufferSize - end_);
      if (n == 0) eof_ = true;
      end_ += n;
    }
    return end_ >= need;
  }

  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<char[]> buffer_;  // kBufferSize bytes, and the room past them
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
};

// ---------------------------------------------------------------------------
// Format word.

namespace {

void DecodeFormParameters(SourceFormat& f) {
  std::string rest = f.formParameters.substr(f.formParameters.find(',') + 1);
  std::vector<std::string> numbers;
  if (!rest.empty() && rest.front() == '^' && rest.find('^', 1) != std::string::npos) {
    // A formula may hold commas (and carets): the marker runs to the last caret.
    std::size_t close = rest.rfind('^');
    f.formMarker = rest.substr(0, close + 1);
    std::string tail = rest.substr(close + 1);
    if (!tail.empty() && tail.front() == ',') tail.erase(0, 1);
    std::size_t comma = tail.find(',');
    numbers.push_back(tail.substr(0, comma));
    if (comma != std::string::npos) numbers.push_back(tail.substr(comma + 1));
  } else {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
      std::size_t comma = rest.find(',', from);
      fields.push_back(rest.substr(from, comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    // The last two fields are the numbers; a marker may hold commas itself.
    std::size_t markerFields = fields.size() >= 3 ? fields.size() - 2 : 1;
    for (std::size_t i = 0; i < markerFields; ++i) {
      if (i > 0) f.formMarker += ',';
      f.formMarker += fields[i];
    }
    for (std::size_t i = markerFields; i < fields.size(); ++i) numbers.push_back(fields[i]);
  }
  if (numbers.size() > 0) f.formLength = FormatNumber(numbers[0], f.rawWord, 0);
  if (numbers.size() > 1)
    f.formLineCount = static_cast<int>(FormatNumber(numbers[1], f.rawWord, 0));

  // "^start^length^formula^"
  const std::string& m = f.formMarker;
  if (m.size() >= 4 && m.front() == '^' && m.back() == '^') {
    std::size_t p1 = m.find('^', 1);
    std::size_t p2 = p1 == std::string::npos ? p1 : m.find('^', p1 + 1);
    if (p2 != std::string::npos && p2 < m.size() - 1) {
      f.formFormulaMarker = true;
      f.formSliceStart = FormatNumber(m.substr(1, p1 - 1), f.rawWord, 1);
      f.formSliceLength = FormatNumber(m.substr(p1 + 1, p2 - p1 - 1), f.rawWord, 0);
      f.formFormula = m.substr(p2 + 1, m.size() - p2 - 2);
    }
  }
}

}  // namespace

SourceFormat DecodeSourceFormat(const std::string& word) {
  SourceFormat f;
  f.rawWord = word;
  f.titled = word.find("TITLED") != std::string::npos;

  std::string w = word;
  // The six service characters may be anything, a comma or "#" included, so
  // they come out before the modifiers are looked for.
  bool haveService = false;
  if (StartsWith(w, "EDIFACT") && w.size() >= 13) {
    f.edifactCharacters = w.substr(7, 6);
    w.erase(7, 6);
    haveService = true;
  }
  if (std::size_t p = w.find("#13"); p != std::string::npos) {
    w.resize(p);
    f.crlf1 = true;
  }
  if (w.find("HEADER") != std::string::npos) {
    w = w.size() > 7 ? w.substr(7) : std::string();
    f.headerForm = true;
  }
  if (std::size_t p = w.find(','); p != std::string::npos) {
    f.formParameters = w;
    w.resize(p);
  }
  while (!w.empty() && w.back() == ' ') w.pop_back();

  if (w == "TITLED_FORM") {
    w = "FORM";
    if (f.formParameters.empty()) f.formParameters = "FORM,,2000,1";
  }

  if (StartsWith(w, "EDIFACT")) {
    if (!haveService) f.edifactCharacters = w.substr(7, 6);
    w = "EDIFACT";
    f.kind = SourceKind::Edifact;
  } else if (w == "X12") {
    f.kind = SourceKind::X12;
  } else if (w == "X12_SPLIT") {
    w = "X12";
    f.kind = SourceKind::X12;
    f.x12Split = true;
  } else if (StartsWith(w, "FIXED") && w.size() > 5 && w.size() <= 14 &&
             w.find_first_not_of("0123456789", 5) == std::string::npos &&
             std::stoul(w.substr(5)) > 0) {
    f.kind = SourceKind::Fixed;
    f.fixedLength = std::stoul(w.substr(5));
  } else if (w == "FORM") {
    f.kind = SourceKind::Form;
  } else if (w == "TAB") {
    f.kind = SourceKind::Tab;
  } else if (w == "TABNSI") {
    f.kind = SourceKind::TabNsi;
  } else if (w == "IDOC") {
    f.kind = SourceKind::Idoc;
  } else if (w == "SQL") {
    f.kind = SourceKind::Sql;
  } else if (StartsWith(w, "XML")) {
    f.kind = SourceKind::Xml;
    f.xml = true;
  }
  f.word = w;

  if (f.kind == SourceKind::Form && !f.formParameters.empty()) DecodeFormParameters(f);
  return f;
}

void SetEdifactSeparators(Separators& s, const SourceFormat& format) {
  if (format.kind != SourceKind::Edifact) return;
  s.componentSeparator = ':';
  s.releaseCharacter = '?';
  s.repetitionCharacter = ' ';
  s.segmentTerminator = '\'';
  const std::string& c = format.edifactCharacters;
  if (c.size() > 0) s.componentSeparator = c[0];
  if (c.size() > 3) s.releaseCharacter = c[3];
  if (c.size() > 4) s.repetitionCharacter = c[4];
  if (c.size() > 5) s.segmentTerminator = c[5];
}

// ---------------------------------------------------------------------------
// Reader.

SourceReader::SourceReader() = default;
SourceReader::~SourceReader() = default;

void SourceReader::SetFormulaEvaluator(FormulaEvaluator evaluator) {
  evaluator_ = std::move(evaluator);
}

void SourceReader::Open(const std::string& sourceFile, const SourceFormat& format,
                        Separators& separators, SplitSink* splitSink) {
  Close();
  std::string path = sourceFile;
  std::size_t tag = path.find(kUnicodeTag);
  bool unicode = tag != std::string::npos;
  if (unicode) path.resize(tag);
  path = base::NormalizePath(path);

  auto file = std::make_unique<FileSource>(path, sourceUnwritten_);
  std::unique_ptr<ByteSource> source;
  if (unicode) {
    source = std::make_unique<UnicodeSource>(std::move(file));
    WriteUnicodeMarker(path);
  } else {
    source = std::move(file);
  }
  input_ = std::make_unique<Input>(std::move(source));
  format_ = format;
  separators_ = &separators;
  split_ = format.x12Split ? splitSink : nullptr;
  titlePending_ = format.titled;
  wholeSegments_ =
      !format.crlf1 && (format.kind == SourceKind::X12 || format.kind == SourceKind::Edifact);
}

void SourceReader::OpenRows(const SourceFormat& format, Separators& separators, RowSource rows) {
  Close();
  rows_ = std::move(rows);
  format_ = format;
  separators_ = &separators;
}

void SourceReader::Close() {
  input_.reset();
  rows_ = nullptr;
  rowsEnded_ = false;
  split_ = nullptr;
  splitBuffer_.clear();
  titlePending_ = false;
  pending_.clear();
  idocKeySet_ = false;
  idocKey_.clear();
  formNext_ = 0;
  formStart_ = 1;
  formHeaderDone_ = false;
  wholeSegments_ = false;
}

bool SourceReader::AtEnd() {
  if (!pending_.empty()) return false;
  if (rows_) return rowsEnded_;
  return input_ == nullptr || input_->AtEnd();
}

// Asked for every record: kept inline in ReadRecord.
inline bool SourceReader::ReadRaw(std::string& record) {
  if (rows_) {
    if (rowsEnded_) return false;
    if (!rows_(record)) {
      rowsEnded_ = true;
      return false;
    }
    return true;
  }
  if (format_.crlf1) return ReadCrRecord(record);
  switch (format_.kind) {
    case SourceKind::Edifact:
      return ReadEdifact(record);
    case SourceKind::X12:
      return ReadX12(record);
    case SourceKind::Fixed:
      return ReadFixed(record);
    default:
      return ReadLineRecord(record);
  }
}

bool SourceReader::ReadRecord(std::string& record) {
  if (!pending_.empty()) {
    record = std::move(pending_.front());
    pending_.pop_front();
    ExpandRepetitions(record);
    return true;
  }
  if (!IsOpen()) return false;
  // A segment that follows the last one at once, or after one LF, is taken
  // before the reading of its format is asked for.
  bool got = false;
  if (wholeSegments_) {
    const std::string_view ahead = input_->Buffered();
    if (ahead.size() >= 2 && (ahead[0] > ' ' || (ahead[0] == '\n' && ahead[1] > ' '))) {
      got = TakeWholeSegment(record, ahead[0] == '\n' ? 1 : 0);
    }
  }
  if (!got) got = ReadRaw(record);
  FlushSplit();
  if (!got) return false;
  // Most sources have no repetition character: asked here, at no call.
  if (format_.kind == SourceKind::Edifact && !format_.crlf1 && !rows_ &&
      separators_->repetitionCharacter != ' ') {
    ExpandRepetitions(record);
  }
  return true;
}

bool SourceReader::ReadRecordInPlace(std::string& record, std::string_view& inBuffer) {
  // Asked for every segment: the usual one is found without a call, and
  // without saving the registers that the other ways need.
  if (wholeSegments_ && split_ == nullptr && pending_.empty()) {
    if (format_.kind == SourceKind::X12
            ? FindPlainSegment<true>(inBuffer)
            : separators_->repetitionCharacter == ' ' && FindPlainSegment<false>(inBuffer)) {
      return true;
    }
  }
  return ReadRecordInPlaceOtherwise(record, inBuffer);
}

bool SourceReader::ReadRecordInPlaceOtherwise(std::string& record, std::string_view& inBuffer) {
  // Reading on may move the bytes of the buffer.
  if (inBuffer.data() != nullptr) {
    record.assign(inBuffer);
    inBuffer = std::string_view();
  }
  return ReadRecord(record);
}

void SourceReader::WriteSplit() {
  split_->Write(splitBuffer_);
  splitBuffer_.clear();
}

bool SourceReader::ReadLineRecord(std::string& record) {
  if (!input_->ReadLine(record)) return false;
  if (titlePending_) {
    titlePending_ = false;
    if (!input_->ReadLine(record)) return false;
  }
  TransformLine(record);
  return true;
}

// Blanks, tabs and line ends between records are skipped, so blanks that
// open a line never become part of a record. Fixed-length records are the
// exception: there a blank is data, and only line ends are skipped.
// Most records follow the one before at once, or after one LF: a byte
// above the blank is no blank, tab or line end. Those cost no call.
inline bool SourceReader::SkipToRecordStart(bool blanksAreData) {
  const std::string_view ahead = input_->Buffered();
  if (ahead.size() >= 2) {
    if (ahead[0] > ' ') return true;
    if (ahead[0] == '\n' && ahead[1] > ' ') {
      input_->Skip(1);
      return true;
    }
  }
  return SkipBetweenRecords(blanksAreData);
}

bool SourceReader::SkipBetweenRecords(bool blanksAreData) {
  // The bytes in the buffer are looked at in place; a CR at the buffer's end
  // (a CR LF pair cut in two, perhaps) is left to the loop below.
  const std::string_view ahead = input_->Buffered();
  std::size_t skip = 0;
  while (skip < ahead.size()) {
    const char c = ahead[skip];
    if ((!blanksAreData && (c == ' ' || c == '\t')) || c == '\n') {
      ++skip;
    } else if (c == '\r' && skip + 1 < ahead.size()) {
      if (ahead[skip + 1] == '\n') {
        skip += 2;
      } else if (format_.crlf1) {
        ++skip;
      } else {
        input_->Skip(skip);
        return true;
      }
    } else if (c == '\r') {
      break;
    } else {
      input_->Skip(skip);
      return true;
    }
  }
  input_->Skip(skip);
  for (;;) {
    int c = input_->Peek();
    if (c < 0) return false;
    if (!blanksAreData && (c == ' ' || c == '\t')) {
      input_->Take();
    } else if (input_->LineEndAhead()) {
      input_->SkipLineEnd();
    } else if (c == '\r' && format_.crlf1) {
      input_->Take();  // an empty CR-terminated record
    } else {
      return true;
    }
  }
}

// Most X12 and EDIFACT segments lie whole in the buffer, from its start or
// after one LF (from: 0 or 1), and end at an (unreleased) terminator before
// any line end, released ones passed over: found in one piece, as ReadX12
// and ReadEdifact would read them byte by byte (an X12 segment without its
// terminator, an EDIFACT one with it), and taken from the buffer. Anything
// else (the interchange header, the service string advice, a terminator
// that is a line-end character, blanks or a line end first, the buffer's
// end) takes nothing here: false.
[[gnu::always_inline]] inline bool SourceReader::FindWholeSegment(std::size_t from,
                                                                  std::string_view& segment) {
  const std::string_view ahead = input_->Buffered().substr(from);
  const Separators& s = *separators_;
  const char terminator = s.segmentTerminator;
  if (terminator == '\n' || terminator == '\r' || ahead.size() <= 1 || ahead[0] == terminator) {
    return false;
  }
  std::size_t stop = 1 + FindAnyOf(ahead.substr(1), terminator, '\n', '\r');
  if (stop >= ahead.size() || ahead[stop] != terminator) return false;
  if (format_.kind == SourceKind::X12) {
    if (stop >= 3 && OpensWith(ahead, 'I', 'S', 'A')) return false;
    segment = std::string_view(ahead.data(), stop);
    if (split_ != nullptr) splitBuffer_.append(ahead.data(), stop + 1);
  } else {
    if (stop >= 3 && OpensWith(ahead, 'U', 'N', 'A')) return false;
    // A released terminator is data: the segment goes on after it.
    while (IsReleased(ahead, stop, s.releaseCharacter)) {
      stop += 1 + FindAnyOf(ahead.substr(stop + 1), terminator, '\n', '\r');
      if (stop >= ahead.size() || ahead[stop] != terminator) return false;
    }
    segment = std::string_view(ahead.data(), stop + 1);  // with its terminator
  }
  input_->Skip(from + stop + 1);
  return true;
}

// The segments ReadRecordInPlace hands out as views: most of those that
// FindWholeSegment finds, found with less. The terminator is looked for in
// whole blocks of sixteen bytes alone, and an EDIFACT segment is refused at
// any "?" (so that no release pair needs a look, here or in recognition)
// and at a terminator after a release character. Anything else takes
// nothing here: false.
template <bool x12>
[[gnu::always_inline]] inline bool SourceReader::FindPlainSegment(std::string_view& segment) {
  const std::string_view buffered = input_->Buffered();
  if (buffered.size() < 2) return false;
  const char* begin = buffered.data();
  const char* const end = begin + buffered.size();
  if (*begin <= ' ') {
    if (*begin != '\n' || begin[1] <= ' ') return false;
    ++begin;
  }
  const Separators& s = *separators_;
  const char terminator = s.segmentTerminator;
  if (terminator == '\n' || terminator == '\r' || end - begin <= 1 || *begin == terminator) {
    return false;
  }
  // From the first byte on, so that a "?" there refuses the segment too.
  const char* looked = nullptr;
  bool atTerminator = false;
  const char* const stop = FindAnyOfInBlocks(begin, end, terminator, '\n', '\r', x12 ? '\r' : '?',
                                             looked, &atTerminator);
  if (stop == nullptr || !atTerminator) return false;
  const std::string_view found(begin, static_cast<std::size_t>(stop - begin));
  if constexpr (x12) {
    if (found.size() >= 3 && OpensWith(found, 'I', 'S', 'A')) return false;
    segment = found;
  } else {
    if (found.size() >= 3 && OpensWith(found, 'U', 'N', 'A')) return false;
    // A "?" there was looked for already.
    if (s.releaseCharacter != '?' && stop[-1] == s.releaseCharacter) return false;
    segment = std::string_view(begin, found.size() + 1);  // with its terminator
  }
  input_->SkipTo(stop + 1);
  return true;
}

// The same segment put into the record, whose storage is kept from record
// to record: an append into it asks fewer questions than a general
// assignment.
[[gnu::always_inline]] inline bool SourceReader::TakeWholeSegment(std::string& record,
                                                                  std::size_t from) {
  std::string_view segment;
  if (!FindWholeSegment(from, segment)) return false;
  record.clear();
  record.append(segment.data(), segment.size());
  return true;
}

bool SourceReader::ReadEdifact(std::string& record) {
  if (!SkipToRecordStart(false)) return false;
  Separators& s = *separators_;
  if (TakeWholeSegment(record, 0)) return true;
  record.clear();
  record += input_->Take();
  if (record[0] == s.segmentTerminator) return true;
  for (;;) {
    if (record.size() == 3 && record == "UNA") {
      // Service string: 1st component separator, 5th repetition character,
      // 6th segment terminator. A line end before the 6th makes CR the
      // terminator.
      for (int i = 1; i <= 6; ++i) {
        if (input_->AtEnd()) break;
        if (input_->LineEndAhead()) {
          s.segmentTerminator = '\r';
          break;
        }
        char c = input_->Take();
        record += c;
        if (i == 1) s.componentSeparator = c;
        if (i == 5) s.repetitionCharacter = c;
        if (i == 6) s.segmentTerminator = c;
      }
      return true;
    }
    if (input_->AtEnd()) return true;
    if (record.size() > 3) {
      // Past the place of "UNA": the bytes up to the next terminator, LF or
      // CR are data and are taken together.
      const std::string_view ahead = input_->Buffered();
      const std::size_t plain = FindAnyOf(ahead, s.segmentTerminator, '\n', '\r');
      record.append(ahead.data(), plain);
      input_->Skip(plain);
      if (plain == ahead.size()) continue;
    }
    if (input_->LineEndAhead()) return true;
    char c = input_->Take();
    record += c;
    if (c == s.segmentTerminator && !IsReleased(record, record.size() - 1, s.releaseCharacter))
      return true;
  }
}

bool SourceReader::ReadX12(std::string& record) {
  if (!SkipToRecordStart(false)) return false;
  Separators& s = *separators_;
  if (TakeWholeSegment(record, 0)) return true;
  record.clear();
  char c = input_->Take();
  Copy(c);
  if (c == s.segmentTerminator) return true;
  record += c;
  for (;;) {
    if (record.size() == 3 && record == "ISA") break;
    if (input_->AtEnd()) return true;
    if (record.size() > 3) {
      // Past the place of "ISA": the bytes up to the next terminator, LF or
      // CR are data and are taken together.
      const std::string_view ahead = input_->Buffered();
      const std::size_t plain = FindAnyOf(ahead, s.segmentTerminator, '\n', '\r');
      record.append(ahead.data(), plain);
      if (split_ != nullptr) splitBuffer_.append(ahead.data(), plain);
      input_->Skip(plain);
      if (plain == ahead.size()) continue;
    }
    if (input_->LineEndAhead()) {
      // A line end that stands for a CR terminator still ends the segment
      // in the split copy.
      if (s.segmentTerminator == '\r') Copy('\r');
      return true;
    }
    c = input_->Take();
    Copy(c);
    if (c == s.segmentTerminator) return true;
    record += c;
  }
  // The interchange header has a fixed length and may be broken over lines:
  // the 4th character is the element separator, the 105th the component
  // separator and the 106th the segment terminator, kept in the record.
  for (;;) {
    if (input_->AtEnd()) return true;
    if (input_->LineEndAhead()) {
      if (record.size() == 105) {
        s.segmentTerminator = '\r';
        Copy('\r');
        return true;
      }
      input_->SkipLineEnd();
      continue;
    }
    c = input_->Take();
    Copy(c);
    record += c;
    if (record.size() == 4) s.x12ElementSeparator = c;
    if (record.size() == 105) s.componentSeparator = c;
    if (record.size() == 106) {
      s.segmentTerminator = c;
      return true;
    }
  }
}

bool SourceReader::ReadFixed(std::string& record) {
  if (!SkipToRecordStart(true)) return false;
  record.clear();
  while (record.size() < format_.fixedLength && !input_->AtEnd() && !input_->LineEndAhead()) {
    record += input_->Take();
  }
  return true;
}

bool SourceReader::ReadCrRecord(std::string& record) {
  for (;;) {
    if (!SkipToRecordStart(false)) return false;
    record.clear();
    while (!input_->AtEnd()) {
      char c = input_->Take();
      Copy(c);
      if (c == '\r') break;
      record += c;
    }
    if (!titlePending_) break;
    titlePending_ = false;  // the title record
  }
  if (format_.kind == SourceKind::X12) TakeX12HeaderFromRecord(record);
  TransformLine(record);
  return true;
}

// With CR-terminated X12 records the header is one record already; its
// separators are taken from it all the same.
void SourceReader::TakeX12HeaderFromRecord(const std::string& record) {
  if (!StartsWith(record, "ISA") || record.size() < 4) return;
  Separators& s = *separators_;
  s.x12ElementSeparator = record[3];
  if (record.size() >= 105) {
    s.componentSeparator = record[104];
    s.segmentTerminator = '\r';
  }
}

void SourceReader::TransformLine(std::string& record) {
  switch (format_.kind) {
    case SourceKind::TabNsi:
      record.insert(0, "TAB\t");
      break;
    case SourceKind::Idoc:
      if (!idocKeySet_) {
        idocKey_ = record.substr(0, 10);
        idocKeySet_ = true;
      }
      if (!idocKey_.empty() && StartsWith(record, idocKey_)) record.insert(0, "CONTROL_RECORD");
      break;
    case SourceKind::Form:
      ApplyForm(record);
      break;
    default:
      break;
  }
}

int SourceReader::FormLineFromFormula(const std::string& line) {
  std::size_t start = format_.formSliceStart > 0 ? format_.formSliceStart - 1 : 0;
  std::string self =
      start < line.size() ? line.substr(start, format_.formSliceLength) : std::string();
  std::string result;
  if (evaluator_) {
    result = evaluator_(self, format_.formFormula);
  } else {
    result = format_.formFormula;
    std::string t(TrimSpacesAndTabs(result));
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) {
      throw std::runtime_error("No formula evaluator for the FORM marker formula \"" +
                               format_.formFormula + "\"");
    }
  }
  return FormLineNumber(result);
}

// Forms: the marker (or the formula) fixes where a form starts and from
// which column its lines are taken; each line of the form then becomes
// "L" + its 3-digit number + "~" + the text.
void SourceReader::ApplyForm(std::string& record) {
  const SourceFormat& f = format_;
  int number = 0;
  if (f.headerForm && f.formLineCount == 2 && formHeaderDone_) {
    number = 2;  // a header line, then body lines only
  } else {
    if (formNext_ == 0 || f.formMarker.empty()) {
      if (f.formMarker.empty()) {
        formStart_ = 1;
        number = formNext_ == 0 ? 1 : formNext_;
      } else if (f.formFormulaMarker) {
        number = FormLineFromFormula(record);
        if (number < 1) return;  // not in a form yet: the line as it is
        formStart_ = 1;
      } else {
        std::size_t at = record.find(f.formMarker);
        if (at == std::string::npos) return;  // before the form: as it is
        formStart_ = at + 1;
        number = 1;
      }
    } else {
      number = formNext_;
    }
    formNext_ = number + 1;
    if (f.formLineCount > 0 && formNext_ > f.formLineCount) formNext_ = 0;
    formHeaderDone_ = true;
  }
  char head[16];
  std::snprintf(head, sizeof head, "L%03d~", number);
  std::size_t from = std::min(formStart_ - 1, record.size());
  std::size_t length = f.formLength > 0 ? f.formLength : std::string::npos;
  record = head + record.substr(from, length);
}

// One split per record read: the record keeps the first repetition of the
// first element holding any, and the rest of that element waits as the next
// record, where the same happens again. Splitting every element of every
// record would multiply the records (two repetitions in each of sixteen
// elements would give 65,536 of them).
void SourceReader::ExpandRepetitions(std::string& record) {
  if (separators_->repetitionCharacter == ' ') return;  // no repetitions: nothing to split
  std::string rest;
  if (SplitRepetition(record, rest)) pending_.push_front(std::move(rest));
}

// An element holding repetitions keeps its first one in the record; the
// same segment with the remaining ones becomes the next record.
bool SourceReader::SplitRepetition(std::string& record, std::string& rest) const {
  const Separators& s = *separators_;
  char rep = s.repetitionCharacter;
  char release = s.releaseCharacter;
  if (rep == ' ' || rep == '+' || rep == s.segmentTerminator || rep == s.componentSeparator ||
      rep == release) {
    return false;
  }
  if (StartsWith(record, "UNA")) return false;
  auto released = [&](std::size_t i) { return IsReleased(record, i, release); };
  std::size_t at = std::string::npos;
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (record[i] == rep && !released(i)) {
      at = i;
      break;
    }
  }
  if (at == std::string::npos) return false;
  std::size_t begin = std::string::npos;
  for (std::size_t i = at; i-- > 0;) {
    if (record[i] == '+' && !released(i)) {
      begin = i + 1;
      break;
    }
  }
  if (begin == std::string::npos) return false;  // not inside an element
  std::size_t end = record.size();
  for (std::size_t i = at + 1; i < record.size(); ++i) {
    if (record[i] == '+' && !released(i)) {
      end = i;
      break;
    }
  }
  if (end == record.size() && record.back() == s.segmentTerminator &&
      !released(record.size() - 1)) {
    end = record.size() - 1;
  }
  rest = record.substr(0, begin);
  rest.append(record, at + 1, end - at - 1);
  rest.append(record, end, std::string::npos);
  record.erase(at, end - at);
  return true;
}

}  // namespace norq
