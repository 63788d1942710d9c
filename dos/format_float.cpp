// Floating-point conversions, exact: the value's whole part and fraction as big binary numbers,
// their decimal digits made one at a time, and the rounding decided by what is left of the
// fraction (more than a half, a half, less), ties to even, as the GNU C library rounds.
#include <cstring>
#include <new>

#include "format_output.h"

namespace wendril::dos::formatting {
namespace {

// Memory for digits and big numbers: small amounts on the stack, more from the heap. Zeroed.
template <typename T, std::size_t Inline>
class Scratch {
 public:
  explicit Scratch(std::size_t n) : data_(n <= Inline ? inline_ : new (std::nothrow) T[n]) {
    if (data_ != nullptr) std::memset(data_, 0, n * sizeof(T));
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    if (data_ != inline_) delete[] data_;
  }
  [[nodiscard]] T* data() const { return data_; }

 private:
  T inline_[Inline];
  T* data_;
};

using Limb = std::uint32_t;

// ORs `bits` (under 2^32) into the number at bit `at`.
void or_at(Limb* limbs, std::uint64_t bits, std::size_t at) {
  const std::uint64_t shifted = bits << (at % 32);
  limbs[at / 32] |= static_cast<Limb>(shifted & 0xFFFFFFFFU);
  limbs[at / 32 + 1] |= static_cast<Limb>(shifted >> 32);
}

void or_mantissa_at(Limb* limbs, std::uint64_t mantissa, std::size_t at) {
  or_at(limbs, mantissa & 0xFFFFFFFFU, at);
  or_at(limbs, mantissa >> 32, at + 32);
}

// The decimal digits of a number of at most 2^(32 x count), by division by 10,000 a half-limb at
// a time (no 64-bit division, which real mode has only as a slow helper).
std::size_t decimal_digits(Limb* limbs, std::size_t count, char* out, std::size_t room) {
  std::size_t at = room;
  while (count > 0 && limbs[count - 1] == 0) --count;
  while (count > 0) {
    Limb remainder = 0;
    for (std::size_t i = count; i-- > 0;) {
      const Limb high = remainder << 16 | limbs[i] >> 16;
      remainder = high % 10000U;
      const Limb low = remainder << 16 | (limbs[i] & 0xFFFFU);
      remainder = low % 10000U;
      limbs[i] = (high / 10000U) << 16 | low / 10000U;
    }
    while (count > 0 && limbs[count - 1] == 0) --count;
    for (int i = 0; i < 4; ++i) {
      out[--at] = static_cast<char>('0' + remainder % 10U);
      remainder /= 10U;
    }
  }
  while (at < room && out[at] == '0') ++at;
  if (at == room) out[--at] = '0';
  const std::size_t n = room - at;
  std::memmove(out, out + at, n);
  return n;
}

// The fraction: a number over 2^(32 x count), its digits taken off the top by multiplying by 10.
class Fraction {
 public:
  Fraction(Limb* limbs, std::size_t count) : limbs_(limbs), count_(count) {}
  [[nodiscard]] bool zero() const {
    for (std::size_t i = low_; i < count_; ++i) {
      if (limbs_[i] != 0) return false;
    }
    return true;
  }
  char next_digit() {
    while (low_ < count_ && limbs_[low_] == 0) ++low_;
    std::uint64_t carry = 0;
    for (std::size_t i = low_; i < count_; ++i) {
      const std::uint64_t t = static_cast<std::uint64_t>(limbs_[i]) * 10U + carry;
      limbs_[i] = static_cast<Limb>(t & 0xFFFFFFFFU);
      carry = t >> 32;
    }
    return static_cast<char>('0' + carry);
  }
  // Against one half: above (1), exactly (0) or below (-1).
  [[nodiscard]] int against_half() const {
    if (count_ == 0) return -1;
    const Limb top = limbs_[count_ - 1];
    if (top != 0x80000000U) return top > 0x80000000U ? 1 : -1;
    for (std::size_t i = low_; i + 1 < count_; ++i) {
      if (limbs_[i] != 0) return 1;
    }
    return 0;
  }

