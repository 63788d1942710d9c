#include "wendril/dos/format.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "format_output.h"

namespace wendril::dos {
namespace {

using formatting::Field;
using formatting::Output;
using formatting::Spec;

bool floating_point_available = true;

// How an argument is passed, which is how it must be read.
enum class Kind : std::uint8_t { none, int_, long_, long_long, pointer, double_, long_double };

template <typename T>
constexpr Kind integer_kind() {
  return sizeof(T) <= sizeof(int)    ? Kind::int_
         : sizeof(T) == sizeof(long) ? Kind::long_
                                     : Kind::long_long;
}

union Value {
  long long integer;
  void* pointer;
  double real;
  long double long_real;
};

void fetch(std::va_list& args, Kind kind, Value& v) {
  switch (kind) {
    case Kind::int_:
      v.integer = va_arg(args, int);
      break;
    case Kind::long_:
      v.integer = va_arg(args, long);
      break;
    case Kind::long_long:
      v.integer = va_arg(args, long long);
      break;
    case Kind::pointer:
      v.pointer = va_arg(args, void*);
      break;
    case Kind::double_:
      v.real = va_arg(args, double);
      break;
    case Kind::long_double:
      v.long_real = va_arg(args, long double);
      break;
    case Kind::none:
      break;
  }
}

enum class Length : std::uint8_t { none, hh, h, l, ll, L, j, z, t };

// One conversion as written: its spec, its length and where its arguments come from (0: the
// next one; n: position n).
struct Conversion {
  Spec spec;
  Length length = Length::none;
  bool width_star = false;
  bool precision_star = false;
  int position = 0;
  int width_position = 0;
  int precision_position = 0;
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

// "n$" where there is one, else 0 with nothing read.
int read_position(const char*& p) {
  const char* start = p;
  const int n = read_number(p);
  if (n > 0 && *p == '$') {
    ++p;
    return n;
  }
  p = start;
  return 0;
}

// A * for a width or precision, with its position if it has one.
void read_star(const char*& p, bool& star, int& position) {
  ++p;
  star = true;
  position = read_position(p);
}

Length read_length(const char*& p) {
  switch (*p) {
    case 'h':
      ++p;
      if (*p == 'h') {
        ++p;
        return Length::hh;
      }
      return Length::h;
    case 'l':
      ++p;
      if (*p == 'l') {
        ++p;
        return Length::ll;
      }
      return Length::l;
    case 'q':
      ++p;
      return Length::ll;
    case 'L':
      ++p;
      return Length::L;
    case 'j':
      ++p;
      return Length::j;
    case 'z':
    case 'Z':
      ++p;
      return Length::z;
    case 't':
      ++p;
      return Length::t;
    default:
      return Length::none;
  }
}

// Reads what follows a '%'; false for what is no conversion.
bool read_conversion(const char*& p, Conversion& c) {
  c.position = read_position(p);
  for (;; ++p) {
    if (*p == '-') {
      c.spec.left = true;
    } else if (*p == '+') {
      c.spec.plus = true;
    } else if (*p == ' ') {
      c.spec.space = true;
    } else if (*p == '#') {
      c.spec.alternate = true;
    } else if (*p == '0') {
      c.spec.zero = true;
    } else if (*p != '\'') {  // grouping: the C locale has no separator
      break;
    }
  }
  if (*p == '*') {
    read_star(p, c.width_star, c.width_position);
  } else {
    c.spec.width = read_number(p);
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      read_star(p, c.precision_star, c.precision_position);
    } else {
      c.spec.precision = read_number(p);
    }
  }
  c.length = read_length(p);
  c.spec.conversion = *p;
  if (*p == '\0' || std::strchr("diouxXcspn%eEfFgGaACSm", *p) == nullptr) return false;
  ++p;
  return true;
}

// How the conversion's value is passed; none for those without one.
Kind value_kind(const Conversion& c) {
  switch (c.spec.conversion) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
      switch (c.length) {
        case Length::l:
          return Kind::long_;
        case Length::ll:
        case Length::L:
          return Kind::long_long;
        case Length::j:
          return integer_kind<std::intmax_t>();
        case Length::z:
          return integer_kind<std::size_t>();
        case Length::t:
          return integer_kind<std::ptrdiff_t>();
        default:
          return Kind::int_;
      }
    case 'c':
    case 'C':
      return Kind::int_;  // int, or wint_t with l
    case 's':
    case 'S':
    case 'p':
    case 'n':
      return Kind::pointer;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      return c.length == Length::L ? Kind::long_double : Kind::double_;
    default:
      return Kind::none;
  }
}

// The arguments: read one after another from the list, or all at once, in the order of their
// positions, when the format numbers them.
class Arguments {
 public:
  explicit Arguments(std::va_list& args) : args_(args) {}

