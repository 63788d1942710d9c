// A short escape sequence built on the stack: the presenter prices every choice (a cursor move,
// an attribute change) by building it, so building must cost no allocation.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace wendril::terminal {

// The digits EscapeBuffer::add_number writes for `value`.
constexpr int digit_count(int value) {
  int digits = 1;
  for (auto v = static_cast<unsigned>(value < 0 ? 0 : value); v >= 10U; v /= 10U) ++digits;
  return digits;
}

// The size of CSI n <final> as EscapeBuffer::add_count writes it.
constexpr int csi_count_size(int count) { return 3 + (count == 1 ? 0 : digit_count(count)); }

class EscapeBuffer {
 public:
  // Longer than any one sequence the presenter builds (the longest is a reset plus two 24-bit
  // colours plus four attributes, under 50 bytes); adds past the end are dropped.
  static constexpr std::size_t kCapacity = 64;

  void add(char c) {
    if (size_ < kCapacity) bytes_[size_++] = c;
  }
  void add(std::string_view text) {
    for (const char c : text) add(c);
  }
  void add_number(int value) {
    auto v = static_cast<unsigned>(value < 0 ? 0 : value);
    // Rows, columns and counts are mostly one or two digits.
    if (v < 10U) {
      add(static_cast<char>('0' + v));
      return;
    }
    if (v < 100U) {
      add(static_cast<char>('0' + v / 10U));
      add(static_cast<char>('0' + v % 10U));
      return;
    }
    std::array<char, 12> digits{};
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10U);
      v /= 10U;
    } while (v != 0U);
    while (n > 0) add(digits[--n]);
  }
  // CSI n <final>, leaving out a count of 1, which every terminal takes as the default.
  void add_count(int count, char final_byte) {
    add("\x1b[");
    if (count != 1) add_number(count);
    add(final_byte);
  }

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  // Left uninitialised: only the first size_ bytes are ever read, and a buffer is built for
  // every choice priced.
  std::array<char, kCapacity> bytes_;
  std::size_t size_ = 0;
};

}  // namespace wendril::terminal
