// The DOS environment block (its segment at PSP offset 2Ch): NAME=value strings, each ending with a
// zero, an empty string after the last, then (DOS 3 and later) a count word and the program's
// own path. It lies outside the program's segment, so it is read a byte at a time.
#include <cstring>

#include "wendril/dos/interrupt.h"
#include "wendril/dos/program.h"

namespace wendril::dos {
namespace {

constexpr std::uint16_t kPspEnvironment = 0x2C;
constexpr std::uint16_t kMostEnvironment = 0x8000;  // 32 KiB
constexpr long kNone = -1;

std::uint16_t environment_segment() { return far_load16(program_segment(), kPspEnvironment); }

// Where the string at `at` ends (its zero).
std::uint16_t string_end(std::uint16_t segment, std::uint16_t at) {
  while (at < kMostEnvironment && far_load8(segment, at) != 0) ++at;
  return at;
}

// Where the value of `name` starts, or kNone.
long find_value(const char* name) {
  const std::uint16_t segment = environment_segment();
  if (segment == 0) return kNone;
  const std::size_t name_length = std::strlen(name);
  for (std::uint16_t at = 0; at < kMostEnvironment && far_load8(segment, at) != 0;) {
    std::size_t i = 0;
    while (i < name_length && far_load8(segment, static_cast<std::uint16_t>(at + i)) ==
                                  static_cast<std::uint8_t>(name[i])) {
      ++i;
    }
    const auto after = static_cast<std::uint16_t>(at + i);
    if (i == name_length && far_load8(segment, after) == '=') return after + 1;
    at = static_cast<std::uint16_t>(string_end(segment, at) + 1);
  }
  return kNone;
}

std::size_t copy_string(std::uint16_t segment, std::uint16_t from, char* out, std::size_t size) {
  std::size_t n = 0;
  for (std::uint8_t c; n + 1 < size && (c = far_load8(segment, from)) != 0; ++from, ++n) {
    out[n] = static_cast<char>(c);
  }
  out[n] = '\0';
  return n;
}

}  // namespace

std::size_t environment_length(const char* name) {
  const long at = find_value(name);
  if (at == kNone) return static_cast<std::size_t>(-1);
  const auto from = static_cast<std::uint16_t>(at);
  return static_cast<std::size_t>(string_end(environment_segment(), from) - from);
}

bool environment_value(const char* name, char* out, std::size_t size) {
  const long at = find_value(name);
  if (at == kNone || size == 0) return false;
  copy_string(environment_segment(), static_cast<std::uint16_t>(at), out, size);
  return true;
}

std::size_t program_path(char* out, std::size_t size) {
  const std::uint16_t segment = environment_segment();
  if (segment == 0 || size == 0) return 0;
  std::uint16_t at = 0;
  while (at < kMostEnvironment && far_load8(segment, at) != 0) {
    at = static_cast<std::uint16_t>(string_end(segment, at) + 1);
  }
  // The empty string, then the count of strings that follow (1: the path).
  at = static_cast<std::uint16_t>(at + 1);
  if (at + 2 >= kMostEnvironment || far_load16(segment, at) == 0) {
    out[0] = '\0';
    return 0;
  }
  return copy_string(segment, static_cast<std::uint16_t>(at + 2), out, size);
}

}  // namespace wendril::dos
