// Keyboard input: keys typed on the headless PC as a 101-key keyboard's BIOS stores them, read with
// wgetch through DOS character input (the default) or the BIOS (IM_BIOS).
#include <string>
#include <vector>

#include "output_fixture.h"

namespace wendril::test {
namespace {

// Alt keys are expected as the character with this bit added: 'q' is 0x71, so Alt-Q reads as 0xF1.
constexpr std::int16_t kMeta = 0x80;

// Reads `count` keys for the window.
std::vector<std::int16_t> read_keys(Window* win, std::size_t count) {
  std::vector<std::int16_t> keys;
  // The calls run in order, so element 0 is the oldest key. Ask for no more than the script can
  // give, since a waiting wgetch throws once it runs dry.
  for (std::size_t i = 0; i < count; ++i) keys.push_back(wgetch(win));
  return keys;
}

// Runs every case in both input modes: the two ways of reading a byte must give the same keys.
class KeyTest : public ScreenTest, public ::testing::WithParamInterface<std::uint16_t> {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Set after the base set-up, so the parameter wins over whatever initscr leaves in input_mode.
    input_mode = GetParam();
  }
};

INSTANTIATE_TEST_SUITE_P(InputModes, KeyTest, ::testing::Values(std::uint16_t{0}, IM_BIOS),
                         [](const auto& mode) { return mode.param == 0 ? "Dos" : "Bios"; });

struct TranslatedKey {
  const char* name;
  // The high byte is the scan code and the low byte the character. Extended keys carry 0 there, or
  // 0xE0 for the grey keys, so 0x4800 and 0x48E0 must both give KEY_UP.
  std::uint16_t word;  // as the keyboard stores it
  std::int16_t key;
};

// One entry of every kind, and both ends of every range of consecutive scan codes.
constexpr TranslatedKey kTranslatedKeys[] = {
    {"Up", 0x4800, KEY_UP},
    {"grey Up", 0x48E0, KEY_UP},
    {"Down", 0x5000, KEY_DOWN},
    {"Left", 0x4B00, KEY_LEFT},
    {"Right", 0x4DE0, KEY_RIGHT},
    {"Home", 0x47E0, KEY_HOME},
    {"End", 0x4F00, KEY_END},
    {"PgUp", 0x4900, KEY_PPAGE},
    {"PgDn", 0x51E0, KEY_NPAGE},
    {"Ins", 0x5200, KEY_IC},
    {"Del", 0x53E0, KEY_DC},
    {"F1", 0x3B00, KEY_F(1)},
    {"F10", 0x4400, KEY_F(10)},
    {"Shift-F1", 0x5400, KEY_F(11)},
    {"Shift-F10", 0x5D00, KEY_F(20)},
    {"Ctrl-F1", 0x5E00, KEY_F(21)},
    {"Ctrl-F10", 0x6700, KEY_F(30)},
    {"Alt-F1", 0x6800, KEY_F(31)},
    {"Alt-F10", 0x7100, KEY_F(40)},
    {"Ctrl-PrtSc", 0x7200, KEY_CTL_PRTSC},
    {"Ctrl-Left", 0x73E0, KEY_CTL_LEFT},
    {"Ctrl-Right", 0x7400, KEY_CTL_RIGHT},
    {"Ctrl-End", 0x7500, KEY_CTL_END},
    {"Ctrl-PgDn", 0x76E0, KEY_CTL_PGDN},
    {"Ctrl-Home", 0x7700, KEY_CTL_HOME},
    {"Ctrl-PgUp", 0x8400, KEY_CTL_PGUP},
    {"grey Ctrl-PgUp", 0x84E0, KEY_CTL_PGUP},
    {"Shift-Tab", 0x0F00, KEY_BTAB},
    {"Alt-Q", 0x1000, 'q' | kMeta},
    {"Alt-P", 0x1900, 'p' | kMeta},
    {"Alt-A", 0x1E00, 'a' | kMeta},
    {"Alt-L", 0x2600, 'l' | kMeta},
    {"Alt-Z", 0x2C00, 'z' | kMeta},
    {"Alt-M", 0x3200, 'm' | kMeta},
    {"Alt-1", 0x7800, '1' | kMeta},
    {"Alt-9", 0x8000, '9' | kMeta},
    {"Alt-0", 0x8100, '0' | kMeta},
    {"Alt-minus", 0x8200, 0xAD},
    {"Alt-equals", 0x8300, 0xBD},
    {"Ctrl-2", 0x0300, 0},
};

// The two checks after the read prove that the key was used up whole: no scan code is held in
// pending_key for the next call, and no word is left in the keyboard.
TEST_P(KeyTest, ExtendedKeyIsOneKeyCodeOnAWindowWithKeypadAndMeta) {
  Window* win = shown_window(5, 20, 0, 0, WF_KEYPAD | WF_META);
  for (const TranslatedKey& k : kTranslatedKeys) {
    SCOPED_TRACE(k.name);
    keyboard().type(k.word);
    EXPECT_EQ(wgetch(win), k.key);
    EXPECT_EQ(pending_key, 0);
    EXPECT_EQ(keyboard().keys_left(), 0U);
  }
}

// The words of the function keys as the keyboard gives them, F1 to F10.
struct FunctionKeyWords {
  std::uint16_t plain, shift, ctrl, alt;
};
// Indexed by key number less one. Down the rows every column rises by one scan code, so F3 is 0x3D
// plain, 0x56 with Shift, 0x60 with Ctrl and 0x6A with Alt.
constexpr FunctionKeyWords kFunctionKeys[10] = {
    {0x3B00, 0x5400, 0x5E00, 0x6800}, {0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D00, 0x5600, 0x6000, 0x6A00}, {0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F00, 0x5800, 0x6200, 0x6C00}, {0x4000, 0x5900, 0x6300, 0x6D00},
    {0x4100, 0x5A00, 0x6400, 0x6E00}, {0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x4300, 0x5C00, 0x6600, 0x7000}, {0x4400, 0x5D00, 0x6700, 0x7100},
};

TEST_P(KeyTest, FunctionKeysWithEachShiftAreFortyKeyCodes) {
  Window* win = shown_window(5, 20, 0, 0, WF_KEYPAD);
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE("F" + std::to_string(n));
    const FunctionKeyWords& k = kFunctionKeys[n - 1];
    keyboard().type({k.plain, k.shift, k.ctrl, k.alt});
    // All four words are queued before the first read, so this also checks that they come out in
    // order. For n = 3 the keys are KEY_F(3), KEY_F(13), KEY_F(23) and KEY_F(33).
    EXPECT_EQ(read_keys(win, 4),
              (std::vector<std::int16_t>{KEY_F(n), KEY_F(n + 10), KEY_F(n + 20), KEY_F(n + 30)}));
  }
}

