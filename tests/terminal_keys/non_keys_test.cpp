// What is not a key never becomes one: control sequences longer than a key may be, mouse reports,
// strings (OSC, DCS, APC, PM) to their end, and the rest of a sequence whose start a flush threw
// away, however the bytes are cut into reads. And bytes of an 8-bit character set read as its
// characters.
#include <cstdint>
#include <string>
#include <vector>

#include "key_cases.h"

namespace wendril::terminal::test {
namespace {

constexpr std::uint16_t kQ = 0x1071;  // 'q', typed after each case: it must come through alone

// A caller like the terminal host: the bytes and the decoder's state kept from read to read; the
// timeout passes only once every read is in.
std::vector<std::uint16_t> decode_reads(const std::vector<std::string>& reads,
                                        KeyDecoderState state = {},
                                        const KeyDecoderOptions& options = {}) {
  std::vector<std::uint16_t> words;
  std::string buffer;
  for (std::size_t next = 0;;) {
    const bool timed_out = next == reads.size();
    const KeyResult r = decode_key(as_bytes(buffer), timed_out, options, state);
    if (r.status == KeyStatus::kNeedMore) {
      if (timed_out) break;
      buffer += reads[next++];
      continue;
    }
    if (r.status == KeyStatus::kKey) words.push_back(r.word);
    buffer.erase(0, r.length);
  }
  return words;
}

// Every way of cutting `bytes` in two reads, and one byte a read.
std::vector<std::vector<std::string>> cuts_of(const std::string& bytes) {
  std::vector<std::vector<std::string>> cuts = {{bytes}};
  for (std::size_t n = 1; n < bytes.size(); ++n)
    cuts.push_back({bytes.substr(0, n), bytes.substr(n)});
  std::vector<std::string> singles;
  for (const char c : bytes) singles.emplace_back(1, c);
  cuts.push_back(singles);
  return cuts;
}

struct NonKey {
  const char* what;
  std::string bytes;
};

TEST(NonKeys, NeverBecomeKeysHoweverTheyAreCut) {
  const std::string long_parameters = "\x1b[" + std::string(200, '1') + ";2A";
  const NonKey cases[] = {
      {"a control sequence longer than any key", long_parameters},
      {"SS3 with more digits than any key", "\x1bO12345P"},
      {"X10 mouse report", "\x1b[M !!"},
      {"X10 mouse report far right", "\x1b[M#\xe0\xf0"},
      {"UTF-8 mouse report (1005)", "\x1b[M \xc3\xa0\xc4\x80"},
      {"SGR mouse press (1006)", "\x1b[<0;10;5M"},
      {"SGR wheel past the picture", "\x1b[<65;300;100M"},
      {"SGR sideways wheel", "\x1b[<66;3;4M"},
      {"OSC ended by BEL", "\x1b]11;rgb:1111/2222/3333\x07"},
      {"OSC ended by ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\"},
      {"DCS", "\x1bP1$r0;1m\x1b\\"},
      {"APC", "\x1b_Gi=31;OK\x1b\\"},
      {"PM", "\x1b^private\x1b\\"},
      {"OSC holding UTF-8 and ESC-free junk", "\x1b]2;\xc3\xa9t\xc3\xa9 [A ;5~\x07"},
  };
  for (const NonKey& c : cases) {
    for (const std::vector<std::string>& reads : cuts_of(c.bytes + "q")) {
      EXPECT_EQ(decode_reads(reads), std::vector<std::uint16_t>{kQ})
          << c.what << ", first read [" << hex(reads[0]) << "]";
    }
  }
}

TEST(NonKeys, AStringOfAnyLengthIsThrownAwayAsItComes) {
  std::vector<std::string> reads = {"\x1b]52;c;"};
  for (int i = 0; i < 25; ++i) reads.push_back(std::string(4096, 'A'));
  reads.push_back("\x1b\\q");
  EXPECT_EQ(decode_reads(reads), std::vector<std::uint16_t>{kQ});
}

// Alone, the string introducers are the Alt keys they also are, once the timeout has passed.
TEST(NonKeys, StringIntroducersAloneAreAltKeys) {
  expect_case(wait("ESC ] before the timeout", "\x1b]"));
  expect_case(key("Alt-]", "\x1b]", 0x1BF0), true);
  expect_case(key("Alt-P", "\x1bP", 0x1900), true);
  expect_case(key("Alt-] before a control byte", "\x1b]\r", 0x1BF0, 2));
}

// The flush threw away the first part of a sequence (it was all the terminal had sent so far); the
// rest comes after it and is thrown away too.
TEST(NonKeys, TheRestOfASequenceCutByAFlushIsThrownAway) {
  struct Cut {
    const char* what;
    std::string flushed;
    std::string rest;
  };
  const Cut cases[] = {
      {"CSI with a modifier", "\x1b[1;5", "C"},
      {"ESC alone", "\x1b", "[A"},
      {"SS3", "\x1bO", "P"},
      {"Alt before a CSI", "\x1b\x1b[1;3", "A"},
      {"an overlong CSI", "\x1b[" + std::string(70, '1'), "9~"},
      {"a mouse report", "\x1b[M!", "!!"},
      {"a string", "xy\x1b]0;ti", "tle\x07"},
      {"ST of a string", "\x1b]0;title\x1b", "\\"},
  };
  for (const Cut& c : cases) {
    KeyDecoderState state;
    discard_keys(as_bytes(c.flushed), {}, state);
    EXPECT_EQ(decode_reads({c.rest + "q"}, state), std::vector<std::uint16_t>{kQ}) << c.what;
  }
  // A flush that ended after a whole key leaves nothing to throw away.
  KeyDecoderState state;
  discard_keys(as_bytes("\x1b[A"), {}, state);
  EXPECT_EQ(state, KeyDecoderState{});
  EXPECT_EQ(decode_reads({"[A"}, state), (std::vector<std::uint16_t>{0x1A5B, 0x1E41}));
}

// In an 8-bit locale a byte is one character of its set; C1 controls and what code page 437 lacks
// are no key.
// Where a byte with bit 7 set is no character, it is the key of its low seven bits with Alt:
// the 8-bit form of Alt (xterm's eightBitInput outside UTF-8, urxvt's meta8). In UTF-8 and the
// Latin sets such a byte is a character, and stays one.
TEST(EightBitMeta, IsAltWhereTheByteIsNoCharacter) {
  struct Typed {
    Codeset codeset;
    const char* bytes;
    std::vector<std::uint16_t> words;
  };
  const Typed cases[] = {
      {Codeset::kAscii, "\xf8", {0x2D00}},       // Alt-x
      {Codeset::kAscii, "\xe1q", {0x1E00, kQ}},  // Alt-a, then q
      {Codeset::kAscii, "\xb1", {0x7800}},       // Alt-1
      {Codeset::kAscii, "\xc1", {0x1E00}},       // Alt-Shift-A: the Alt word
      {Codeset::kAscii, "\xa0", {0x3920}},       // Alt-Space
      {Codeset::kAscii, "\xff", {0x0EF0}},       // Alt-Backspace (enhanced)
      {Codeset::kAscii, "\x8dq", {kQ}},          // Alt-Ctrl-M is told by no byte
      {Codeset::kLatin1, "\xf8", {0x00ED}},      // ø, a character here (CP437 ED)
      {Codeset::kUtf8, "\xc3\xb8", {0x00ED}},    // ø as UTF-8
      {Codeset::kUtf8, "\xf8q", {kQ}},           // never a UTF-8 byte: dropped
  };
  for (const Typed& c : cases) {
    KeyDecoderOptions options;
    options.codeset = c.codeset;
    EXPECT_EQ(decode_reads({c.bytes}, {}, options), c.words) << hex(c.bytes);
  }
}

TEST(NonKeys, EightBitCharacterSets) {
  struct Typed {
    Codeset codeset;
    const char* bytes;
    std::vector<std::uint16_t> words;
  };
  const Typed cases[] = {
      {Codeset::kLatin1, "\xe9", {0x0082}},       // é
      {Codeset::kLatin1, "\xe4q", {0x0084, kQ}},  // ä
      {Codeset::kLatin1, "\xbd", {0x00AB}},       // ½
      {Codeset::kLatin1, "\xa4q", {kQ}},          // ¤: not on the PC
      {Codeset::kLatin1, "\x85q", {kQ}},          // a C1 control
      {Codeset::kLatin9, "\xe9", {0x0082}},       // é
      {Codeset::kLatin9, "\xbdq", {kQ}},          // œ in place of ½
      {Codeset::kLatin9, "\xa4q", {kQ}},          // €
      {Codeset::kAscii, "\x85q", {kQ}},           // no character, nor a key with Alt
      {Codeset::kUtf8, "\xc3\xa9", {0x0082}},     // é as UTF-8, for comparison
  };
  for (const Typed& c : cases) {
    KeyDecoderOptions options;
    options.codeset = c.codeset;
    EXPECT_EQ(decode_reads({c.bytes}, {}, options), c.words) << hex(c.bytes);
  }
}

}  // namespace
}  // namespace wendril::terminal::test