  // Reads the arguments of a format whose conversions all have positions: false when they do not
  // all have them, a position is skipped or taken with two kinds, or one is out of range.
  bool read_by_position(const char* format) {
    Kind kinds[kMostPositions + 1] = {};
    int most = 0;
    auto note = [&](int position, Kind kind) {
      if (position < 1 || position > kMostPositions) return false;
      if (kinds[position] != Kind::none && kinds[position] != kind) return false;
      kinds[position] = kind;
      if (position > most) most = position;
      return true;
    };
    for (const char* p = format; *p != '\0';) {
      if (*p++ != '%') continue;
      Conversion c;
      if (!read_conversion(p, c)) return false;
      if (c.spec.conversion == '%') continue;
      const Kind kind = value_kind(c);
      if (kind != Kind::none && !note(c.position, kind)) return false;
      if (kind == Kind::none && c.position != 0) return false;
      if (c.width_star && !note(c.width_position, Kind::int_)) return false;
      if (c.precision_star && !note(c.precision_position, Kind::int_)) return false;
    }
    for (int i = 1; i <= most; ++i) {
      if (kinds[i] == Kind::none) return false;
      fetch(args_, kinds[i], values_[i]);
    }
    by_position_ = true;
    return true;
  }

  [[nodiscard]] bool by_position() const { return by_position_; }

  // The value at `position`, or the next one; false when the conversion's form does not match
  // the format's (a position in a format without them, or none in one with them).
  bool take(int position, Kind kind, Value& v) {
    if (by_position_ != (position != 0)) {
      errno = EINVAL;
      return false;
    }
    if (by_position_) {
      v = values_[position];
    } else {
      fetch(args_, kind, v);
    }
    return true;
  }