// Alt with a letter or a top-row key, as the keyboard gives it, and the character it stands for.
struct AltWord {
  char key;
  std::uint16_t word;
};
constexpr AltWord kAltWords[] = {
    {'a', 0x1E00}, {'b', 0x3000}, {'c', 0x2E00}, {'d', 0x2000}, {'e', 0x1200}, {'f', 0x2100},
    {'g', 0x2200}, {'h', 0x2300}, {'i', 0x1700}, {'j', 0x2400}, {'k', 0x2500}, {'l', 0x2600},
    {'m', 0x3200}, {'n', 0x3100}, {'o', 0x1800}, {'p', 0x1900}, {'q', 0x1000}, {'r', 0x1300},
    {'s', 0x1F00}, {'t', 0x1400}, {'u', 0x1600}, {'v', 0x2F00}, {'w', 0x1100}, {'x', 0x2D00},
    {'y', 0x1500}, {'z', 0x2C00}, {'1', 0x7800}, {'2', 0x7900}, {'3', 0x7A00}, {'4', 0x7B00},
    {'5', 0x7C00}, {'6', 0x7D00}, {'7', 0x7E00}, {'8', 0x7F00}, {'9', 0x8000}, {'0', 0x8100},
    {'-', 0x8200}, {'=', 0x8300},
};

// The window has no WF_KEYPAD, so the meta flag alone must be enough. For 'a', 0x61 | 0x80 gives
// 0xE1.
TEST_P(KeyTest, AltLettersAndDigitsAreEightBitCharactersOnAMetaWindow) {
  Window* win = shown_window(5, 20, 0, 0, WF_META);
  for (const AltWord& k : kAltWords) {
    SCOPED_TRACE(std::string("Alt-") + k.key);
    keyboard().type(k.word);
    EXPECT_EQ(wgetch(win), k.key | kMeta);
  }
}

