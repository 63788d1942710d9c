// wendril-keys in a pseudo-terminal: each key typed as xterm sends it shows the enhanced read's
// word, the 84-key read's word (or ---- where an 84-key keyboard has no such key) and wgetch's
// answer; Esc twice ends it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "case_name.h"
#include "eventually.h"
#include "pty_child.h"

namespace wendril::test {
namespace {

using namespace std::chrono_literals;

constexpr int kLastLogRow = 22;  // keys appear on the log's last row and scroll up

PtyOptions viewer_options() {
  PtyOptions options;
  options.program = WENDRIL_KEYS_PATH;
  options.env = {"TERM=xterm-256color", "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  options.answer_queries = true;
  return options;
}

struct KeyCase {
  const char* name;
  const char* bytes;  // as xterm sends the key
  const char* row;    // how the log's last row starts
};

const KeyCase kKeyCases[] = {
    {"letter", "a", "1E61      1E61    a      0x61"},
    {"f1", "\x1bOP", "3B00      3B00           KEY_F(1)"},
    {"f11_only_on_the_enhanced_keyboard", "\x1b[23~",
     "8500      ----           0, then KEY_SCAN_F11"},
    {"f12", "\x1b[24~", "8600      ----           0, then KEY_SCAN_F12"},
    {"grey_up", "\x1b[A", "48E0      4800           KEY_UP"},
    {"ctrl_grey_up_only_on_the_enhanced_keyboard", "\x1b[1;5A",
     "8DE0      ----           0, then 0x8D (not in key_table)"},
    {"backspace", "\x7f", "0E08      0E08    ^H     KEY_BACKSPACE"},
};

class KeysViewerTest : public ::testing::TestWithParam<KeyCase> {};

INSTANTIATE_TEST_SUITE_P(Keys, KeysViewerTest, ::testing::ValuesIn(kKeyCases),
                         wendril::test::CaseName{});

TEST_P(KeysViewerTest, ShowsBothReadsAndWhatWgetchGives) {
  PtyChild child(viewer_options());
  ASSERT_TRUE(child.pump_until(
      [&] { return child.screen().row_text(24).find("Esc twice") != std::string::npos; },
      kPatience));
  ASSERT_TRUE(child.write(GetParam().bytes));
  const std::string expected = std::string(" ") + GetParam().row;
  const bool shown = child.pump_until(
      [&] { return child.screen().row_text(kLastLogRow).rfind(expected, 0) == 0; }, kPatience);
  EXPECT_TRUE(shown) << "row " << kLastLogRow << ": '" << child.screen().row_text(kLastLogRow)
                     << "'";
  ASSERT_TRUE(child.write("\x1b"));
  child.pump_for(150ms);
  ASSERT_TRUE(child.write("\x1b"));
  EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
}

// Keys typed faster than the viewer reads them each get their own row, in order.
TEST(KeysViewer, KeysTypedAheadAreShownInOrder) {
  PtyChild child(viewer_options());
  ASSERT_TRUE(child.pump_until(
      [&] { return child.screen().row_text(24).find("Esc twice") != std::string::npos; },
      kPatience));
  ASSERT_TRUE(child.write("\x1b[23~x\x1b[24~y"));
  const auto starts = [&](int row, const char* text) {
    return child.screen().row_text(row).rfind(std::string(" ") + text, 0) == 0;
  };
  EXPECT_TRUE(child.pump_until(
      [&] {
        return starts(kLastLogRow - 3, "8500") && starts(kLastLogRow - 2, "2D78") &&
               starts(kLastLogRow - 1, "8600") && starts(kLastLogRow, "1579");
      },
      kPatience));
  ASSERT_TRUE(child.write("\x1b"));
  child.pump_for(150ms);
  ASSERT_TRUE(child.write("\x1b"));
  EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
}

}  // namespace
}  // namespace wendril::test
