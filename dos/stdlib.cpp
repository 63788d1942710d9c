// <stdlib.h>: the heap's C face, numbers from text, sorting and searching, random numbers, the
// environment and the ways out of the program.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "c_library.h"
#include "wendril/dos/heap.h"
#include "wendril/dos/program.h"
#include "wendril/dos/random.h"

namespace {

using wendril::dos::program_heap;

// Built at first use, so a constructor that runs before main may already call rand or srand.
wendril::dos::Random& random_numbers() {
  static wendril::dos::Random random;
  return random;
}

constexpr int kMostExitFunctions = 32;
// These start as zeros, which the start-up clears before it runs constructors, so a constructor
// may already register a function.
void (*exit_functions[kMostExitFunctions])();
int exit_function_count = 0;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // 99 is above the largest base, 36, so the terminating NUL or any other character that is no
  // digit ends the number in parse_number.
  return 99;
}

// strtol and its kind: the magnitude read, whether it was negative, and where the number ended.
// `limit` is the largest magnitude that fits (for a negative number of a signed type, one more).
std::uint64_t parse_number(const char* text, char** end, int base, std::uint64_t positive_limit,
                           std::uint64_t negative_limit, bool& negative) {
  const char* p = text;
  while (is_space(*p)) ++p;
  negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // The prefix counts only if a hexadecimal digit follows: "0x1F" is 31, but "0xg" is the number 0
  // with the end at the x. The tests run left to right, so nothing past the terminating NUL is
  // read.
  if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
      digit_value(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    // The leading 0 is not skipped, as it is a valid octal digit itself; that way a plain "0"
    // still counts as a number.
    base = p[0] == '0' ? 8 : 10;
  }
  if (base < 2 || base > 36) {
    errno = EINVAL;
    if (end != nullptr) *end = const_cast<char*>(text);
    return 0;
  }
  const std::uint64_t limit = negative ? negative_limit : positive_limit;
  const auto b = static_cast<std::uint64_t>(base);
  std::uint64_t value = 0;
  bool any = false;
  bool overflow = false;
  for (int d; (d = digit_value(*p)) < base; ++p) {
    any = true;
    const auto digit = static_cast<std::uint64_t>(d);
    // Tests whether value * b + digit would pass the limit without computing it, since that could
    // wrap. For a limit of 2147483647, base 10 and digit 8, (2147483647 - 8) / 10 is 214748363, so
    // a value of 214748364 overflows; with the negative limit, one higher, it still fits.
    if (value > (limit - digit) / b) overflow = true;
    // After an overflow the loop goes on without adding, so that `end` still points past all the
    // digits.
    if (!overflow) value = value * b + digit;
  }
  // Without a single digit, the end is the start of the text, before any spaces or sign that were
  // skipped.
  if (end != nullptr) *end = const_cast<char*>(any ? p : text);
  if (overflow) {
    errno = ERANGE;
    return limit;
  }
  return value;
}

template <typename T>
T parse_signed(const char* text, char** end, int base) {
  using U = std::make_unsigned_t<T>;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  bool negative = false;
  // A negative number may be one larger in magnitude, so that the type's lowest value can be read.
  const std::uint64_t magnitude = parse_number(text, end, base, kMax, kMax + 1, negative);
  const auto bits = static_cast<U>(magnitude);
  // Negating in the unsigned type avoids signed overflow: for a 32-bit long, magnitude 2147483648
  // negates to the same bits, which are the lowest value. An overflow arrives as the limit and so
  // becomes the highest or lowest value.
  return static_cast<T>(negative ? static_cast<U>(0U - bits) : bits);
}

// Both limits are the type's maximum, since a minus sign does not change the range of magnitudes;
// "-5" read as a 32-bit unsigned long gives 4294967291.
template <typename T>
T parse_unsigned(const char* text, char** end, int base) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  bool negative = false;
  const std::uint64_t magnitude = parse_number(text, end, base, kMax, kMax, negative);
  // C reads "-1" as the unsigned type's negation of 1; an overflow stays the largest value.
  const auto bits = static_cast<T>(magnitude);
  return negative && magnitude != kMax ? static_cast<T>(0U - bits) : bits;
}

using Compare = int (*)(const void*, const void*);

// A stable merge sort, so that equal elements keep their order as the GNU C library's qsort
// keeps them; with no memory for the merge, an insertion sort (stable too, slower).
void merge_sort(unsigned char* base, std::size_t n, std::size_t size, Compare compare,
                unsigned char* spare) {
  if (n < 2) return;
  const std::size_t half = n / 2;
  merge_sort(base, half, size, compare, spare);
  merge_sort(base + half * size, n - half, size, compare, spare);
  // Only the left half is moved aside, so `spare` needs room for n / 2 elements. The merge fills
  // `base` from the front and cannot overrun unread right elements: `to` equals i + (j - half),
  // which stays below j while left elements remain.
  std::memcpy(spare, base, half * size);
  std::size_t i = 0;
  std::size_t j = half;
  std::size_t to = 0;
  while (i < half && j < n) {
    // The right element goes first only if it is strictly smaller; on a tie the left one does,
    // which keeps the sort stable.
    if (compare(base + j * size, spare + i * size) < 0) {
      std::memmove(base + to++ * size, base + j++ * size, size);
    } else {
      std::memcpy(base + to++ * size, spare + i++ * size, size);
    }
  }
  // Left elements that remain go to the end; right ones that remain are already in place. Sorting
  // 3, 1, 2 sets 3 aside, moves 1 and 2 down, and this copies the 3 behind them.
  std::memcpy(base + to * size, spare + i * size, (half - i) * size);
}

