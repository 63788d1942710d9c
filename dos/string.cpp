// <string.h> and <strings.h>: the memory and string functions. The runtime is built without
// builtins, so that none of these is compiled into a call of itself. <string.h> is not included
// here: for C++ it declares strchr and its kind as pairs of overloads, and these are the C
// functions both stand for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Only the 26 ASCII capitals change ('A', 65, becomes 97); a byte from 0x80 up passes through as
// it is.
unsigned char lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The set's terminator ends the loop before it is compared, so '\0' is never a member.
bool in_set(char c, const char* set) {
  for (; *set != '\0'; ++set) {
    if (*set == c) return true;
  }
  return false;
}

}  // namespace

extern "C" {

void* memcpy(void* __restrict to, const void* __restrict from, std::size_t n) noexcept {
  void* d = to;
  // The instruction advances EDI and ESI and counts ECX down to 0, hence the read-write operands
  // and the copy d, which leaves `to` intact for the return. It copies upward only while the
  // direction flag is clear.
  asm volatile("rep movsb (%%esi), %%es:(%%edi)" : "+D"(d), "+S"(from), "+c"(n) : : "memory");
  return to;
}

void* memmove(void* to, const void* from, std::size_t n) noexcept {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  // An upward copy is right when the destination starts at or below the source, since each byte is
  // read before it is overwritten, or past its end. With n 0 one of the tests always holds, so the
  // n - 1 below cannot wrap.
  if (d <= s || d >= s + n) return memcpy(to, from, n);
  // Overlapping with the destination above: copy from the end down.
  unsigned char* d_last = d + n - 1;
  const unsigned char* s_last = s + n - 1;
  // std makes movsb step downward from the last byte; cld must follow, because memcpy and memset
  // here count on a clear flag.
  asm volatile("std\n\trep movsb (%%esi), %%es:(%%edi)\n\tcld"
               : "+D"(d_last), "+S"(s_last), "+c"(n)
               :
               : "memory");
  return to;
}

void* memset(void* to, int value, std::size_t n) noexcept {
  void* d = to;
  // stosb stores AL, the low byte of value: 0x141 fills with 0x41.
  asm volatile("rep stosb %%al, %%es:(%%edi)" : "+D"(d), "+c"(n) : "a"(value) : "memory");
  return to;
}

int memcmp(const void* a, const void* b, std::size_t n) noexcept {
  const auto* p = static_cast<const unsigned char*>(a);
  const auto* q = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < n; ++i) {
    // Bytes compare unsigned, so 0x80 ranks above 0x7F.
    if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* block, int c, std::size_t n) noexcept {
  const auto* p = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p + i);
  }
  return nullptr;
}

std::size_t strlen(const char* s) noexcept {
  std::size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

// The bound is tested before the byte is read, so an array of `most` bytes needs no terminator.
std::size_t strnlen(const char* s, std::size_t most) noexcept {
  std::size_t n = 0;
  while (n < most && s[n] != '\0') ++n;
  return n;
}

char* strcpy(char* __restrict to, const char* __restrict from) noexcept {
  return static_cast<char*>(memcpy(to, from, strlen(from) + 1));
}

char* strncpy(char* __restrict to, const char* __restrict from, std::size_t n) noexcept {
  const std::size_t length = strnlen(from, n);
  memcpy(to, from, length);
  // Zeros fill the rest: "ab" with n 5 gets three. When `from` has n characters or more, nothing
  // is left to fill and the result has no terminator.
  memset(to + length, 0, n - length);
  return to;
}

char* strcat(char* __restrict to, const char* __restrict from) noexcept {
  strcpy(to + strlen(to), from);
  return to;
}

char* strncat(char* __restrict to, const char* __restrict from, std::size_t n) noexcept {
  char* end = to + strlen(to);
  const std::size_t length = strnlen(from, n);
  memcpy(end, from, length);
  // Unlike strncpy this always terminates, so `to` needs room for its own text, up to n characters
  // and one more byte.
  end[length] = '\0';
  return to;
}

int strcmp(const char* a, const char* b) noexcept {
  for (;; ++a, ++b) {
    const auto x = static_cast<unsigned char>(*a);
    const auto y = static_cast<unsigned char>(*b);
    if (x != y) return x < y ? -1 : 1;
    // Reached only when the bytes are equal, so both strings end here. A shorter prefix has
    // already ranked lower by its 0 byte.
    if (x == '\0') return 0;
  }
}

int strncmp(const char* a, const char* b, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
    if (x == '\0') return 0;
  }
  return 0;
}

