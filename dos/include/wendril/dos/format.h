// Formatted text into a buffer: the part of the C library's vsnprintf that the printw family
// needs. Conversions d i u x X c s and %; flags - + space # 0; a width and a precision, each a
// number or * (a negative * width left-justifies, a negative * precision counts as none); the
// length modifiers hh h l ll. The result is what vsnprintf gives: the length of the whole text,
// of which at most size - 1 characters are stored, always followed by a zero when size > 0. A
// conversion it does not know is copied as it stands.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace wendril::dos {

int format_text(char* out, std::size_t size, const char* format, std::va_list args);

}  // namespace wendril::dos
