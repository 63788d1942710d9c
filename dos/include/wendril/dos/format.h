// Formatted text: the C library's printf formatting, for vsnprintf, the printf family on streams
// and the printw family. Every conversion the compiler's format check accepts: d i u o x X c s p n
// % e E f F g G a A C S m, with the flags - + space # 0 and ' (no grouping in the C locale), a
// width and a precision (a number, * or *m$), the length modifiers hh h l ll q L j z t, and
// arguments taken by position (%n$). Floating-point values are converted exactly and rounded to
// nearest, ties to even, as the GNU C library does. Wide characters and strings (%lc %ls %C %S)
// are written where they are ASCII, as in the C locale.
//
// A format the formatter cannot follow (an unknown conversion, positions mixed with plain
// conversions, a position past kMostPositions) and a conversion it cannot make (a wide character
// outside ASCII, a floating-point value without a coprocessor, a value too long for the memory
// left) end the formatting with the result -1 and errno set: no argument is ever read as another
// one's type, and nothing after the failure is written.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace wendril::dos {

inline constexpr int kMostPositions = 32;

// Takes `n` characters of the text as it is made.
using TextSink = void (*)(void* context, const char* text, std::size_t n);

// Formats into `sink`; the number of characters made, or -1.
int format_to(TextSink sink, void* context, const char* format, std::va_list args);

// vsnprintf: at most size - 1 characters stored and a zero after them when size > 0; the length
// of the whole text (or -1).
int format_text(char* out, std::size_t size, const char* format, std::va_list args);

// Whether floating-point values can be formatted: a coprocessor is there (set by the start-up on
// DOS; always true on a host).
void set_floating_point_available(bool available);

}  // namespace wendril::dos
