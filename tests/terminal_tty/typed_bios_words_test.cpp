// Keys typed into a real terminal reach the program as BIOS words: a few per terminal family,
// sequences split across reads, the lone Esc after its timeout, and the DOS flush of type-ahead.
// The probe reads with int 16h 00h, so the words are what that function hands over (grey keys
// with character 00, enhanced-only keys dropped).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "probe_child.h"
#include "pty_child.h"

namespace wendril::test {
namespace {

using namespace std::chrono_literals;

struct Step {
  std::string bytes;
  std::chrono::milliseconds pause{0};  // before the next step
};

struct KeyCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> words;
};

const std::vector<KeyCase>& key_cases() {
  static const std::vector<KeyCase> cases = {
      // Single bytes.
      {"letter", {{"a"}}, {"1E61"}},
      {"capital", {{"A"}}, {"1E41"}},
      {"Enter", {{"\r"}}, {"1C0D"}},
      {"Tab", {{"\t"}}, {"0F09"}},
      {"Backspace is the terminal's erase character", {{"\x7f"}}, {"0E08"}},
      {"the other one is Ctrl-H", {{"\x08"}}, {"2308"}},
      {"Ctrl-A", {{"\x01"}}, {"1E01"}},
      {"Ctrl-C is an ordinary key to the BIOS", {{"\x03"}}, {"2E03"}},
      {"Ctrl-Z does not stop the program", {{"\x1a"}}, {"2C1A"}},
      // xterm, both cursor-key modes.
      {"xterm Up", {{"\x1b[A"}}, {"4800"}},
      {"xterm Up, DECCKM", {{"\x1bOA"}}, {"4800"}},
      {"xterm F1", {{"\x1bOP"}}, {"3B00"}},
      {"xterm Ctrl-Left", {{"\x1b[1;5D"}}, {"7300"}},
      {"xterm Delete", {{"\x1b[3~"}}, {"5300"}},
      {"xterm Shift-Tab", {{"\x1b[Z"}}, {"0F00"}},
      {"xterm Shift-F5", {{"\x1b[15;2~"}}, {"5800"}},
      {"xterm Alt-F1", {{"\x1b[1;3P"}}, {"6800"}},
      {"xterm Ctrl-PgUp", {{"\x1b[5;5~"}}, {"8400"}},
      {"keypad Enter, application mode", {{"\x1bOM"}}, {"1C0D"}},
      // The Linux console and rxvt.
      {"Linux F1", {{"\x1b[[A"}}, {"3B00"}},
      {"Linux Home", {{"\x1b[1~"}}, {"4700"}},
      {"rxvt Home", {{"\x1b[7~"}}, {"4700"}},
      {"rxvt Ctrl-End", {{"\x1b[8^"}}, {"7500"}},
      // Alt as an ESC prefix.
      {"Alt-x", {{"\x1bx"}}, {"2D00"}},
      {"Alt-1",
       {{"\x1b"
         "1"}},
       {"7800"}},
      // The kitty keyboard protocol.
      {"kitty Esc", {{"\x1b[27u"}}, {"011B"}},
      {"kitty Ctrl-c", {{"\x1b[99;5u"}}, {"2E03"}},
      {"kitty Alt-x", {{"\x1b[120;3u"}}, {"2D00"}},
      // Typed Unicode characters with a code page 437 code.
      {"e acute", {{"\xc3\xa9"}}, {"0082"}},
      {"light shade", {{"\xe2\x96\x91"}}, {"00B0"}},
      // Several keys in one read, and one key across several.
      {"three keys at once", {{"x\x1b[By"}}, {"2D78", "5000", "1579"}},
      {"sequence split across reads", {{"\x1b[1", 5ms}, {";5", 5ms}, {"C"}}, {"7400"}},
      {"UTF-8 split across reads", {{"\xc3", 5ms}, {"\xa9"}}, {"0082"}},
      // A lone ESC is Esc once nothing follows for the timeout; what comes later is a key of its
      // own.
      {"lone Esc", {{"\x1b", 300ms}, {"b"}}, {"011B", "3062"}},
      {"unknown sequence swallowed whole", {{"\x1b[99;99~z"}}, {"2C7A"}},
  };
  return cases;
}

TEST(TerminalKeys, TypedKeysArriveAsBiosWords) {
  std::size_t total = 0;
  for (const KeyCase& c : key_cases()) total += c.words.size();
  PtyChild child(probe_options({"keys", std::to_string(total)}));
  ASSERT_TRUE(ready(child));
  for (const KeyCase& c : key_cases()) {
    SCOPED_TRACE(c.name);
    for (const Step& step : c.steps) {
      ASSERT_TRUE(child.write(step.bytes));
      child.pump_for(step.pause);
    }
    for (const std::string& word : c.words) {
      const std::optional<std::string> got = child.next_report(2000ms);
      ASSERT_TRUE(got.has_value()) << "no word for " << c.name;
      EXPECT_EQ(*got, word);
    }
  }
  const ExitStatus status = child.wait_exit(kPatience);
  ASSERT_FALSE(status.timed_out);
  EXPECT_EQ(status, ExitStatus::exited_with(0));
}

// More is typed than the BIOS buffer holds (15 keys): nothing is lost, the rest waits in the
// terminal and comes in order.
TEST(TerminalKeys, TypeAheadBeyondTheBufferIsKeptInOrder) {
  const std::string typed = "abcdefghijklmnopqrstuvwxyz0123456789";
  PtyChild child(probe_options({"keys", std::to_string(typed.size())}));
  ASSERT_TRUE(ready(child));
  ASSERT_TRUE(child.write(typed));
  std::string got;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const std::optional<std::string> word = child.next_report(kPatience);
    ASSERT_TRUE(word.has_value()) << "after " << got;
    got += static_cast<char>(std::stoi(word->substr(2), nullptr, 16));
  }
  EXPECT_EQ(got, typed);
  EXPECT_FALSE(child.wait_exit(kPatience).timed_out);
}

// The DOS flush throws away the buffer and what the terminal still holds: the keys typed after the
// first, more than the buffer's fifteen.
TEST(TerminalKeys, DosFlushDiscardsEverythingTypedAhead) {
  PtyChild child(probe_options({"flush"}));
  ASSERT_TRUE(ready(child));
  ASSERT_TRUE(child.write("g" + std::string(40, 'x')));
  EXPECT_EQ(child.next_report(kPatience), "2267");
  EXPECT_EQ(child.next_report(kPatience), "flushed");
  ASSERT_TRUE(child.write("k"));
  EXPECT_EQ(child.next_report(kPatience), "256B");
  EXPECT_FALSE(child.wait_exit(kPatience).timed_out);
}

}  // namespace
}  // namespace wendril::test
