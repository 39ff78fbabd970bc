/*
 * Reads a file through one large buffer in which pos_ and end_ mark the unread bytes. Fill refills
 * the buffer only when the two meet, so ReadLine, Get, Peek and AtEnd all advance the same
 * position and may be mixed. eof_ records a zero-length read, so later calls report the end
 * without reading again. SplitLines cuts text in memory the way ReadLine cuts a file;
 * SettingsLineSpans also ends a line at a lone CR and skips a leading byte-order mark.
 */
#include "platform/text/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/base/errors.h"

namespace text {

namespace {

// Large reads keep multi-megabyte sources cheap; lines are cut out of the
// buffer with memchr instead of byte by byte.
constexpr std::size_t kBufferSize = 256 * 1024;

std::string Reason(int err) { return std::generic_category().message(err); }

}  // namespace

LineReader::LineReader(const std::string& path) { Open(path); }

LineReader::~LineReader() { Close(); }

// The source is left closed and empty, so its destructor closes nothing.
LineReader::LineReader(LineReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      buffer_(std::move(other.buffer_)),
      pos_(std::exchange(other.pos_, 0)),
      end_(std::exchange(other.end_, 0)),
      eof_(std::exchange(other.eof_, false)) {}

LineReader& LineReader::operator=(LineReader&& other) noexcept {
  if (this != &other) {
    // Self-move is excluded, because Close would otherwise shut the descriptor that is about to be
    // taken over.
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    buffer_ = std::move(other.buffer_);
    pos_ = std::exchange(other.pos_, 0);
    end_ = std::exchange(other.end_, 0);
    eof_ = std::exchange(other.eof_, false);
  }
  return *this;
}

void LineReader::Open(const std::string& path) {
  Close();
  path_ = path;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    throw base::FileError("Cannot open file " + path + ": " + Reason(err), path);
  }
  struct stat st {};
  // Opening a directory read-only succeeds and only the later read fails, so it is refused here
  // with EISDIR. If fstat itself fails, the file is accepted.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw base::FileError("Cannot open file " + path + ": " + Reason(EISDIR), path);
  }
  fd_ = fd;
  // Filled by read() before use: no need to zero it for every file opened.
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  pos_ = end_ = 0;
  eof_ = false;
}

void LineReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pos_ = end_ = 0;
  eof_ = false;
}

bool LineReader::Fill() {
  // Unread bytes remain, so no read is needed.
  if (pos_ < end_) return true;
  if (fd_ < 0 || eof_) return false;
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.get(), kBufferSize);
    if (n > 0) {
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      eof_ = true;
      pos_ = end_ = 0;
      return false;
    }
    // An interrupted read is retried; any other error throws and leaves the position as it was.
    if (errno != EINTR) {
      int err = errno;
      throw base::FileError("Cannot read file " + path_ + ": " + Reason(err), path_);
    }
  }
}

bool LineReader::ReadLine(std::string& line) {
  line.clear();
  if (!Fill()) return false;
  for (;;) {
    const char* start = buffer_.get() + pos_;
    std::size_t available = end_ - pos_;
    const void* nl = std::memchr(start, '\n', available);
    if (nl != nullptr) {
      // For "ab\ncd", len is 2 and pos_ moves to 3, the byte after the LF.
      std::size_t len = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
      line.append(start, len);
      pos_ += len + 1;
      // The CR may have ended the previous buffer, so strip it from the line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    // No LF in the buffer: the bytes are kept and the buffer is refilled, so a line longer than
    // the buffer spans several reads.
    line.append(start, available);
    pos_ = end_;
    // A last line without LF keeps any trailing CR. ReadLine returns false only when nothing was
    // left before the call.
    if (!Fill()) return true;  // last line without a line end
  }
}

int LineReader::Get() {
  if (!Fill()) return EOF;
  // The cast to unsigned char keeps byte 0xFF from reading as EOF.
  return static_cast<unsigned char>(buffer_[pos_++]);
}

int LineReader::Peek() {
  if (!Fill()) return EOF;
  return static_cast<unsigned char>(buffer_[pos_]);
}

bool LineReader::AtEnd() { return !Fill(); }

std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(bytes.substr(start));
      break;
    }
    std::size_t length = end - start;
    // As in ReadLine, a CR is stripped only before LF, and a trailing LF yields no empty last
    // line.
    if (length > 0 && bytes[end - 1] == '\r') --length;
    lines.emplace_back(bytes.substr(start, length));
    start = end + 1;
  }
  return lines;
}

std::vector<LineSpan> SettingsLineSpans(std::string_view bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::vector<LineSpan> spans;
  std::size_t start = bytes.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      spans.push_back({start, bytes.size(), bytes.size()});
      break;
    }
    // CR LF counts as one line end, and a lone CR or LF as one byte. "a\rb\r\nc" gives the spans
    // (0,1,2), (2,3,5) and (5,6,6).
    const bool crLf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
    const std::size_t next = end + (crLf ? 2 : 1);
    spans.push_back({start, end, next});
    start = next;
  }
  return spans;
}

std::vector<std::string> SplitSettingsLines(std::string_view bytes) {
  std::vector<std::string> lines;
  for (const LineSpan& span : SettingsLineSpans(bytes)) {
    lines.emplace_back(bytes.substr(span.start, span.end - span.start));
  }
  return lines;
}

}  // namespace text