void insertion_sort(unsigned char* base, std::size_t n, std::size_t size, Compare compare) {
  for (std::size_t i = 1; i < n; ++i) {
    // Each element sinks by swaps with its neighbour, byte by byte since its size is known only at
    // run time. Equal neighbours are not swapped, so their order stays.
    for (std::size_t j = i; j > 0 && compare(base + (j - 1) * size, base + j * size) > 0; --j) {
      unsigned char* a = base + (j - 1) * size;
      unsigned char* b = base + j * size;
      for (std::size_t k = 0; k < size; ++k) {
        const unsigned char t = a[k];
        a[k] = b[k];
        b[k] = t;
      }
    }
  }
}

}  // namespace

namespace wendril::dos {

// The count drops before each call, so the last registered runs first, a function that itself
// calls exit is not run twice, and one registered meanwhile runs next.
void run_exit_functions() {
  while (exit_function_count > 0) exit_functions[--exit_function_count]();
}

}  // namespace wendril::dos

extern "C" {

void* malloc(std::size_t size) noexcept {
  void* block = program_heap().allocate(size);
  if (block == nullptr) errno = ENOMEM;
  return block;
}

void* calloc(std::size_t count, std::size_t size) noexcept {
  // Without this test the product could wrap to a small number, and the caller would get a block
  // far shorter than it asked for.
  if (size != 0 && count > static_cast<std::size_t>(-1) / size) {
    errno = ENOMEM;
    return nullptr;
  }
  void* block = malloc(count * size);
  if (block != nullptr) std::memset(block, 0, count * size);
  return block;
}

void free(void* block) noexcept { program_heap().release(block); }

void* realloc(void* block, std::size_t size) noexcept {
  if (block == nullptr) return malloc(size);
  if (size == 0) {
    free(block);
    return nullptr;
  }
  const std::size_t had = wendril::dos::Heap::block_size(block);
  // A block that is large enough already is returned unchanged, so shrinking gives no memory back.
  if (size <= had) return block;
  void* moved = malloc(size);
  if (moved == nullptr) return nullptr;  // the old block stays as it was
  std::memcpy(moved, block, had);
  free(block);
  return moved;
}

long strtol(const char* __restrict text, char** __restrict end, int base) noexcept {
  return parse_signed<long>(text, end, base);
}
long long strtoll(const char* __restrict text, char** __restrict end, int base) noexcept {
  return parse_signed<long long>(text, end, base);
}
unsigned long strtoul(const char* __restrict text, char** __restrict end, int base) noexcept {
  return parse_unsigned<unsigned long>(text, end, base);
}
unsigned long long strtoull(const char* __restrict text, char** __restrict end, int base) noexcept {
  return parse_unsigned<unsigned long long>(text, end, base);
}
int atoi(const char* text) noexcept { return static_cast<int>(strtol(text, nullptr, 10)); }
long atol(const char* text) noexcept { return strtol(text, nullptr, 10); }
long long atoll(const char* text) noexcept { return strtoll(text, nullptr, 10); }

// The lowest value of each of these types has no positive counterpart, so callers must not pass
// it.
int abs(int n) noexcept { return n < 0 ? -n : n; }
long labs(long n) noexcept { return n < 0 ? -n : n; }
long long llabs(long long n) noexcept { return n < 0 ? -n : n; }
// Division rounds toward zero and the remainder takes the sign of n: div(-7, 2) gives -3 and -1.
div_t div(int n, int d) noexcept { return {n / d, n % d}; }
ldiv_t ldiv(long n, long d) noexcept { return {n / d, n % d}; }
lldiv_t lldiv(long long n, long long d) noexcept { return {n / d, n % d}; }

void qsort(void* base, std::size_t n, std::size_t size, Compare compare) {
  if (n < 2 || size == 0) return;
  auto* bytes = static_cast<unsigned char*>(base);
  // Taken straight from the heap and not through malloc, so that a lack of memory, which the
  // insertion sort makes up for, does not set errno.
  auto* spare = static_cast<unsigned char*>(program_heap().allocate((n / 2) * size));
  if (spare == nullptr) {
    insertion_sort(bytes, n, size, compare);
    return;
  }
  merge_sort(bytes, n, size, compare, spare);
  program_heap().release(spare);
}

void* bsearch(const void* key, const void* base, std::size_t n, std::size_t size, Compare compare) {
  const auto* bytes = static_cast<const unsigned char*>(base);
  std::size_t low = 0;
  std::size_t high = n;
  // The match, if there is one, lies in [low, high). The elements must be in the order `compare`
  // gives, and the key is always its first argument; among equal elements, whichever is met first
  // is returned.
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const int order = compare(key, bytes + middle * size);
    if (order == 0) return const_cast<unsigned char*>(bytes + middle * size);
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return nullptr;
}

int rand() noexcept { return random_numbers().next(); }
void srand(unsigned seed) noexcept { random_numbers().seed(seed); }

// The value is copied out of the DOS environment (another segment) into a buffer that the next
// call may reuse, as C allows.
char* getenv(const char* name) noexcept {
  static char* value = nullptr;
  static std::size_t room = 0;
  const std::size_t length = wendril::dos::environment_length(name);
  if (length == static_cast<std::size_t>(-1)) return nullptr;
  // The buffer only grows, and growing may move it, so a pointer from an earlier call must not be
  // used after the next. If there is no memory, the old buffer and its size stay valid for later
  // calls.
  if (length + 1 > room) {
    void* bigger = realloc(value, length + 1);
    if (bigger == nullptr) return nullptr;
    value = static_cast<char*>(bigger);
    room = length + 1;
  }
  wendril::dos::environment_value(name, value, room);
  return value;
}

int atexit(void (*function)()) noexcept {
  if (exit_function_count == kMostExitFunctions) return -1;
  exit_functions[exit_function_count++] = function;
  return 0;
}

}  // extern "C"
