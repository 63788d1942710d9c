// Tables of key decoder cases: the bytes a terminal sends and what the decoder must make of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "wendril/terminal/key_decoder.h"

namespace wendril::terminal::test {

inline std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A column for which the PC stores no word: the decoder must discard the bytes.
inline constexpr std::uint32_t kNone = 0x10000;

struct Case {
  std::string_view what;
  std::string_view bytes;
  KeyStatus status;
  std::uint16_t word;  // when status is kKey
  std::size_t length;  // bytes used; 0 stands for all of them
};

// A key that uses `length` bytes (all when 0); kNone turns the case into a discard.
constexpr Case key(std::string_view what, std::string_view bytes, std::uint32_t word,
                   std::size_t length = 0) {
  if (word == kNone) return {what, bytes, KeyStatus::kDiscard, 0, length};
  return {what, bytes, KeyStatus::kKey, static_cast<std::uint16_t>(word), length};
}
constexpr Case drop(std::string_view what, std::string_view bytes, std::size_t length = 0) {
  return {what, bytes, KeyStatus::kDiscard, 0, length};
}
constexpr Case wait(std::string_view what, std::string_view bytes) {
  return {what, bytes, KeyStatus::kNeedMore, 0, 0};
}

inline std::string describe(KeyStatus status, std::uint16_t word, std::size_t length) {
  char text[48];
  switch (status) {
    case KeyStatus::kKey:
      std::snprintf(text, sizeof text, "key %04X, %zu bytes", word, length);
      break;
    case KeyStatus::kDiscard:
      std::snprintf(text, sizeof text, "discard %zu bytes", length);
      break;
    case KeyStatus::kNeedMore:
      std::snprintf(text, sizeof text, "need more (%zu)", length);
      break;
    case KeyStatus::kMouse:
      std::snprintf(text, sizeof text, "mouse report, %zu bytes", length);
      break;
  }
  return text;
}

inline std::string hex(std::string_view bytes) {
  std::string out;
  char text[4];
  for (const char c : bytes) {
    std::snprintf(text, sizeof text, "%02X ", static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += text;
  }
  return out;
}

inline void expect_case(const Case& c, bool timed_out = false,
                        const KeyDecoderOptions& options = {}) {
  const KeyResult r = decode_key(as_bytes(c.bytes), timed_out, options);
  const std::size_t length = c.status == KeyStatus::kNeedMore ? 0
                             : c.length != 0                  ? c.length
                                                              : c.bytes.size();
  const std::uint16_t word = c.status == KeyStatus::kKey ? c.word : 0;
  EXPECT_EQ(describe(r.status, r.status == KeyStatus::kKey ? r.word : 0, r.length),
            describe(c.status, word, length))
      << c.what << " [" << hex(c.bytes) << "]" << (timed_out ? " after the timeout" : "");
}

template <typename Cases>
void expect_cases(const Cases& cases, bool timed_out = false,
                  const KeyDecoderOptions& options = {}) {
  for (const Case& c : cases) expect_case(c, timed_out, options);
}

}  // namespace wendril::terminal::test