 private:
  Limb* limbs_;
  std::size_t count_;
  std::size_t low_ = 0;
};

// Adds one in the last place of the digits; true when it carried out of the first.
bool increment(char* digits, std::size_t n) {
  for (std::size_t i = n; i-- > 0;) {
    if (digits[i] == '.') continue;
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

bool rounds_up(int against_half, char last_digit) {
  return against_half > 0 || (against_half == 0 && (last_digit - '0') % 2 == 1);
}

// The value's digits: the whole part first ("0" when it has none), then the fraction's on demand.
class Digits {
 public:
  explicit Digits(const FloatParts& v)
      : whole_limbs_(v.exponent >= 0 ? (64 + static_cast<std::size_t>(v.exponent)) / 32 + 2 : 4),
        fraction_count_(v.exponent < 0 ? (static_cast<std::size_t>(-v.exponent) + 31) / 32 : 0),
        whole_(whole_limbs_),
        fraction_limbs_(fraction_count_ + 2),
        fraction_(fraction_limbs_.data(), fraction_count_) {
    if (whole_.data() == nullptr || fraction_limbs_.data() == nullptr) return;
    if (v.exponent >= 0) {
      or_mantissa_at(whole_.data(), v.mantissa, static_cast<std::size_t>(v.exponent));
    } else {
      const auto bits = static_cast<std::size_t>(-v.exponent);
      if (bits < 64) {
        or_mantissa_at(whole_.data(), v.mantissa >> bits, 0);
        const std::uint64_t fraction_bits = v.mantissa & ((std::uint64_t{1} << bits) - 1);
        or_mantissa_at(fraction_limbs_.data(), fraction_bits, 32 * fraction_count_ - bits);
      } else {
        or_mantissa_at(fraction_limbs_.data(), v.mantissa, 32 * fraction_count_ - bits);
      }
    }
    ok_ = true;
  }
  [[nodiscard]] bool ok() const { return ok_; }
  // The most digits the whole part can have.
  [[nodiscard]] std::size_t whole_room() const { return whole_limbs_ * 10 + 8; }
  std::size_t whole(char* out) {
    return decimal_digits(whole_.data(), whole_limbs_, out, whole_room());
  }
  Fraction& fraction() { return fraction_; }
  // The most digits the fraction can have: it ends after as many as it has bits.
  [[nodiscard]] std::size_t fraction_room() const { return 32 * fraction_count_ + 1; }

 private:
  std::size_t whole_limbs_;
  std::size_t fraction_count_;
  Scratch<Limb, 40> whole_;
  Scratch<Limb, 40> fraction_limbs_;
  Fraction fraction_;
  bool ok_ = false;
};

const char* sign_of(const Spec& spec, const FloatParts& v) {
  return v.negative ? "-" : spec.plus ? "+" : spec.space ? " " : "";
}

// The exponent's suffix: the letter, the sign and at least `least` digits.
void exponent_suffix(char* out, char letter, int exponent, int least) {
  *out++ = letter;
  *out++ = exponent < 0 ? '-' : '+';
  unsigned magnitude =
      exponent < 0 ? 0U - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
  char digits[8];
  int n = 0;
  while (magnitude != 0 || n < least) {
    digits[n++] = static_cast<char>('0' + magnitude % 10U);
    magnitude /= 10U;
  }
  while (n > 0) *out++ = digits[--n];
  *out = '\0';
}

// What a conversion made: `text` (digits with the point), and how many zeros follow it.
struct Made {
  char* text = nullptr;
  std::size_t length = 0;
  long long zeros = 0;
  int exponent = 0;  // e style: the power of ten of the first digit
};

using TextBuffer = Scratch<char, 160>;

std::size_t at_most(int wanted, std::size_t most) {
  const auto n = static_cast<std::size_t>(wanted);
  return n < most ? n : most;
}

std::size_t fixed_room(const Digits& digits, int precision) {
  return digits.whole_room() + 2 + at_most(precision, digits.fraction_room());
}

// f style, `precision` digits after the point (the point itself when `point`). `text` holds
// [carry][whole digits][.][fraction digits].
void fixed(Digits& digits, int precision, bool point, char* text, Made& made) {
  const auto wanted = static_cast<std::size_t>(precision);
  const std::size_t whole = digits.whole(text + 1);
  std::size_t n = 1 + whole;
  if (precision > 0 || point) text[n++] = '.';
  std::size_t made_digits = 0;
  Fraction& fraction = digits.fraction();
  while (made_digits < wanted && !fraction.zero()) {
    text[n++] = fraction.next_digit();
    ++made_digits;
  }
  made.text = text + 1;
  made.length = n - 1;
  if (made_digits == wanted && !fraction.zero()) {
    const char last = text[made_digits > 0 ? n - 1 : whole];
    if (rounds_up(fraction.against_half(), last) && increment(text + 1, n - 1)) {
      text[0] = '1';
      made.text = text;
      made.length = n;
    }
  }
  made.zeros = static_cast<long long>(wanted - made_digits);
}

// The most significant digits a value can have: its whole part's and its fraction's.
std::size_t significant_room(const Digits& digits, int significant) {
  return at_most(significant, digits.whole_room() + digits.fraction_room());
}

std::size_t scientific_room(const Digits& digits, int significant) {
  return significant_room(digits, significant) + 2 + digits.whole_room();
}

// e style: `significant` digits, the first before the point.
void scientific(Digits& digits, int significant, bool point, char* text, Made& made) {
  const auto wanted = static_cast<std::size_t>(significant);
  char* whole_text = text + significant_room(digits, significant) + 2;
  const std::size_t whole = digits.whole(whole_text);
  // The digits go in at text + 1; the first moves to text[0] and the point takes its place.
  char* d = text + 1;
  std::size_t n = 0;
  Fraction& fraction = digits.fraction();
  constexpr int kUndecided = -2;
  int verdict = kUndecided;  // what is left after the digits, against a half
  if (whole != 1 || whole_text[0] != '0') {
    made.exponent = static_cast<int>(whole) - 1;
    for (; n < wanted && n < whole; ++n) d[n] = whole_text[n];
    if (whole > wanted) {
      bool more = !fraction.zero();
      for (std::size_t i = wanted + 1; i < whole && !more; ++i) more = whole_text[i] != '0';
      const char next = whole_text[wanted];
      verdict = next > '5' || (next == '5' && more) ? 1 : next == '5' ? 0 : -1;
    }
  } else if (fraction.zero()) {
    d[n++] = '0';
  } else {
    char first = fraction.next_digit();
    int exponent = -1;
    for (; first == '0'; --exponent) first = fraction.next_digit();
    made.exponent = exponent;
    d[n++] = first;
  }
  while (n < wanted && verdict == kUndecided && !fraction.zero()) d[n++] = fraction.next_digit();
  if (n == wanted && verdict == kUndecided && !fraction.zero()) verdict = fraction.against_half();
  if (verdict >= 0 && rounds_up(verdict, d[n - 1]) && increment(d, n)) {
    d[0] = '1';
    ++made.exponent;
  }
  text[0] = d[0];
  made.text = text;
  made.length = 1;
  if (significant > 1 || point) {
    text[1] = '.';
    made.length = n + 1;
  }
  made.zeros = static_cast<long long>(wanted - n);
}

// Without #, g style drops the zeros at the end of the fraction, and the point with them.
void drop_trailing_zeros(Made& made) {
  made.zeros = 0;
  if (std::memchr(made.text, '.', made.length) == nullptr) return;
  while (made.text[made.length - 1] == '0') --made.length;
  if (made.text[made.length - 1] == '.') --made.length;
}

bool put_decimal(Output& out, const Spec& spec, const FloatParts& v) {
  const char lower = static_cast<char>(spec.conversion | 0x20);
  bool exponent_style = lower == 'e';
  int precision = spec.precision < 0 ? 6 : spec.precision;
  if (lower == 'g') {
    // The exponent that e style would show decides the style, and the precision with it.
    const int p = precision == 0 ? 1 : precision;
    Digits probe(v);
    if (!probe.ok()) return false;
    TextBuffer text(scientific_room(probe, p));
    if (text.data() == nullptr) return false;
    Made made;
    scientific(probe, p, false, text.data(), made);
    exponent_style = !(p > made.exponent && made.exponent >= -4);
    precision = exponent_style ? p - 1 : p - 1 - made.exponent;
  }
  Digits digits(v);
  if (!digits.ok()) return false;
  TextBuffer text(exponent_style ? scientific_room(digits, precision + 1)
                                 : fixed_room(digits, precision));
  if (text.data() == nullptr) return false;
  Made made;
  if (exponent_style) {
    scientific(digits, precision + 1, spec.alternate, text.data(), made);
  } else {
    fixed(digits, precision, spec.alternate, text.data(), made);
  }
  if (lower == 'g' && !spec.alternate) drop_trailing_zeros(made);
  char suffix[12] = "";
  if (exponent_style) exponent_suffix(suffix, spec.upper() ? 'E' : 'e', made.exponent, 2);
  put_field(out, spec, Field{sign_of(spec, v), made.text, made.length, made.zeros, suffix},
            spec.zero && !spec.left);
  return true;
}

void put_hexadecimal(Output& out, const Spec& spec, const FloatParts& v) {
  // The first hex digit, then the rest of the mantissa's bits as hex digits: for a double the
  // leading bit alone comes first (1.xxx, or 0.xxx below the normal range); for a long double,
  // whose mantissa has 64 bits, its top four.
  const int fraction_bits = v.long_double ? 60 : 52;
  std::uint64_t fraction = v.mantissa & ((std::uint64_t{1} << fraction_bits) - 1);
  unsigned lead = static_cast<unsigned>(v.mantissa >> fraction_bits);
  int exponent = v.kind == FloatParts::Kind::zero ? 0 : v.exponent + fraction_bits;
  int nibbles = fraction_bits / 4;
  long long zeros = 0;
  if (spec.precision >= 0 && spec.precision < nibbles) {
    const int dropped = (nibbles - spec.precision) * 4;
    const std::uint64_t rest = fraction & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    fraction >>= dropped;
    nibbles = spec.precision;
    const std::uint64_t last = nibbles > 0 ? fraction : lead;
    if (rest > half || (rest == half && (last & 1U) != 0)) {
      ++fraction;
      if (fraction >> (4 * nibbles) != 0) {
        fraction = 0;
        ++lead;
      }
    }
    // A long double's first digit past f starts again at 1, four binary places up.
    if (lead > 0xFU) {
      lead = 1;
      exponent += 4;
    }
  } else if (spec.precision > nibbles) {
    zeros = spec.precision - nibbles;
  } else {
    while (nibbles > 0 && (fraction & 0xFU) == 0) {
      fraction >>= 4;
      --nibbles;
    }
  }
  const char* alphabet = spec.upper() ? "0123456789ABCDEF" : "0123456789abcdef";
  char body[24];
  std::size_t n = 0;
  body[n++] = alphabet[lead & 0xFU];
  if (nibbles > 0 || zeros > 0 || spec.alternate) body[n++] = '.';
  for (int i = nibbles - 1; i >= 0; --i) body[n++] = alphabet[(fraction >> (4 * i)) & 0xFU];
  char prefix[4] = {};
  std::strcpy(prefix, sign_of(spec, v));
  std::strcat(prefix, spec.upper() ? "0X" : "0x");
  char suffix[12];
  exponent_suffix(suffix, spec.upper() ? 'P' : 'p', exponent, 1);
  put_field(out, spec, Field{prefix, body, n, zeros, suffix}, spec.zero && !spec.left);
}

}  // namespace

FloatParts split(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  FloatParts v;
  v.negative = (bits >> 63) != 0;
  const auto biased = static_cast<int>((bits >> 52) & 0x7FFU);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    v.kind = fraction == 0 ? FloatParts::Kind::infinite : FloatParts::Kind::not_a_number;
  } else if (biased == 0) {
    v.kind = fraction == 0 ? FloatParts::Kind::zero : FloatParts::Kind::finite;
    v.mantissa = fraction;
    v.exponent = -1074;
  } else {
    v.kind = FloatParts::Kind::finite;
    v.mantissa = fraction | std::uint64_t{1} << 52;
    v.exponent = biased - 1075;
  }
  return v;
}

// The x87's extended format, as long double is on both the PC and the x86 host: 64 bits of
// mantissa with its leading bit, then the sign and 15 bits of exponent.
FloatParts split(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof bytes);
  std::uint64_t mantissa;
  std::memcpy(&mantissa, bytes, sizeof mantissa);
  const auto top = static_cast<unsigned>(bytes[8] | bytes[9] << 8);
  FloatParts v;
  v.long_double = true;
  v.negative = (top & 0x8000U) != 0;
  const auto biased = static_cast<int>(top & 0x7FFFU);
  v.mantissa = mantissa;
  if (biased == 0x7FFF) {
    v.kind = (mantissa << 1) == 0 ? FloatParts::Kind::infinite : FloatParts::Kind::not_a_number;
  } else {
    v.kind = mantissa == 0 ? FloatParts::Kind::zero : FloatParts::Kind::finite;
    v.exponent = (biased == 0 ? 1 : biased) - 16383 - 63;
  }
  return v;
}

bool put_float(Output& out, const Spec& spec, const FloatParts& value) {
  if (value.kind == FloatParts::Kind::infinite || value.kind == FloatParts::Kind::not_a_number) {
    const bool infinite = value.kind == FloatParts::Kind::infinite;
    const char* word = spec.upper() ? (infinite ? "INF" : "NAN") : (infinite ? "inf" : "nan");
    put_field(out, spec, Field{sign_of(spec, value), word, 3, 0, ""}, false);
    return true;
  }
  if ((spec.conversion | 0x20) == 'a') {
    put_hexadecimal(out, spec, value);
    return true;
  }
  return put_decimal(out, spec, value);
}

}  // namespace wendril::dos::formatting
