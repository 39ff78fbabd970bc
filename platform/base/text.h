// Small text helpers every layer uses: prefix and suffix tests, ASCII case
// folding, trimming and the hash of ids and names. A text here is bytes:
// the letters are A to Z and a to z, nothing consults the process locale,
// and every other byte (those above 127 too, whatever character set a
// partner writes in) is compared as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

constexpr bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix);
}

constexpr bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.ends_with(suffix);
}

constexpr char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string ToLowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

inline std::string ToUpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

// Equal when the texts differ at most in the case of ASCII letters.
constexpr bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The blanks of stored texts: the space and every control byte below it.
constexpr bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// text without the blanks and control bytes at either end.
constexpr std::string_view TrimBlanksAndControls(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return text;
}

// text without the spaces and tabs at either end.
constexpr std::string_view TrimSpacesAndTabs(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A value quoted in a message: a counter or a name read from a file may be
// a megabyte of junk, and a message should still fit a line of a log or a
// box, so anything past 200 bytes is cut and "..." says so.
inline constexpr std::size_t kQuotedValueLimit = 200;
inline std::string CutForMessage(std::string_view value) {
  if (value.size() <= kQuotedValueLimit) return std::string(value);
  return std::string(value.substr(0, kQuotedValueLimit)) + "...";
}

// 64-bit FNV-1a over the bytes; pass the hash of the bytes before to go on
// over a text that comes in pieces.
constexpr uint64_t kFnv1aStart = 14695981039346656037ull;
constexpr uint64_t Fnv1a(std::string_view bytes, uint64_t hash = kFnv1aStart) {
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// Hashes segment ids, field ids and names in unordered containers. They are
// a few characters long: a byte-wise hash costs less than the library's
// general one. Transparent, so a std::string_view finds a std::string key.
struct IdHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return static_cast<std::size_t>(Fnv1a(text));
  }
};

}  // namespace base
