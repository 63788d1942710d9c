// What the C and C++ runtimes would give a hosted program and the sources call: memory functions,
// formatted text, standard error output, errno, exit, the heap behind new and delete, and the
// compiler's helpers for 64-bit division. Built without builtins, so that the memory functions
// are never compiled into calls of themselves.
#include <bits/functexcept.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "wendril/dos/files.h"
#include "wendril/dos/format.h"
#include "wendril/dos/heap.h"
#include "wendril/dos/interrupt.h"
#include "wendril/dos/program.h"

namespace {

int error_number = 0;
// Two distinct streams; only their identity is used.
char stream_tags[2];

[[noreturn]] void out_of_memory() {
  static const char kMessage[] = "Wendril: out of memory.\r\n";
  wendril::dos::write_handle(wendril::dos::kStandardError, kMessage, sizeof kMessage - 1);
  std::exit(1);
}

void* allocate_or_fail(std::size_t size) {
  void* block = wendril::dos::program_heap().allocate(size);
  if (block == nullptr) out_of_memory();
  return block;
}

// The size of a signed 64-bit number, for the signed division helpers: the most negative value's
// too, which has no positive counterpart in its own type.
std::uint64_t magnitude(std::int64_t value) {
  return value < 0 ? 0U - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

}  // namespace

extern "C" {

FILE* stdout = reinterpret_cast<FILE*>(&stream_tags[0]);
FILE* stderr = reinterpret_cast<FILE*>(&stream_tags[1]);
void* __dso_handle = nullptr;

void* memcpy(void* __restrict to, const void* __restrict from, std::size_t n) noexcept {
  void* d = to;
  asm volatile("rep movsb (%%esi), %%es:(%%edi)" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
  return to;
}

void* memmove(void* to, const void* from, std::size_t n) noexcept {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  if (d <= s || d >= s + n) return memcpy(to, from, n);
  // Overlapping with the destination above: copy from the end down.
  unsigned char* d_last = d + n - 1;
  const unsigned char* s_last = s + n - 1;
  asm volatile("std\n\trep movsb (%%esi), %%es:(%%edi)\n\tcld"
               : "+D"(d_last), "+S"(s_last), "+c"(n)
               :
               : "memory");
  return to;
}

void* memset(void* to, int value, std::size_t n) noexcept {
  void* d = to;
  asm volatile("rep stosb %%al, %%es:(%%edi)" : "+D"(d), "+c"(n) : "a"(value) : "memory");
  return to;
}

int memcmp(const void* a, const void* b, std::size_t n) noexcept {
  const auto* p = static_cast<const unsigned char*>(a);
  const auto* q = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
  }
  return 0;
}

std::size_t strlen(const char* s) noexcept {
  std::size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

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

int fputs(const char* __restrict text, FILE* __restrict stream) {
  const int handle =
      stream == stdout ? wendril::dos::kStandardOutput : wendril::dos::kStandardError;
  const std::size_t n = strlen(text);
  // DOS consoles want CR LF: a lone LF is written as both.
  std::size_t from = 0;
  for (std::size_t i = 0; i <= n; ++i) {
    if (i == n || text[i] == '\n') {
      if (wendril::dos::write_handle(handle, text + from, i - from) < 0) return EOF;
      if (i < n && wendril::dos::write_handle(handle, "\r\n", 2) < 0) return EOF;
      from = i + 1;
    }
  }
  return 0;
}

int* __errno_location() noexcept { return &error_number; }

void exit(int status) noexcept {
  wendril::dos::dump_display_if_asked();
  wendril::dos::stop_timer();
  wendril::dos::CpuRegs r;
  r.eax = 0x4C00U | static_cast<std::uint32_t>(status & 0xFF);
  wendril::dos::interrupt<0x21>(r);
  __builtin_unreachable();
}

void abort() noexcept { exit(3); }

// Static objects are never destroyed: the program's memory goes back to DOS whole at exit.
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
[[noreturn]] void __cxa_pure_virtual() { abort(); }

// The compiler's helpers for 64-bit division, by shift and subtract.
std::uint64_t __udivmoddi4(std::uint64_t n, std::uint64_t d, std::uint64_t* remainder) {
  if (d == 0) abort();
  std::uint64_t q = 0;
  std::uint64_t r = 0;
  for (int bit = 63; bit >= 0; --bit) {
    r = r << 1 | ((n >> bit) & 1U);
    if (r >= d) {
      r -= d;
      q |= std::uint64_t{1} << bit;
    }
  }
  if (remainder != nullptr) *remainder = r;
  return q;
}
std::uint64_t __udivdi3(std::uint64_t n, std::uint64_t d) { return __udivmoddi4(n, d, nullptr); }
std::uint64_t __umoddi3(std::uint64_t n, std::uint64_t d) {
  std::uint64_t r;
  __udivmoddi4(n, d, &r);
  return r;
}
std::int64_t __divdi3(std::int64_t n, std::int64_t d) {
  const std::uint64_t q = __udivmoddi4(magnitude(n), magnitude(d), nullptr);
  return static_cast<std::int64_t>((n < 0) != (d < 0) ? 0U - q : q);
}
std::int64_t __moddi3(std::int64_t n, std::int64_t d) {
  std::uint64_t r;
  __udivmoddi4(magnitude(n), magnitude(d), &r);
  return static_cast<std::int64_t>(n < 0 ? 0U - r : r);
}

}  // extern "C"

// The heap behind new and delete. The plain forms cannot throw here (no exceptions in this
// build), so running out of memory ends the program; the nothrow forms give null, as the library
// expects.
void* operator new(std::size_t size) { return allocate_or_fail(size); }
void* operator new[](std::size_t size) { return allocate_or_fail(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return wendril::dos::program_heap().allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return wendril::dos::program_heap().allocate(size);
}
void operator delete(void* block) noexcept { wendril::dos::program_heap().release(block); }
void operator delete[](void* block) noexcept { wendril::dos::program_heap().release(block); }
void operator delete(void* block, std::size_t) noexcept {
  wendril::dos::program_heap().release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  wendril::dos::program_heap().release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  wendril::dos::program_heap().release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  wendril::dos::program_heap().release(block);
}

// What the C++ headers call out of line where the standard library would throw. Without
// exceptions the program cannot go on: it ends.
namespace std {
const nothrow_t nothrow{};
void __throw_bad_alloc() { out_of_memory(); }
void __throw_length_error(const char*) { abort(); }
void __throw_logic_error(const char*) { abort(); }
void __throw_out_of_range_fmt(const char*, ...) { abort(); }
}  // namespace std
