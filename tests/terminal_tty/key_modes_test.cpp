// The modes the session sets for the keys while it runs (Alt as ESC first, xterm's 1036; the
// keypad's application mode, DECKPAM) only once the terminal has said how it had them, and puts
// back as it said on every way out; and the screen cleared before the alternate screen is left.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "probe_child.h"
#include "pty_child.h"
#include "wendril/terminal/controls.h"

namespace wendril::test {
namespace {

constexpr std::string_view kMetaOn = "\x1b[?1036h";
constexpr std::string_view kMetaOff = "\x1b[?1036l";
constexpr std::string_view kApplicationKeypad = "\x1b=";
constexpr std::string_view kNumericKeypad = "\x1b>";
constexpr std::string_view kClear = "\x1b[H\x1b[2J";

bool has(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

struct ModesCase {
  const char* name;
  std::string term;
  int meta;  // the DECRPM answers for 1036 and 66; -1 none
  int keypad;
  bool meta_changed;    // 1036 set while running and reset on leaving
  bool keypad_changed;  // DECKPAM while running, DECKPNM on leaving
};

// A mode is changed only where the terminal reported it off, and put back so; one it did not
// report is left alone (zutty answers nothing of 1036, and a reset there changes its Alt key),
// except the keypad, which every terminal starts numeric.
TEST(KeyModes, ChangedOnlyWhereReportedAndPutBackAsTheyWere) {
  const ModesCase cases[] = {
      {"xterm, both off", "xterm-256color", 2, 2, true, true},
      {"xterm, metaSendsEscape on", "xterm-256color", 1, 2, false, true},
      {"keypad already in application mode", "xterm-256color", 2, 1, true, false},
      {"1036 permanently set", "xterm-256color", 3, 2, false, true},
      {"1036 not recognised", "xterm-256color", 0, 2, false, true},
      {"no answers (rxvt-unicode, zutty)", "rxvt-unicode-256color", -1, -1, false, true},
      {"Linux console: keypad left alone", "linux", -1, -1, false, false},
  };
  for (const ModesCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = probe_options({"wait", "return"});
    options.env = probe_environment({"TERM=" + c.term});
    options.answers->meta_sends_escape = c.meta;
    options.answers->application_keypad = c.keypad;
    PtyChild child(options);
    ASSERT_TRUE(ready(child));
    const std::string started = child.output();
    // Asked for after the queries, so that the answers tell the terminal's own setting.
    const std::size_t queried = started.find("\x1b[?1036$p");
    ASSERT_NE(queried, std::string::npos) << "1036 is queried";
    ASSERT_NE(started.find("\x1b[?66$p"), std::string::npos) << "DECNKM is queried";
    const std::size_t meta_on = started.find(kMetaOn);
    EXPECT_EQ(meta_on != std::string::npos, c.meta_changed);
    if (meta_on != std::string::npos) {
      EXPECT_GT(meta_on, queried);
    }
    EXPECT_EQ(has(started.substr(queried), kApplicationKeypad), c.keypad_changed);

    ASSERT_TRUE(child.write("k"));
    ASSERT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
    const std::string& out = child.output();
    const std::string_view leaving =
        std::string_view(out).substr(out.rfind(terminal::controls::kResetPen));
    EXPECT_EQ(has(leaving, kMetaOff), c.meta_changed) << "1036 put back";
    EXPECT_FALSE(has(leaving, kMetaOn));
    EXPECT_EQ(has(leaving, kNumericKeypad), c.keypad_changed);
    EXPECT_TRUE(ends_with(out, std::string(kClear) + std::string(kLeaveTail)))
        << "the picture is cleared before the alternate screen is left";
  }
}

// A stop gives the modes back too, and continuing takes them again.
TEST(KeyModes, StopPutsThemBackAndContinueTakesThemAgain) {
  PtyOptions options = probe_options({"wait", "return"});
  options.job_control = true;
  options.answers->meta_sends_escape = 2;
  options.answers->application_keypad = 2;
  PtyChild child(options);
  ASSERT_TRUE(ready(child));
  child.signal(SIGTSTP);
  ASSERT_TRUE(child.next_job_status(kPatience).has_value());
  child.pump_for(std::chrono::milliseconds(20));
  std::string out = child.output();
  std::string_view leaving = std::string_view(out).substr(out.rfind(terminal::controls::kResetPen));
  EXPECT_TRUE(has(leaving, kMetaOff));
  EXPECT_TRUE(has(leaving, kNumericKeypad));
  const std::size_t stopped_at = out.size();

  child.signal(SIGCONT);
  ASSERT_TRUE(child.next_job_status(kPatience).has_value());
  ASSERT_TRUE(child.pump_until(
      [&] {
        const std::string_view again = std::string_view(child.output()).substr(stopped_at);
        return has(again, kMetaOn) && has(again, kApplicationKeypad);
      },
      kPatience));
  ASSERT_TRUE(child.write("k"));
  EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
}

}  // namespace
}  // namespace wendril::test
