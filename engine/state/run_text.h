// Comparing, copying and filling the short texts of a run (cells, names,
// field ids, values) in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace norq {

namespace run_text {

// Whether two texts hold the same bytes. Cells, names and field ids are
// short and compared very often: short texts are compared in place, in a
// few word loads, without a library call.
[[gnu::always_inline]] inline bool Same(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n >= 8) {
    if (n > 16) return std::memcmp(p, q, n) == 0;
    uint64_t p1, q1, p2, q2;
    std::memcpy(&p1, p, 8);
    std::memcpy(&q1, q, 8);
    std::memcpy(&p2, p + n - 8, 8);
    std::memcpy(&q2, q + n - 8, 8);
    return ((p1 ^ q1) | (p2 ^ q2)) == 0;
  }
  if (n >= 4) {
    uint32_t p1, q1, p2, q2;
    std::memcpy(&p1, p, 4);
    std::memcpy(&q1, q, 4);
    std::memcpy(&p2, p + n - 4, 4);
    std::memcpy(&q2, q + n - 4, 4);
    return ((p1 ^ q1) | (p2 ^ q2)) == 0;
  }
  // One to three bytes: the first, the middle and the last are all of them.
  if (n == 0) return true;
  return p[0] == q[0] && p[n / 2] == q[n / 2] && p[n - 1] == q[n - 1];
}

// Whether a text is the given short word ("ST", "DC"...), compared in place.
template <size_t N>
[[gnu::always_inline]] inline bool Is(std::string_view text, const char (&word)[N]) {
  return Same(text, std::string_view(word, N - 1));
}

// A word with its ASCII lower-case letters made upper case, every byte
// at once: a byte is a letter when its low seven bits reach 'a' and stay
// below '{' and its high bit is clear; the sums never carry into the byte
// beside.
template <typename Word>
[[gnu::always_inline]] inline Word UpperWord(Word word) {
  constexpr Word kOnes = static_cast<Word>(~Word{0} / 0xFF);
  constexpr Word kLow7 = kOnes * 0x7F;
  constexpr Word kHigh = kOnes * 0x80;
  const Word low = word & kLow7;
  const Word fromA = low + kOnes * (0x80 - 'a');
  const Word pastZ = low + kOnes * (0x80 - 'z' - 1);
  const Word letters = fromA & ~pastZ & ~word & kHigh;
  return word ^ (letters >> 2);
}

[[gnu::always_inline]] inline char UpperByte(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Copies n bytes, n between sizeof(Word) and twice that, as two words that
// may overlap: the first and the last sizeof(Word) bytes (in upper case
// with kUpper: a byte changed twice is as changed once).
template <typename Word, bool kUpper = false>
[[gnu::always_inline]] inline void CopyEnds(char* to, const char* from, size_t n) {
  Word first, last;
  std::memcpy(&first, from, sizeof(Word));
  std::memcpy(&last, from + n - sizeof(Word), sizeof(Word));
  if constexpr (kUpper) {
    first = UpperWord(first);
    last = UpperWord(last);
  }
  std::memcpy(to, &first, sizeof(Word));
  std::memcpy(to + n - sizeof(Word), &last, sizeof(Word));
}

// Copies n bytes between places that do not overlap. Values are mostly
// short: up to 16 bytes go in a few word loads and stores, without a
// library call.
[[gnu::always_inline]] inline void Copy(char* to, const char* from, size_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(to, from, n);
      return;
    }
    CopyEnds<uint64_t>(to, from, n);
    return;
  }
  if (n >= 4) {
    CopyEnds<uint32_t>(to, from, n);
    return;
  }
  // One to three bytes: the first, the middle and the last are all of them.
  if (n == 0) return;
  to[0] = from[0];
  to[n / 2] = from[n / 2];
  to[n - 1] = from[n - 1];
}

// Copies n bytes as Copy does, ASCII letters in upper case: more than 16
// byte by byte.
[[gnu::always_inline]] inline void CopyUpper(char* to, const char* from, size_t n) {
  if (n > 16) {
    for (size_t i = 0; i < n; ++i) to[i] = UpperByte(from[i]);
  } else if (n >= 8) {
    CopyEnds<uint64_t, true>(to, from, n);
  } else if (n >= 4) {
    CopyEnds<uint32_t, true>(to, from, n);
  } else if (n != 0) {
    to[0] = UpperByte(from[0]);
    to[n / 2] = UpperByte(from[n / 2]);
    to[n - 1] = UpperByte(from[n - 1]);
  }
}

// Sets n bytes, n between sizeof(Word) and twice that, as two words that
// may overlap.
template <typename Word>
[[gnu::always_inline]] inline void SetEnds(char* to, char byte, size_t n) {
  const Word word = static_cast<Word>(~Word{0} / 0xFF) * static_cast<unsigned char>(byte);
  std::memcpy(to, &word, sizeof(Word));
  std::memcpy(to + n - sizeof(Word), &word, sizeof(Word));
}

// Sets n bytes to one byte, in place the same way.
[[gnu::always_inline]] inline void Set(char* to, char byte, size_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memset(to, byte, n);
      return;
    }
    SetEnds<uint64_t>(to, byte, n);
    return;
  }
  if (n >= 4) {
    SetEnds<uint32_t>(to, byte, n);
    return;
  }
  if (n == 0) return;
  to[0] = byte;
  to[n / 2] = byte;
  to[n - 1] = byte;
}

}  // namespace run_text

}  // namespace norq
