// RUNTIME.COM: the DOS runtime checked on the PC itself, in real mode: the formatting cases of
// format_cases.h through snprintf (one line each: the result, a colon, the text), the memory
// functions on overlapping and unequal blocks, and the heap filled until new (nothrow) gives null,
// emptied and filled again. Everything goes to RUNTIME.OUT.
#include <cstdio>
#include <cstring>
#include <new>

#include "format_cases.h"
#include "wendril/dos/files.h"

namespace {

int out = -1;

void put(const char* text) { wendril::dos::write_handle(out, text, std::strlen(text)); }

struct DosSink {
  template <typename... Args>
  void operator()(const char* format, Args... args) {
    char text[200];
    const int n = std::snprintf(text, sizeof text, format, args...);
    char result[16];
    std::snprintf(result, sizeof result, "%d:", n);
    put(result);
    put(text);
    put("\n");
  }
};

void check(const char* name, bool ok) {
  put(name);
  put(ok ? " ok\n" : " FAILED\n");
}

void memory_functions() {
  char a[16] = "0123456789";
  std::memmove(a + 2, a, 8);  // up, overlapping
  check("memmove up", std::memcmp(a, "0101234567", 10) == 0);
  char b[16] = "0123456789";
  std::memmove(b, b + 3, 7);  // down, overlapping
  check("memmove down", std::memcmp(b, "3456789789", 10) == 0);
  char c[8];
  std::memset(c, 'z', sizeof c);
  check("memset", c[0] == 'z' && c[7] == 'z');
  std::memcpy(c, "abc", 3);
  check("memcpy", std::memcmp(c, "abczzzzz", 8) == 0);
  check("memcmp order", std::memcmp("ab", "ac", 2) < 0 && std::memcmp("\xff", "\x01", 1) > 0 &&
                            std::memcmp("same", "same", 4) == 0);
}

int fill_heap(void** blocks, int most) {
  int n = 0;
  while (n < most) {
    void* block = ::operator new(1000, std::nothrow);
    if (block == nullptr) break;
    std::memset(block, 0x5A, 1000);
    blocks[n++] = block;
  }
  return n;
}

void heap() {
  static void* blocks[128];
  const int first = fill_heap(blocks, 128);
  for (int i = 0; i < first; ++i) ::operator delete(blocks[i]);
  const int second = fill_heap(blocks, 128);
  for (int i = 0; i < second; ++i) ::operator delete(blocks[i]);
  check("heap gives null when full", first > 0 && first < 128);
  check("heap space comes back whole", second == first);
  // One large block now fits where the thousand-byte ones were.
  void* large = ::operator new(static_cast<std::size_t>(first) * 1000, std::nothrow);
  check("heap joins what was freed", large != nullptr);
  ::operator delete(large);
}

}  // namespace

int main() {
  out = wendril::dos::create_file("RUNTIME.OUT");
  if (out < 0) return 2;
  DosSink sink;
  wendril::probes::format_cases(sink);
  memory_functions();
  heap();
  wendril::dos::close_handle(out);
  return 0;
}
