// Key storms: thousands of keys typed at the demo in random order.
//
// Any key that the demo does not handle ends it, so a storm that is to run to its end is made of
// the keys that the demo handles (the cursor keys, Enter, F1, F2, in their plain and grey-block
// forms) and of random words where any key will do: the key that stops a bounce, and the key that
// leaves the help page (there only the words that the page takes whole; an extended key that its
// window does not translate leaves a scan code for the main loop, and Ctrl-C or Ctrl-Break run the
// break handling, which ends the program). That the box stays on the screen and the demo runs
// until the ending key then means: every key is consumed, the demo waits exactly once per key
// (so it neither ended early nor read a key twice), each main-loop wait shows the pattern, the
// status line with the last message and one whole box, and nothing else, and every help wait
// shows the same page.
#include <random>

#include "demo_fixture.h"

namespace wendril::test {
namespace {

constexpr std::uint16_t kMoveKeys[] = {kUp, kDown, kLeft, kRight, 0x48E0, 0x50E0, 0x4BE0, 0x4DE0};
constexpr std::uint16_t kEnterKeys[] = {kEnter, 0x1C0A /* Ctrl-Enter */, 0xE00D /* keypad */};

// Whether the help page takes the word whole, leaving nothing for the main loop.
bool help_takes_whole(std::uint16_t word) {
  const auto character = static_cast<std::uint8_t>(word & 0xFF);
  const auto scan = static_cast<std::uint8_t>(word >> 8);
  if (word == 0x0000 || character == 0x03) return false;  // Ctrl-Break, Ctrl-C
  // DOS hands grey-block keys (character E0) and fill-ins (F0) over as extended keys.
  const bool extended = character == 0 || (scan != 0 && (character == 0xE0 || character == 0xF0));
  if (!extended) return true;
  if (scan >= 133) return false;
  const std::int16_t key = key_table[scan];
  return key == 0 || key > 0xFF;
}

struct Expected {
  bool help;
  std::string_view message;
};

class DemoKeyStorm : public DemoTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(DemoKeyStorm, BoxStaysOnTheScreenAndTheDemoRunsUntilTheEndingKey) {
  test::TempDir dir;
  options_.help_file =
      dir.write("storm.hlp", "\x02Storm\x0E\nAny \x12key\x0E goes back.\x0C").string();
  std::mt19937 random(GetParam());
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  auto any_word = [&] { return static_cast<std::uint16_t>(pick(0x10000)); };

  std::vector<Expected> expected = {{false, kWelcome}};
  std::string_view message = kWelcome;
  bool bios = false;
  constexpr int kActions = 4000;
  for (int i = 0; i < kActions; ++i) {
    const int action = pick(20);
    if (action < 9) {
      press(kMoveKeys[pick(8)]);
    } else if (action < 11) {
      press(kF2);
      bios = !bios;
      message = bios ? kBiosMessage : kDirectMessage;
    } else if (action < 15) {
      press(kEnterKeys[pick(3)]);
      script().pause(static_cast<std::uint64_t>(pick(31)) + 1);
      std::uint16_t stop = any_word();
      while (stop == 0x0000 || (stop & 0xFF) == 0x03) stop = any_word();
      script().type(stop);
      message = kWelcome;
    } else {
      press(kF1);
      expected.push_back({true, message});
      // Half the words extended, so that the page's key translation is stormed too.
      std::uint16_t word = 0;
      do {
        word = pick(2) == 0 ? any_word() : static_cast<std::uint16_t>(any_word() & 0xFF00);
      } while (!help_takes_whole(word));
      press(word);
    }
    expected.push_back({false, message});
  }
  press(kEsc);

  ASSERT_EQ(run(), 0);
  EXPECT_EQ(script().keys_left(), 0U);
  ASSERT_EQ(waits().size(), expected.size());

  const Picture* help_page = nullptr;
  int failures = 0;
  for (std::size_t i = 0; i < waits().size() && failures < 5; ++i) {
    const Picture& shown_then = waits()[i].picture;
    EXPECT_FALSE(shown_then.cursor_visible()) << "wait " << i;
    if (expected[i].help) {
      if (help_page == nullptr) help_page = &shown_then;
      const std::string differences = cell_differences(shown_then, *help_page);
      EXPECT_EQ(differences, "") << "help page at wait " << i;
      failures += differences.empty() ? 0 : 1;
      continue;
    }
    const std::optional<Place> box = find_box(shown_then);
    ASSERT_TRUE(box.has_value()) << "no whole box at wait " << i;
    const std::string differences =
        cell_differences(shown_then, main_screen(*box, expected[i].message));
    EXPECT_EQ(differences, "") << "wait " << i;
    failures += differences.empty() ? 0 : 1;
  }
  ASSERT_NE(help_page, nullptr);
  EXPECT_EQ(text_at(*help_page, 0, 3, 5), "Storm");
}

INSTANTIATE_TEST_SUITE_P(Seeds, DemoKeyStorm, ::testing::Values(1U, 2U, 3U));

}  // namespace
}  // namespace wendril::test
