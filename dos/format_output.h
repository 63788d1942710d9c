// The parts of the formatter that its integer and floating-point halves share: the text as it is
// made, and one conversion's flags, width and precision.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wendril/dos/format.h"

namespace wendril::dos::formatting {

// Gathers characters into small pieces for the sink, and counts them all.
class Output {
 public:
  Output(TextSink sink, void* context) : sink_(sink), context_(context) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { flush(); }

  void put(char c) {
    if (used_ == sizeof buffer_) flush();
    buffer_[used_++] = c;
    ++count_;
  }
  void put(const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) put(text[i]);
  }
  void repeat(char c, long long times) {
    for (long long i = 0; i < times; ++i) put(c);
  }
  void flush() {
    if (used_ > 0) sink_(context_, buffer_, used_);
    used_ = 0;
  }
  [[nodiscard]] long long count() const { return count_; }

 private:
  TextSink sink_;
  void* context_;
  char buffer_[64];
  std::size_t used_ = 0;
  long long count_ = 0;
};

struct Spec {
  bool left = false;       // -
  bool plus = false;       // +
  bool space = false;      // space
  bool alternate = false;  // #
  bool zero = false;       // 0
  int width = 0;
  int precision = -1;  // -1: none
  char conversion = 0;
  [[nodiscard]] bool upper() const { return conversion >= 'A' && conversion <= 'Z'; }
};

// A field of `prefix` (sign, 0x), `leading_zeros` zeros, `body`, `zeros` zeros and `suffix`,
// padded to the width: with spaces before it (after it when left-justified), or with zeros after
// the prefix when `zero_pad`.
struct Field {
  const char* prefix = "";
  const char* body = "";
  std::size_t body_length = 0;
  long long zeros = 0;
  const char* suffix = "";
  long long leading_zeros = 0;
};
void put_field(Output& out, const Spec& spec, const Field& field, bool zero_pad);

// A floating-point value as a whole number times a power of two.
struct FloatParts {
  enum class Kind { zero, finite, infinite, not_a_number };
  Kind kind = Kind::zero;
  bool negative = false;
  bool long_double = false;
  std::uint64_t mantissa = 0;
  int exponent = 0;  // value = mantissa x 2^exponent
};
FloatParts split(double value);
FloatParts split(long double value);

// One of e E f F g G a A; false when there is not the memory for its digits.
bool put_float(Output& out, const Spec& spec, const FloatParts& value);

}  // namespace wendril::dos::formatting