// The C locale collates by byte.
int strcoll(const char* a, const char* b) noexcept { return strcmp(a, b); }

int strncasecmp(const char* a, const char* b, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = lower(static_cast<unsigned char>(a[i]));
    const unsigned char y = lower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
    if (x == '\0') return 0;
  }
  return 0;
}

int strcasecmp(const char* a, const char* b) noexcept {
  // The largest size_t serves as no limit: a difference or the terminator ends the loop.
  return strncasecmp(a, b, static_cast<std::size_t>(-1));
}

char* strchr(const char* s, int c) noexcept {
  for (;; ++s) {
    // The match is tested before the end, so searching for 0 finds the terminator.
    if (*s == static_cast<char>(c)) return const_cast<char*>(s);
    if (*s == '\0') return nullptr;
  }
}

char* strrchr(const char* s, int c) noexcept {
  const char* found = nullptr;
  for (;; ++s) {
    if (*s == static_cast<char>(c)) found = s;
    if (*s == '\0') return const_cast<char*>(found);
  }
}

char* strstr(const char* haystack, const char* needle) noexcept {
  const std::size_t n = strlen(needle);
  // An empty needle enters the loop even on an empty haystack, and strncmp over 0 characters
  // matches at once.
  for (; *haystack != '\0' || n == 0; ++haystack) {
    if (strncmp(haystack, needle, n) == 0) return const_cast<char*>(haystack);
  }
  return nullptr;
}

std::size_t strspn(const char* s, const char* accept) noexcept {
  std::size_t n = 0;
  while (s[n] != '\0' && in_set(s[n], accept)) ++n;
  return n;
}

std::size_t strcspn(const char* s, const char* reject) noexcept {
  std::size_t n = 0;
  while (s[n] != '\0' && !in_set(s[n], reject)) ++n;
  return n;
}

char* strpbrk(const char* s, const char* accept) noexcept {
  s += strcspn(s, accept);
  // strcspn stops at a member of the set or at the end; only the first is a find.
  return *s != '\0' ? const_cast<char*>(s) : nullptr;
}

char* strtok_r(char* __restrict s, const char* __restrict delimiters,
               char** __restrict saved) noexcept {
  if (s == nullptr) s = *saved;
  s += strspn(s, delimiters);
  // The saved position stays on the terminator, so later calls with null keep returning null.
  if (*s == '\0') {
    *saved = s;
    return nullptr;
  }
  char* end = s + strcspn(s, delimiters);
  // The delimiter is overwritten and stepped over, but the string's own end is not passed. "a,,b"
  // split at "," gives "a", then "b" (strspn skips the second comma), then null.
  if (*end != '\0') *end++ = '\0';
  *saved = end;
  return s;
}

char* strtok(char* __restrict s, const char* __restrict delimiters) noexcept {
  // One position serves every caller, so a second scan started midway replaces the first; strtok_r
  // keeps it with the caller.
  static char* saved = nullptr;
  return strtok_r(s, delimiters, &saved);
}

char* strdup(const char* s) noexcept {
  const std::size_t n = strlen(s) + 1;
  auto* copy = static_cast<char*>(std::malloc(n));
  return copy != nullptr ? static_cast<char*>(memcpy(copy, s, n)) : nullptr;
}

char* strndup(const char* s, std::size_t most) noexcept {
  // At most `most` bytes are read, so s may lack a terminator; the copy gets its own, hence n + 1.
  const std::size_t n = strnlen(s, most);
  auto* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy == nullptr) return nullptr;
  memcpy(copy, s, n);
  copy[n] = '\0';
  return copy;
}

}  // extern "C"