struct FlagCase {
  const char* name;
  std::uint16_t word;
  std::uint16_t flags;
  // One element means the key was translated. Two mean it was not: a zero first, then the bare
  // scan code.
  std::vector<std::int16_t> keys;  // what successive wgetch calls return
};

// A table entry is used only when the flag for its kind is set, so F1 on a meta window still
// arrives as 0 and then 0x3B. Ctrl-2 is the exception: either flag turns it into a single zero.
TEST_P(KeyTest, KeypadTakesKeyCodesAndMetaTakesAltCharacters) {
  const std::int16_t alt_q = 'q' | kMeta;
  const FlagCase cases[] = {
      {"F1, neither", 0x3B00, 0, {0, 0x3B}},
      {"F1, keypad", 0x3B00, WF_KEYPAD, {KEY_F(1)}},
      {"F1, meta", 0x3B00, WF_META, {0, 0x3B}},
      {"F1, both", 0x3B00, WF_KEYPAD | WF_META, {KEY_F(1)}},
      {"Up, meta", 0x48E0, WF_META, {0, 0x48}},
      {"Alt-Q, neither", 0x1000, 0, {0, 0x10}},
      {"Alt-Q, keypad", 0x1000, WF_KEYPAD, {0, 0x10}},
      {"Alt-Q, meta", 0x1000, WF_META, {alt_q}},
      {"Alt-Q, both", 0x1000, WF_KEYPAD | WF_META, {alt_q}},
      {"Alt-equals, keypad", 0x8300, WF_KEYPAD, {0, 0x83}},
      {"Ctrl-2, neither", 0x0300, 0, {0, 0x03}},
      {"Ctrl-2, keypad", 0x0300, WF_KEYPAD, {0}},
      {"Ctrl-2, meta", 0x0300, WF_META, {0}},
      {"keypad 5, both (no entry)", 0x4C00, WF_KEYPAD | WF_META, {0, 0x4C}},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    Window* win = shown_window(5, 20, 0, 0, c.flags);
    keyboard().type(c.word);
    EXPECT_EQ(read_keys(win, c.keys.size()), c.keys);
    // This tells a translated Ctrl-2 from an untranslated one. Both return 0 first, but the
    // untranslated key would leave 0x03 held here.
    EXPECT_EQ(pending_key, 0);
    EXPECT_EQ(keyboard().keys_left(), 0U);
  }
}

// A zero normally announces a scan code. Here it is the whole key, so the next call must go to the
// keyboard instead of returning a held 0x03.
TEST_P(KeyTest, NulKeyOnAKeypadWindowHoldsNothingBack) {
  Window* win = shown_window(5, 20, 0, 0, WF_KEYPAD);
  keyboard().type(0x0300);
  EXPECT_EQ(wgetch(win), 0);
  // The next call waits for a key, and the script has none left.
  EXPECT_THROW(wgetch(win), pc::ScriptExhausted);
  keyboard().type(0x1E61);
  EXPECT_EQ(wgetch(win), 'a');
}

// pending_key is shared by all windows, not kept per window. The second half of F1 therefore goes
// to the keypad window, although the plain window read the first half.
TEST_P(KeyTest, HeldScanCodeGoesToTheNextWindowAsked) {
  Window* plain = shown_window(5, 20, 0, 0);
  Window* keypad = shown_window(5, 20, 10, 0, WF_KEYPAD | WF_META);
  keyboard().type({0x3B00, 0x4800});
  EXPECT_EQ(wgetch(plain), 0);
  EXPECT_EQ(pending_key, 0x3B);
  EXPECT_EQ(wgetch(keypad), 0x3B) << "a held scan code is not translated";
  EXPECT_EQ(wgetch(keypad), KEY_UP);
}

TEST_P(KeyTest, NoDelayWindowDoesNotWait) {
  Window* win = shown_window(5, 20, 0, 0, WF_NODELAY | WF_KEYPAD);
  // With nothing typed, -1 comes back at once. A waiting read would throw ScriptExhausted here.
  EXPECT_EQ(wgetch(win), -1);
  keyboard().type({0x1E61, 0x3B00});
  EXPECT_EQ(wgetch(win), 'a');
  EXPECT_EQ(wgetch(win), KEY_F(1));
  EXPECT_EQ(wgetch(win), -1);
}

