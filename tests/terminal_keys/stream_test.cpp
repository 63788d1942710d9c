// The decoder over a byte stream: the Esc timeout, sequences split across reads, and input that
// is no key at all.
#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "key_cases.h"

namespace wendril::terminal::test {
namespace {

// Checks when the decoder waits, when it settles and how many bytes it then uses, first on fixed
// sequences and later on random ones. The EscRules tables judge single calls on either side of the
// timeout. kSequences feeds both a test of every prefix and a stream that decode_in_chunks reads
// piece by piece, keeping unused bytes for the next call. expect_contract holds the rules for
// arbitrary input, and the random tests use fixed seeds so that a failure can be repeated. No call
// here passes a KeyDecoderState, so each answer rests on the bytes, the timeout and the options.
TEST(EscRules, BeforeTheTimeout) {
  // A last argument shorter than the bytes means the rest is left for the next call: ESC ESC x
  // uses 2 bytes and leaves x. ESC is written in octal because such an escape ends after three
  // digits, so the bytes of Alt-1 are ESC and 1.
  constexpr std::array kCases = {
      wait("ESC alone", "\033"),
      wait("CSI introducer", "\033["),
      wait("SS3 introducer", "\033O"),
      wait("ESC ESC", "\033\033"),
      wait("ESC ESC [", "\033\033["),
      wait("ESC ESC O", "\033\033O"),
      wait("CSI with a parameter", "\033[1"),
      wait("CSI with a modifier", "\033[1;5"),
      wait("SS3 with a modifier", "\033O5"),
      wait("Linux console F-key introducer", "\033[["),
      wait("bracketed paste marker", "\033[200"),
      wait("a report", "\033[?64;1"),
      wait("Alt and an unfinished character", "\033\xC3"),
      key("Alt-x", "\033x", 0x2D00),
      key("Alt-X", "\033X", 0x2D00),
      key("Alt-1", "\0331", 0x7800),
      key("Alt-Enter", "\033\r", 0x1CF0),
      key("Alt-Ctrl-A", "\033\x01", 0x1E00),
      key("Alt-Space", "\033 ", 0x3920),
      key("Alt-Esc before a key", "\033\033x", 0x01F0, 2),
      key("Alt-Esc before ESC", "\033\033\033", 0x01F0, 2),
      // A byte that cannot go on a sequence ends it, as the timeout would.
      key("Alt-[ before a control byte", "\033[\r", 0x1AF0, 2),
      key("Alt-O before a control byte", "\033O\r", 0x1800, 2),
      key("Alt-[ before a sequence", "\033[\033[A", 0x1AF0, 2),
      drop("an unknown SS3 final", "\033Oz"),
      drop("SS3 with too many digits", "\033O1234A"),
      drop("a CSI cut short by ESC", "\033[1\033[A", 3),
      drop("a CSI cut short by an 8-bit byte", "\033[1;5\xC3\xA9", 5),
      drop("Alt and a character the PC cannot take with Alt", "\033\xC3\xA9"),
      key("the first of two sequences", "\033[A\033[B", 0x48E0, 3),
  };
  expect_cases(kCases);
}

TEST(EscRules, AfterTheTimeout) {
  // No case may wait any more: what began a sequence becomes an Alt key or is dropped whole. In
  // the last case the key uses 1 byte and the ESC behind it stays in the buffer.
  constexpr std::array kCases = {
      key("Esc", "\033", 0x011B),
      key("Alt-[", "\033[", 0x1AF0),
      key("Alt-O", "\033O", 0x1800),
      key("Alt-Esc", "\033\033", 0x01F0),
      key("Alt before Alt-[", "\033\033[", 0x1AF0),
      drop("unfinished CSI", "\033[1"),
      drop("unfinished CSI with a modifier", "\033[1;5"),
      drop("unfinished SS3", "\033O5"),
      drop("unfinished Linux console F-key", "\033[["),
      drop("Alt and an unfinished sequence", "\033\033[1"),
      drop("Alt and an unfinished character", "\033\xC3"),
      key("a complete sequence", "\033[A", 0x48E0),
      key("a key before ESC", "a\033", 0x1E61, 1),
  };
  expect_cases(kCases, true);
}

// A run of 64 parameter bytes must still wait and one of 70 must be thrown away, even though the
// timeout has not passed.
TEST(EscRules, OverlongSequencesGoWhole) {
  const std::string digits(70, '1');
  const std::string with_final = "\033[" + digits + "A";
  const std::string unfinished = "\033[" + digits;
  // The control byte may be a key of its own, so the discard stops before it: 72 of the 73 bytes.
  const std::string cut = "\033[" + digits + "\x01";
  const std::string at_limit = "\033[" + std::string(64, '1');
  expect_case(drop("with a final", with_final));
  expect_case(drop("without a final yet", unfinished));
  expect_case(drop("cut short by a control byte", cut, cut.size() - 1));
  expect_case(wait("64 parameter bytes may still be a report", at_limit));
  // One call swallows a run of any length, so a flood costs linear time.
  const std::string flood = "\033[" + std::string(100000, '9') + "~";
  // All 100003 bytes must come back as the length of a single discard.
  expect_case(drop("a flood of parameter bytes", flood));
}

// Has no length, unlike Case, because each row is used up whole; word is 0 for a discard.
struct Sequence {
  std::string_view what;
  std::string_view bytes;
  KeyStatus status;
  std::uint16_t word;
};

// Multi-byte keys and non-keys from every family: all of their bytes belong together.
constexpr std::array<Sequence, 22> kSequences = {{
    {"xterm Up", "\033[A", KeyStatus::kKey, 0x48E0},
    {"xterm F1", "\033OP", KeyStatus::kKey, 0x3B00},
    {"xterm Ctrl-Up", "\033[1;5A", KeyStatus::kKey, 0x8DE0},
    {"xterm Alt-F12", "\033[24;3~", KeyStatus::kKey, 0x8C00},
    {"xterm old Shift-F1", "\033O2P", KeyStatus::kKey, 0x5400},
    {"Linux F1", "\033[[A", KeyStatus::kKey, 0x3B00},
    {"rxvt Ctrl-Home", "\033[7^", KeyStatus::kKey, 0x77E0},
    {"rxvt Shift-Delete", "\033[3$", KeyStatus::kKey, 0x53E0},
    {"rxvt Alt-Up", "\033\033[A", KeyStatus::kKey, 0x9800},
    {"tmux Alt-Up", "\033\033OA", KeyStatus::kKey, 0x9800},
    {"mintty Esc", "\033O[", KeyStatus::kKey, 0x011B},
    {"kitty Shift-a", "\033[97:65;2u", KeyStatus::kKey, 0x1E41},
    {"kitty Ctrl-keypad Enter", "\033[57414;5u", KeyStatus::kKey, 0xE00A},
    {"kitty Ctrl-Up repeat", "\033[1;5:2A", KeyStatus::kKey, 0x8DE0},
    {"modifyOtherKeys Ctrl-Enter", "\033[27;5;13~", KeyStatus::kKey, 0x1C0A},
    {"keypad Enter", "\033OM", KeyStatus::kKey, 0xE00D},
    {"Alt-x", "\033x", KeyStatus::kKey, 0x2D00},
    {"light shade", "\xE2\x96\x91", KeyStatus::kKey, 0x00B0},
    {"emoji", "\xF0\x9F\x98\x80", KeyStatus::kDiscard, 0},
    {"paste start", "\033[200~", KeyStatus::kDiscard, 0},
    {"DA1 reply", "\033[?64;1;2;6;9;15;16;17;18;21;22;28c", KeyStatus::kDiscard, 0},
    {"kitty release", "\033[97;1:3u", KeyStatus::kDiscard, 0},
}};

// Settling on a prefix would break a key wherever a read happened to end. For xterm Up, ESC and
// ESC [ must wait, and only ESC [ A gives 48E0. A row with a prefix that is already a whole key
// cannot go into kSequences.
TEST(SplitWrites, EveryPrefixNeedsMore) {
  for (const Sequence& s : kSequences) {
    for (std::size_t n = 1; n < s.bytes.size(); ++n) {
      expect_case(wait(s.what, s.bytes.substr(0, n)));
    }
    expect_case({s.what, s.bytes, s.status, s.word, 0});
  }
}

// A caller like the terminal host: it keeps the bytes between reads, decodes while it can, and
// reads on when the decoder needs more; once the input is over it lets the timeout pass.
std::vector<std::uint16_t> decode_in_chunks(std::string_view stream,
                                            const std::vector<std::size_t>& chunks) {
  std::vector<std::uint16_t> words;
  std::string buffer;
  std::size_t at = 0;
  // Counts reads and wraps round the list, so chunks must not be empty and needs at least one size
  // above zero.
  std::size_t chunk = 0;
  bool timed_out = false;
  while (true) {
    // The view is made anew each round, since append and erase may move or shift the bytes.
    const KeyResult r = decode_key(as_bytes(buffer), timed_out);
    if (r.status == KeyStatus::kNeedMore) {
      if (at == stream.size()) {
        // Ends on an empty buffer, or when the decoder still waits after the timeout; the check
        // below the loop then fails on the bytes left over.
        if (buffer.empty() || timed_out) break;
        timed_out = true;
        continue;
      }
      const std::size_t n = std::min(chunks[chunk++ % chunks.size()], stream.size() - at);
      buffer.append(stream.substr(at, n));
      at += n;
      timed_out = false;
      continue;
    }
    if (r.status == KeyStatus::kKey) words.push_back(r.word);
    // Only the used bytes go. A result of length 0 would repeat this round for ever, so the loop
    // leans on the progress that expect_contract demands.
    buffer.erase(0, r.length);
  }
  EXPECT_TRUE(buffer.empty());
  return words;
}

TEST(SplitWrites, AnyChunkingGivesTheSameKeys) {
  std::string stream;
  std::vector<std::uint16_t> expected;
  for (const Sequence& s : kSequences) {
    stream += s.bytes;
    if (s.status == KeyStatus::kKey) expected.push_back(s.word);
    // A sequence that took a byte too many would swallow the q, and one that took too few would
    // put stray words before it.
    stream += "q";  // typed between the sequences
    expected.push_back(0x1071);
  }
  stream += "\033";  // a lone Esc at the end stands once the timeout has passed
  expected.push_back(0x011B);

  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> size(1, 9);
  std::vector<std::size_t> random_chunks(64);
  for (std::size_t& c : random_chunks) c = size(random);
  // From one byte a read to the whole stream in a single read, which 4096 is large enough for.
  for (const std::vector<std::size_t>& chunks :
       std::vector<std::vector<std::size_t>>{{1}, {2}, {3}, {5}, {4096}, random_chunks}) {
    EXPECT_EQ(decode_in_chunks(stream, chunks), expected) << "first chunk " << chunks[0];
  }
}

// The contract for any input: progress, bounds, and that a result rests only on the bytes it
// used (decoding exactly those bytes, with the timeout passed, gives the same answer).
void expect_contract(std::string_view input, bool timed_out, const KeyDecoderOptions& options) {
  const KeyResult r = decode_key(as_bytes(input), timed_out, options);
  const std::string where = "[" + hex(input) + "]" + (timed_out ? " timed out" : "");
  // With no bytes there is nothing to settle, so the answer is to wait even after the timeout.
  if (input.empty()) {
    ASSERT_EQ(r.status, KeyStatus::kNeedMore);
    ASSERT_EQ(r.length, 0u);
    return;
  }
  // Waiting is allowed only before the timeout and uses nothing. Once it passes, the same bytes
  // must settle and all be used: ESC [ 1 waits with length 0, then is discarded with length 3.
  if (r.status == KeyStatus::kNeedMore) {
    ASSERT_FALSE(timed_out) << where;
    ASSERT_EQ(r.length, 0u) << where;
    const KeyResult after = decode_key(as_bytes(input), true, options);
    ASSERT_NE(after.status, KeyStatus::kNeedMore) << where;
    ASSERT_EQ(after.length, input.size()) << where;
    return;
  }
  ASSERT_GE(r.length, 1u) << where;
  ASSERT_LE(r.length, input.size()) << where;
  // ESC [ before a carriage return gives 1AF0 and uses 2 bytes. Those 2 bytes alone would wait, so
  // the timeout is set here to get the same answer from them.
  const KeyResult alone = decode_key(as_bytes(input.substr(0, r.length)), true, options);
  ASSERT_EQ(describe(alone.status, alone.word, alone.length),
            describe(r.status, r.status == KeyStatus::kKey ? r.word : 0, r.length))
      << where;
}

// Random bytes drawn mostly from what sequences are made of, so the parsers are reached.
std::string random_input(std::mt19937& random, std::size_t length) {
  // Repeated characters are drawn more often, which makes introducers common.
  static constexpr std::string_view kAlphabet = "\033\033\033[[[OOO;;:0123456789~$^@uAaZRPMy?>< ";
  // One draw in four takes any byte at all, the other three take one from the alphabet.
  std::uniform_int_distribution<int> pick(0, 3);
  // Both bounds are inclusive, hence the minus one.
  std::uniform_int_distribution<std::size_t> from_alphabet(0, kAlphabet.size() - 1);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::string s;
  for (std::size_t i = 0; i < length; ++i) {
    s += pick(random) == 0 ? static_cast<char>(any_byte(random)) : kAlphabet[from_alphabet(random)];
  }
  return s;
}

TEST(Garbage, RandomInputKeepsTheContract) {
  std::mt19937 random(2024);
  std::uniform_int_distribution<std::size_t> length(0, 24);
  for (int i = 0; i < 20000; ++i) {
    const std::string input = random_input(random, length(random));
    KeyDecoderOptions options;
    // The two low bits of i walk through the four pairs of options: i = 0 gives 7F without a
    // report expected, i = 3 gives 08 with one.
    options.erase = (i & 1) != 0 ? 0x08 : 0x7F;
    options.position_report_expected = (i & 2) != 0;
    expect_contract(input, false, options);
    expect_contract(input, true, options);
    // A failed ASSERT leaves only expect_contract, so the loop has to stop itself at the first bad
    // input.
    if (HasFatalFailure()) return;
  }
}

TEST(Garbage, LongRandomBufferIsConsumedToTheEnd) {
  std::mt19937 random(99);
  std::uniform_int_distribution<int> any_byte(0, 255);
  for (const bool biased : {false, true}) {
    std::string input;
    if (biased) {
      input = random_input(random, 1 << 18);
    } else {
      for (int i = 0; i < (1 << 18); ++i) input += static_cast<char>(any_byte(random));
    }
    std::size_t at = 0;
    std::size_t steps = 0;
    while (at < input.size()) {
      const std::string_view rest = std::string_view(input).substr(at);
      KeyResult r = decode_key(as_bytes(rest), false);
      // The buffer already holds everything to come, so a wait can only be answered by the
      // timeout.
      if (r.status == KeyStatus::kNeedMore) r = decode_key(as_bytes(rest), true);
      ASSERT_NE(r.status, KeyStatus::kNeedMore);
      // Without progress the outer loop would never end.
      ASSERT_GE(r.length, 1u);
      ASSERT_LE(r.length, rest.size());
      at += r.length;
      ++steps;
    }
    EXPECT_EQ(at, input.size());
    EXPECT_GT(steps, 0u);
  }
}

TEST(Garbage, EmptyInputNeedsMore) {
  // An idle timeout on an empty buffer must not turn into an Esc key.
  const KeyResult r = decode_key({}, true);
  EXPECT_EQ(r.status, KeyStatus::kNeedMore);
  EXPECT_EQ(r.length, 0u);
}

}  // namespace
}  // namespace wendril::terminal::test