 private:
  std::va_list& args_;
  bool by_position_ = false;
  Value values_[kMostPositions + 1] = {};
};

void put_integer(Output& out, const Spec& spec, std::uint64_t magnitude, const char* prefix,
                 unsigned base) {
  char digits[24];
  int count = 0;
  const char* alphabet = spec.upper() ? "0123456789ABCDEF" : "0123456789abcdef";
  while (magnitude != 0) {
    digits[count++] = alphabet[magnitude % base];
    magnitude /= base;
  }
  // A zero shows one digit, unless the precision is 0.
  if (count == 0 && spec.precision != 0) digits[count++] = '0';
  long long zeros = spec.precision > count ? spec.precision - count : 0;
  // Octal's # makes the first digit a 0.
  if (base == 8 && spec.alternate && zeros == 0 && (count == 0 || digits[count - 1] != '0')) {
    zeros = 1;
  }
  char body[24];
  for (int i = 0; i < count; ++i) body[i] = digits[count - 1 - i];
  formatting::put_field(out, spec,
                        Field{prefix, body, static_cast<std::size_t>(count), 0, "", zeros},
                        spec.zero && !spec.left && spec.precision < 0);
}

// The argument cut to the conversion's length, as the callee's type would see it.
std::int64_t as_signed(const Value& v, Length length) {
  switch (length) {
    case Length::hh:
      return static_cast<signed char>(v.integer);
    case Length::h:
      return static_cast<short>(v.integer);
    default:
      return v.integer;  // read as its own signed type, so already in range
  }
}

std::uint64_t as_unsigned(const Value& v, Length length, Kind kind) {
  const auto bits = static_cast<std::uint64_t>(v.integer);
  switch (length) {
    case Length::hh:
      return static_cast<unsigned char>(bits);
    case Length::h:
      return static_cast<unsigned short>(bits);
    default: {
      // Read as the signed type of its size: cut back to that size.
      const std::size_t size = kind == Kind::int_    ? sizeof(int)
                               : kind == Kind::long_ ? sizeof(long)
                                                     : sizeof(long long);
      return size >= sizeof bits ? bits : bits & ((std::uint64_t{1} << (8 * size)) - 1);
    }
  }
}

void store_count(const Value& v, Length length, long long count) {
  switch (length) {
    case Length::hh:
      *static_cast<signed char*>(v.pointer) = static_cast<signed char>(count);
      break;
    case Length::h:
      *static_cast<short*>(v.pointer) = static_cast<short>(count);
      break;
    case Length::l:
      *static_cast<long*>(v.pointer) = static_cast<long>(count);
      break;
    case Length::ll:
    case Length::L:
      *static_cast<long long*>(v.pointer) = count;
      break;
    case Length::j:
      *static_cast<std::intmax_t*>(v.pointer) = count;
      break;
    case Length::z:
      *static_cast<std::make_signed_t<std::size_t>*>(v.pointer) =
          static_cast<std::make_signed_t<std::size_t>>(count);
      break;
    case Length::t:
      *static_cast<std::ptrdiff_t*>(v.pointer) = static_cast<std::ptrdiff_t>(count);
      break;
    case Length::none:
      *static_cast<int*>(v.pointer) = static_cast<int>(count);
      break;
  }
}

void put_text(Output& out, const Spec& spec, const char* text) {
  std::size_t length = 0;
  while ((spec.precision < 0 || length < static_cast<std::size_t>(spec.precision)) &&
         text[length] != '\0') {
    ++length;
  }
  formatting::put_field(out, spec, Field{"", text, length, 0, ""}, false);
}

void put_string(Output& out, const Spec& spec, const char* text) {
  // The C library shows a null string as "(null)" when the precision leaves room for it.
  if (text == nullptr) text = spec.precision < 0 || spec.precision >= 6 ? "(null)" : "";
  put_text(out, spec, text);
}

// A wide string, in the C locale: ASCII only. False for any other character it would write.
bool put_wide_string(Output& out, const Spec& spec, const wchar_t* text) {
  if (text == nullptr) {
    put_string(out, spec, nullptr);
    return true;
  }
  std::size_t length = 0;
  while ((spec.precision < 0 || length < static_cast<std::size_t>(spec.precision)) &&
         text[length] != 0) {
    if (static_cast<unsigned long>(text[length]) > 0x7FU) return false;
    ++length;
  }
  const long long width = spec.width;
  if (!spec.left) out.repeat(' ', width - static_cast<long long>(length));
  for (std::size_t i = 0; i < length; ++i) out.put(static_cast<char>(text[i]));
  if (spec.left) out.repeat(' ', width - static_cast<long long>(length));
  return true;
}

void put_character(Output& out, const Spec& spec, char c) {
  formatting::put_field(out, spec, Field{"", &c, 1, 0, ""}, false);
}

// One conversion with its value; false when it cannot be made (errno says why).
bool convert(Output& out, Conversion& c, Arguments& args) {
  Spec& spec = c.spec;
  Value v{};
  if (c.width_star) {
    if (!args.take(c.width_position, Kind::int_, v)) return false;
    const auto width = static_cast<int>(v.integer);
    // A negative width is a - flag and the width.
    if (width < 0) spec.left = true;
    spec.width = width < 0 ? (width < -100000 ? 100000 : -width) : width;
  }
  if (c.precision_star) {
    if (!args.take(c.precision_position, Kind::int_, v)) return false;
    // A negative precision is none.
    spec.precision = v.integer < 0 ? -1 : static_cast<int>(v.integer);
  }
  const Kind kind = value_kind(c);
  if ((kind == Kind::double_ || kind == Kind::long_double) && !floating_point_available) {
    errno = ENOSYS;
    return false;
  }
  if (kind != Kind::none && !args.take(c.position, kind, v)) return false;
  switch (spec.conversion) {
    case 'd':
    case 'i': {
      const std::int64_t value = as_signed(v, c.length);
      const char* sign = value < 0 ? "-" : spec.plus ? "+" : spec.space ? " " : "";
      const std::uint64_t magnitude =
          value < 0 ? 0U - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
      put_integer(out, spec, magnitude, sign, 10);
      return true;
    }
    case 'u':
      put_integer(out, spec, as_unsigned(v, c.length, kind), "", 10);
      return true;
    case 'o':
      put_integer(out, spec, as_unsigned(v, c.length, kind), "", 8);
      return true;
    case 'x':
    case 'X': {
      const std::uint64_t value = as_unsigned(v, c.length, kind);
      const char* prefix = spec.alternate && value != 0 ? (spec.upper() ? "0X" : "0x") : "";
      put_integer(out, spec, value, prefix, 16);
      return true;
    }
    case 'p':
      if (v.pointer == nullptr) {
        spec.precision = -1;
        put_text(out, spec, "(nil)");
      } else {
        spec.conversion = 'x';
        put_integer(out, spec, reinterpret_cast<std::uintptr_t>(v.pointer), "0x", 16);
      }
      return true;
    case 'c':
    case 'C':
      if (c.length == Length::l || spec.conversion == 'C') {
        if (static_cast<unsigned>(v.integer) > 0x7FU) {
          errno = EILSEQ;
          return false;
        }
      }
      put_character(out, spec, static_cast<char>(v.integer));
      return true;
    case 's':
    case 'S':
      if (c.length == Length::l || spec.conversion == 'S') {
        if (!put_wide_string(out, spec, static_cast<const wchar_t*>(v.pointer))) {
          errno = EILSEQ;
          return false;
        }
        return true;
      }
      put_string(out, spec, static_cast<const char*>(v.pointer));
      return true;
    case 'm':
      put_text(out, spec, std::strerror(errno));
      return true;
    case 'n':
      store_count(v, c.length, out.count());
      return true;
    case '%':
      out.put('%');
      return true;
    default: {
      const formatting::FloatParts parts =
          kind == Kind::long_double ? formatting::split(v.long_real) : formatting::split(v.real);
      if (!formatting::put_float(out, spec, parts)) {
        errno = ENOMEM;
        return false;
      }
      return true;
    }
  }
}

bool numbers_its_arguments(const char* format) {
  for (const char* p = format; (p = std::strchr(p, '%')) != nullptr;) {
    ++p;
    if (*p == '%') {
      ++p;
      continue;
    }
    return read_position(p) != 0;
  }
  return false;
}

struct Buffer {
  char* out;
  std::size_t room;  // characters that may still be stored
};

void store(void* context, const char* text, std::size_t n) {
  auto* buffer = static_cast<Buffer*>(context);
  const std::size_t stored = n < buffer->room ? n : buffer->room;
  if (stored == 0) return;  // no buffer at all, or a full one
  std::memcpy(buffer->out, text, stored);
  buffer->out += stored;
  buffer->room -= stored;
}

}  // namespace

