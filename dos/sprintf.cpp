// The printf family into memory, apart from the streams so that a program that formats only into
// buffers (as the printw family does) links no streams.
#include <cstdarg>
#include <cstdio>

#include "wendril/dos/format.h"

extern "C" {

int vsnprintf(char* __restrict out, std::size_t size, const char* __restrict format,
              va_list args) noexcept {
  return wendril::dos::format_text(out, size, format, args);
}

int snprintf(char* __restrict out, std::size_t size, const char* __restrict format, ...) noexcept {
  va_list args;
  va_start(args, format);
  const int n = wendril::dos::format_text(out, size, format, args);
  va_end(args);
  return n;
}

int vsprintf(char* __restrict out, const char* __restrict format, va_list args) noexcept {
  return wendril::dos::format_text(out, static_cast<std::size_t>(-1) / 2, format, args);
}

int sprintf(char* __restrict out, const char* __restrict format, ...) noexcept {
  va_list args;
  va_start(args, format);
  const int n = vsprintf(out, format, args);
  va_end(args);
  return n;
}

}  // extern "C"