TEST_P(KeyTest, HeldScanCodeIsReturnedWithoutAskingTheKeyboard) {
  Window* win = shown_window(5, 20, 0, 0, WF_NODELAY);
  pending_key = 0x3B;
  // Taken just before the call, so that an unchanged count proves the held code came from
  // pending_key alone, even on a no-delay window.
  const std::uint64_t queries = pc::counters().keyboard_queries;
  EXPECT_EQ(wgetch(win), 0x3B);
  EXPECT_EQ(pc::counters().keyboard_queries, queries);
  EXPECT_EQ(pending_key, 0);
}

TEST_P(KeyTest, CarriageReturnBecomesNewlineUnlessNoNl) {
  struct Case {
    const char* name;
    std::uint16_t mode_bits;
    std::uint16_t word;
    std::int16_t key;
  };
  const Case cases[] = {
      {"Enter", 0, 0x1C0D, 0x0A},
      {"keypad Enter", 0, 0xE00D, 0x0A},
      {"Ctrl-Enter", 0, 0x1C0A, 0x0A},
      {"Enter with IM_NONL", IM_NONL, 0x1C0D, 0x0D},
      {"Ctrl-M with IM_NONL", IM_NONL, 0x320D, 0x0D},
  };
  Window* win = shown_window(5, 20, 0, 0, WF_KEYPAD);
  const std::uint16_t mode = input_mode;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built from the saved mode for every case, which keeps the DOS or BIOS choice under test and
    // stops IM_NONL from leaking into the next case.
    input_mode = static_cast<std::uint16_t>(mode | c.mode_bits);
    keyboard().type(c.word);
    EXPECT_EQ(wgetch(win), c.key);
  }
  // A held scan code is delivered as an ordinary character, translation included.
  input_mode = mode;
  pending_key = 0x0D;
  EXPECT_EQ(wgetch(win), 0x0A);
}

// Scan codes past the table's end cannot come through the BIOS read, which drops them as an 84-key
// keyboard's BIOS did; DOS reads the enhanced keyboard, so they reach wgetch that way.
TEST_F(ScreenTest, ScanCodesPastTheTableAreHandedOnUntranslated) {
  struct Case {
    const char* name;
    std::uint16_t word;
    std::int16_t scan;
  };
  // These lie beyond 0x84, the highest scan code translated above. The low byte may be 0, 0xE0 or
  // 0xF0, and all three must read as a zero followed by the scan code.
  const Case cases[] = {
      {"F11", 0x8500, 0x85},
      {"Ctrl-Up", 0x8DE0, 0x8D},
      {"Alt-Tab", 0xA5F0, 0xA5},
  };
  Window* win = shown_window(5, 20, 0, 0, WF_KEYPAD | WF_META);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keyboard().type(c.word);
    EXPECT_EQ(wgetch(win), 0);
    EXPECT_EQ(pending_key, c.scan);
    EXPECT_EQ(wgetch(win), c.scan);
  }
  input_mode = IM_BIOS;
  keyboard().type({0x8500, 0x1E61});
  // F11 is first in the queue, so getting 'a' from the first call shows that the read skipped it
  // and went on to the next key.
  EXPECT_EQ(wgetch(win), 'a') << "the BIOS read drops F11";
}

// The same word, with character 3 in its low byte, is typed twice. The BIOS read hands it over as
// data, while DOS character input ends in ProgramBreak before wgetch can return.
TEST_F(ScreenTest, CtrlCIsACharacterForTheBiosAndABreakForDos) {
  keyboard().type(0x2E03);
  input_mode = IM_BIOS;
  EXPECT_EQ(wgetch(stdscr), 0x03);
  keyboard().type(0x2E03);
  input_mode = 0;
  EXPECT_THROW(wgetch(stdscr), pc::ProgramBreak);
}

TEST(KeyTable, CodesWithoutAKeyAreNotTranslated) {
  // Mostly the neighbours of the translated ranges, such as 0x1A just after Alt-P and 0x1D just
  // before Alt-A. The mark is -1 and not 0, because 0 is a real translation, that of Ctrl-2 at
  // 0x03.
  const int untranslated[] = {0x00, 0x01, 0x02, 0x04, 0x0E, 0x1A, 0x1D, 0x27,
                              0x2B, 0x33, 0x3A, 0x45, 0x46, 0x4A, 0x4C, 0x4E};
  for (int scan : untranslated) EXPECT_EQ(key_table[scan], -1) << std::hex << scan;
}

