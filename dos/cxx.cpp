// What the C++ headers and the compiler call out of line: the heap behind new and delete, the
// places where the standard library would throw (without exceptions the program ends there, with
// the message a thrown exception would have given), static objects, pure virtual calls and the
// helpers for 64-bit division.
#include <bits/functexcept.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "wendril/dos/files.h"
#include "wendril/dos/format.h"
#include "wendril/dos/heap.h"

namespace {

// The status of a program ended by a failure it could not go on from (abort's).
constexpr int kFailureStatus = 3;

void say(const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0') ++n;
  wendril::dos::write_handle(wendril::dos::kStandardError, text, n);
}

[[noreturn]] void out_of_memory() {
  say("Wendril: out of memory.\r\n");
  std::exit(1);
}

void* allocate_or_fail(std::size_t size) {
  void* block = wendril::dos::program_heap().allocate(size);
  if (block == nullptr) out_of_memory();
  return block;
}

[[noreturn]] void thrown(const char* type, const char* what) {
  say("terminate called after throwing an instance of '");
  say(type);
  say("'\r\n  what():  ");
  say(what != nullptr ? what : "");
  say("\r\n");
  std::exit(kFailureStatus);
}

// The size of a signed 64-bit number, for the signed division helpers: the most negative value's
// too, which has no positive counterpart in its own type.
std::uint64_t magnitude(std::int64_t value) {
  return value < 0 ? 0U - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

}  // namespace

extern "C" {

void* __dso_handle = nullptr;

void abort() noexcept { std::_Exit(kFailureStatus); }

// Static objects are never destroyed: the program's memory goes back to DOS whole at exit.
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
[[noreturn]] void __cxa_pure_virtual() {
  say("pure virtual method called\r\n");
  std::_Exit(kFailureStatus);
}
[[noreturn]] void __cxa_deleted_virtual() {
  say("deleted virtual method called\r\n");
  std::_Exit(kFailureStatus);
}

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

namespace std {
const nothrow_t nothrow{};
void __throw_bad_alloc() { out_of_memory(); }
void __throw_bad_array_new_length() {
  thrown("std::bad_array_new_length", "std::bad_array_new_length");
}
void __throw_bad_exception() { thrown("std::bad_exception", "std::bad_exception"); }
void __throw_bad_cast() { thrown("std::bad_cast", "std::bad_cast"); }
void __throw_bad_typeid() { thrown("std::bad_typeid", "std::bad_typeid"); }
void __throw_bad_function_call() { thrown("std::bad_function_call", "bad_function_call"); }
void __throw_logic_error(const char* what) { thrown("std::logic_error", what); }
void __throw_domain_error(const char* what) { thrown("std::domain_error", what); }
void __throw_invalid_argument(const char* what) { thrown("std::invalid_argument", what); }
void __throw_length_error(const char* what) { thrown("std::length_error", what); }
void __throw_out_of_range(const char* what) { thrown("std::out_of_range", what); }
void __throw_runtime_error(const char* what) { thrown("std::runtime_error", what); }
void __throw_range_error(const char* what) { thrown("std::range_error", what); }
void __throw_overflow_error(const char* what) { thrown("std::overflow_error", what); }
void __throw_underflow_error(const char* what) { thrown("std::underflow_error", what); }
void __throw_system_error(int) { thrown("std::system_error", "system error"); }
void __throw_out_of_range_fmt(const char* format, ...) {
  char what[160];
  va_list args;
  va_start(args, format);
  wendril::dos::format_text(what, sizeof what, format, args);
  va_end(args);
  thrown("std::out_of_range", what);
}
}  // namespace std
