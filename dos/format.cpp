/*
 * Turns a format and its arguments into text in one pass. Plain characters go straight to an
 * Output; at a percent sign read_spec parses the options, and the conversion letter then decides
 * how the value is fetched and laid out. Output alone checks the buffer's end, so the other
 * functions write freely and the full length is still counted. Width, precision and value come
 * from one va_list, so they must be fetched in that order.
 */
#include "wendril/dos/format.h"

#include <cstdint>

namespace wendril::dos {
namespace {

// Stores what fits and counts everything, as vsnprintf's result counts the whole text.
class Output {
 public:
  // One byte of the room is kept for the closing zero. With size 0 nothing is stored, so the
  // buffer may then be null.
  Output(char* out, std::size_t size)
      : out_(out), room_(size == 0 ? 0 : size - 1), terminated_(size > 0) {}
  void put(char c) {
    if (count_ < room_) out_[count_] = c;
    ++count_;
  }
  void repeat(char c, int times) {
    for (int i = 0; i < times; ++i) put(c);
  }
  // With size 4 and the text hello, room_ is 3: hel is stored, the zero goes to index 3 and
  // count() still gives 5.
  void finish() {
    if (terminated_) out_[count_ < room_ ? count_ : room_] = '\0';
  }
  [[nodiscard]] int count() const { return static_cast<int>(count_); }

