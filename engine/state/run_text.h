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
  if (text.size() != N - 1) return false;
  for (size_t i = 0; i + 1 < N; ++i) {
    if (text[i] != word[i]) return false;
  }
  return true;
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
    uint64_t first, last;
    std::memcpy(&first, from, 8);
    std::memcpy(&last, from + n - 8, 8);
    std::memcpy(to, &first, 8);
    std::memcpy(to + n - 8, &last, 8);
    return;
  }
  if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, from, 4);
    std::memcpy(&last, from + n - 4, 4);
    std::memcpy(to, &first, 4);
    std::memcpy(to + n - 4, &last, 4);
    return;
  }
  // One to three bytes: the first, the middle and the last are all of them.
  if (n == 0) return;
  to[0] = from[0];
  to[n / 2] = from[n / 2];
  to[n - 1] = from[n - 1];
}

// Sets n bytes to one byte, in place the same way.
[[gnu::always_inline]] inline void Set(char* to, char byte, size_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memset(to, byte, n);
      return;
    }
    const uint64_t word = UINT64_C(0x0101010101010101) * static_cast<unsigned char>(byte);
    std::memcpy(to, &word, 8);
    std::memcpy(to + n - 8, &word, 8);
    return;
  }
  if (n >= 4) {
    const uint32_t word = UINT32_C(0x01010101) * static_cast<unsigned char>(byte);
    std::memcpy(to, &word, 4);
    std::memcpy(to + n - 4, &word, 4);
    return;
  }
  if (n == 0) return;
  to[0] = byte;
  to[n / 2] = byte;
  to[n - 1] = byte;
}

}  // namespace run_text

}  // namespace norq