// --- Echo ---

class EchoTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Replaces the whole mode, so IM_BIOS is off and the echo tests read through DOS.
    input_mode = IM_ECHO;
  }
};

TEST_F(EchoTest, EchoedCharacterIsStoredAndShown) {
  Window* win = shown_window(5, 20, 2, 10, WF_KEYPAD);
  wmove(win, 1, 3);
  keyboard().type(0x1E61);
  EXPECT_EQ(wgetch(win), 'a');
  EXPECT_EQ(win->line[1][3], 'a');
  EXPECT_EQ(win->curx, 4);
  // The window starts at row 2, column 10, so its cell (1, 3) is display cell (3, 13), and the
  // cursor ends at column 14. No wrefresh is called here: wgetch itself must bring the echo to the
  // display.
  EXPECT_EQ(pc::display_text(3, 13, 1), "a");
  EXPECT_EQ(pc::snapshot().cursor_row, 3);
  EXPECT_EQ(pc::snapshot().cursor_column, 14);
}

TEST_F(EchoTest, NoAutoWindowKeepsTheEchoUntilItIsRefreshed) {
  Window* win = shown_window(5, 20, 2, 10, WF_NOAUTO);
  keyboard().type(0x1E61);
  EXPECT_EQ(wgetch(win), 'a');
  EXPECT_EQ(win->line[0][0], 'a');
  // shown_window zeroed the counters, so any write counted here would come from the echo.
  EXPECT_EQ(pc::counters().bios_writes, 0U);
  EXPECT_EQ(pc::display_text(2, 10, 1), " ");
  wrefresh(win);
  EXPECT_EQ(pc::display_text(2, 10, 1), "a");
}

TEST_F(EchoTest, EnterWritesANewline) {
  Window* win = shown_window(5, 20, 2, 10);
  mvwprintw(win, 1, 0, "hello");
  // Puts "hello" on the display first. Otherwise the blanks after "he" in the last check would
  // prove nothing about the newline clearing the rest of the row.
  wrefresh(win);
  wmove(win, 1, 2);
  keyboard().type(0x1C0D);
  EXPECT_EQ(wgetch(win), 0x0A);
  EXPECT_EQ(row_text(win, 1), "he" + std::string(18, ' '));
  EXPECT_EQ(win->cury, 2);
  EXPECT_EQ(win->curx, 0);
  EXPECT_EQ(pc::display_text(3, 10, 5), "he   ");
}

// Key codes and Alt characters must leave the window untouched, so both the text of the row and
// the cursor are checked.
TEST_F(EchoTest, TranslatedKeysAreNotEchoed) {
  Window* win = shown_window(5, 20, 2, 10, WF_KEYPAD | WF_META);
  keyboard().type({0x4800, 0x1000});
  EXPECT_EQ(wgetch(win), KEY_UP);
  EXPECT_EQ(wgetch(win), 'q' | kMeta);
  EXPECT_EQ(row_text(win, 0), std::string(20, ' '));
  EXPECT_EQ(win->curx, 0);
}

TEST_F(EchoTest, HeldScanCodeIsEchoedLikeACharacter) {
  Window* win = shown_window(5, 20, 2, 10);
  keyboard().type(0x3B00);
  EXPECT_EQ(wgetch(win), 0);
  EXPECT_EQ(win->curx, 0) << "the zero is not echoed";
  EXPECT_EQ(wgetch(win), 0x3B);
  // Without WF_KEYPAD the scan code of F1 is written as the character with the same value, 0x3B, a
  // semicolon.
  EXPECT_EQ(win->line[0][0], 0x3B);
}

// The 'z' is stored in the corner cell, but the cursor has nowhere to go and the window may not
// scroll. The write counts as failed, and wgetch returns 0 in place of the character.
TEST_F(EchoTest, EchoOnTheLastCellOfAWindowThatMayNotScrollFails) {
  Window* win = shown_window(2, 5, 2, 10);
  wmove(win, 1, 4);
  keyboard().type(0x2C7A);
  EXPECT_EQ(wgetch(win), 0);
  EXPECT_EQ(win->line[1][4], 'z');
  EXPECT_EQ(win->curx, 4);
  EXPECT_EQ(pc::display_text(3, 14, 1), " ") << "a failed echo is not refreshed";
}

}  // namespace
}  // namespace wendril::test