 private:
  char* out_;
  std::size_t room_;
  bool terminated_;
  std::size_t count_ = 0;
};

struct Spec {
  bool left = false;       // -
  bool plus = false;       // +
  bool space = false;      // space
  bool alternate = false;  // #
  bool zero = false;       // 0
  int width = 0;
  int precision = -1;  // -1: none
  int length = 0;      // -2 hh, -1 h, 0 none, 1 l, 2 ll
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// No digits give 0, so a lone point means precision 0. Once n reaches 100000, further digits are
// consumed but not added, which keeps n below 1,000,000 and the int from overflowing.
int read_number(const char*& p) {
  int n = 0;
  while (is_digit(*p)) {
    if (n < 100000) n = n * 10 + (*p - '0');
    ++p;
  }
  return n;
}

void pad_field(Output& out, const Spec& spec, int body) {
  if (!spec.left) out.repeat(' ', spec.width - body);
}

void end_field(Output& out, const Spec& spec, int body) {
  if (spec.left) out.repeat(' ', spec.width - body);
}

void put_integer(Output& out, const Spec& spec, std::uint64_t magnitude, const char* sign,
                 unsigned base, bool upper) {
  // Digits are produced lowest first and written back to front. The largest 64-bit value needs 20
  // decimal digits, so 24 places are enough.
  char digits[24];
  int count = 0;
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  while (magnitude != 0) {
    digits[count++] = alphabet[magnitude % base];
    magnitude /= base;
  }
  // A zero shows one digit, unless the precision is 0.
  if (count == 0 && spec.precision != 0) digits[count++] = '0';
  int sign_length = 0;
  while (sign[sign_length] != '\0') ++sign_length;
  const int precision_zeros = spec.precision > count ? spec.precision - count : 0;
  int body = sign_length + precision_zeros + count;
  // Zero padding goes between sign and digits, and a precision or left-justification turns it off.
  // For -42 with %05d the body is 3, so two zeros make it -0042; body then equals the width and no
  // spaces are added.
  int field_zeros = 0;
  if (spec.zero && !spec.left && spec.precision < 0 && spec.width > body) {
    field_zeros = spec.width - body;
    body = spec.width;
  }
  pad_field(out, spec, body);
  for (int i = 0; i < sign_length; ++i) out.put(sign[i]);
  out.repeat('0', field_zeros + precision_zeros);
  while (count > 0) out.put(digits[--count]);
  end_field(out, spec, body);
}

std::int64_t signed_argument(const Spec& spec, std::va_list& args) {
  switch (spec.length) {
    case -2:
      // Narrow types arrive promoted to int, so the cast brings back their range: 300 with %hhd
      // shows 44.
      return static_cast<signed char>(va_arg(args, int));
    case -1:
      return static_cast<short>(va_arg(args, int));
    case 1:
      return va_arg(args, long);
    case 2:
      return va_arg(args, long long);
    default:
      return va_arg(args, int);
  }
}

std::uint64_t unsigned_argument(const Spec& spec, std::va_list& args) {
  switch (spec.length) {
    case -2:
      return static_cast<unsigned char>(va_arg(args, unsigned));
    case -1:
      return static_cast<unsigned short>(va_arg(args, unsigned));
    case 1:
      return va_arg(args, unsigned long);
    case 2:
      return va_arg(args, unsigned long long);
    default:
      return va_arg(args, unsigned);
  }
}

void put_string(Output& out, const Spec& spec, const char* text) {
  // The C library shows a null string as "(null)" when the precision leaves room for it.
  if (text == nullptr) text = spec.precision < 0 || spec.precision >= 6 ? "(null)" : "";
  // The precision is tested before the character is read, so text without a closing zero works as
  // long as the precision stays within it.
  int length = 0;
  while ((spec.precision < 0 || length < spec.precision) && text[length] != '\0') ++length;
  pad_field(out, spec, length);
  for (int i = 0; i < length; ++i) out.put(text[i]);
  end_field(out, spec, length);
}

// Reads the flags, width, precision and length of a conversion that starts after '%'.
Spec read_spec(const char*& p, std::va_list& args) {
  Spec spec;
  for (;; ++p) {
    if (*p == '-') {
      spec.left = true;
    } else if (*p == '+') {
      spec.plus = true;
    } else if (*p == ' ') {
      spec.space = true;
    } else if (*p == '#') {
      spec.alternate = true;
    } else if (*p == '0') {
      spec.zero = true;
    } else {
      break;
    }
  }
  if (*p == '*') {
    ++p;
    spec.width = va_arg(args, int);
    if (spec.width < 0) {
      spec.left = true;
      // The limit is applied before the negation because the lowest int has no positive
      // counterpart.
      spec.width = spec.width < -100000 ? 100000 : -spec.width;
    }
  } else {
    spec.width = read_number(p);
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      ++p;
      spec.precision = va_arg(args, int);
      if (spec.precision < 0) spec.precision = -1;
    } else {
      spec.precision = read_number(p);
    }
  }
  if (*p == 'h') {
    ++p;
    spec.length = -1;
    if (*p == 'h') {
      ++p;
      spec.length = -2;
    }
  } else if (*p == 'l') {
    ++p;
    spec.length = 1;
    if (*p == 'l') {
      ++p;
      spec.length = 2;
    }
  }
  return spec;
}

}  // namespace

int format_text(char* out_buffer, std::size_t size, const char* format, std::va_list args) {
  Output out(out_buffer, size);
  std::va_list ap;
  va_copy(ap, args);
  for (const char* p = format; *p != '\0';) {
    if (*p != '%') {
      out.put(*p++);
      continue;
    }
    const char* start = p++;
    const Spec spec = read_spec(p, ap);
    const char conversion = *p;
    // A format that ends inside a conversion leaves p on the zero, so the default case copies the
    // fragment and the loop ends.
    if (conversion != '\0') ++p;
    switch (conversion) {
      case 'd':
      case 'i': {
        const std::int64_t value = signed_argument(spec, ap);
        const char* sign = value < 0 ? "-" : spec.plus ? "+" : spec.space ? " " : "";
        // Subtracting in unsigned arithmetic also works for the lowest 64-bit value, whose
        // negation does not fit a signed one.
        const std::uint64_t magnitude =
            value < 0 ? 0U - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        put_integer(out, spec, magnitude, sign, 10, false);
        break;
      }
      case 'u':
        put_integer(out, spec, unsigned_argument(spec, ap), "", 10, false);
        break;
      case 'x':
      case 'X': {
        const std::uint64_t value = unsigned_argument(spec, ap);
        const bool upper = conversion == 'X';
        // The prefix is passed as the sign, so zero padding falls after it: 255 with %#06x gives
        // 0x00ff.
        const char* prefix = spec.alternate && value != 0 ? (upper ? "0X" : "0x") : "";
        put_integer(out, spec, value, prefix, 16, upper);
        break;
      }
      case 'c':
        pad_field(out, spec, 1);
        out.put(static_cast<char>(va_arg(ap, int)));
        end_field(out, spec, 1);
        break;
      case 's':
        put_string(out, spec, va_arg(ap, const char*));
        break;
      case '%':
        out.put('%');
        break;
      default:
        // Not a conversion this formatter knows: the text stands as written.
        for (const char* q = start; q < p; ++q) out.put(*q);
        break;
    }
  }
  va_end(ap);
  out.finish();
  return out.count();
}

}  // namespace wendril::dos