void formatting::put_field(Output& out, const Spec& spec, const Field& field, bool zero_pad) {
  const std::size_t prefix_length = std::strlen(field.prefix);
  const long long length =
      static_cast<long long>(prefix_length + field.body_length + std::strlen(field.suffix)) +
      field.zeros + field.leading_zeros;
  const long long padding = spec.width > length ? spec.width - length : 0;
  if (!spec.left && !zero_pad) out.repeat(' ', padding);
  out.put(field.prefix, prefix_length);
  if (zero_pad) out.repeat('0', padding);
  out.repeat('0', field.leading_zeros);
  out.put(field.body, field.body_length);
  out.repeat('0', field.zeros);
  out.put(field.suffix, std::strlen(field.suffix));
  if (spec.left) out.repeat(' ', padding);
}

void set_floating_point_available(bool available) { floating_point_available = available; }

int format_to(TextSink sink, void* context, const char* format, std::va_list args) {
  std::va_list ap;
  va_copy(ap, args);
  Arguments arguments(ap);
  long long count = 0;
  bool ok = true;
  {
    Output out(sink, context);
    // A format numbers all its arguments or none: the first conversion tells which.
    if (numbers_its_arguments(format) && !arguments.read_by_position(format)) {
      errno = EINVAL;
      ok = false;
    }
    for (const char* p = format; ok && *p != '\0';) {
      if (*p != '%') {
        out.put(*p++);
        continue;
      }
      ++p;
      Conversion c;
      if (!read_conversion(p, c)) {
        errno = EINVAL;
        ok = false;
      } else {
        ok = convert(out, c, arguments);
      }
    }
    count = out.count();
  }
  va_end(ap);
  if (!ok) return -1;
  if (count > INT_MAX) {
    errno = EOVERFLOW;
    return -1;
  }
  return static_cast<int>(count);
}

int format_text(char* out, std::size_t size, const char* format, std::va_list args) {
  Buffer buffer{out, size == 0 ? 0 : size - 1};
  const int n = format_to(store, &buffer, format, args);
  if (size > 0) *buffer.out = '\0';
  return n;
}

}  // namespace wendril::dos
