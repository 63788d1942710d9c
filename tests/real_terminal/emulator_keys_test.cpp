// Keys typed on a real keyboard (xdotool through XTEST) into real emulators, as the terminal host
// decodes them: the words the key probe finds in the BIOS buffer, as an enhanced keyboard's BIOS
// stores them (shared/keys.md).
#include <string>
#include <vector>

#include "real_terminal.h"

namespace wendril::test::x11 {
namespace {

struct TypedKey {
  const char* key;   // as xdotool names it
  const char* word;  // the BIOS buffer word, hex
};

// What every emulator here sends alike, or the decoder reads alike.
const std::vector<TypedKey> kCommonKeys = {
    {"Up", "48E0"},
    {"Down", "50E0"},
    {"Left", "4BE0"},
    {"Right", "4DE0"},
    {"Home", "47E0"},
    {"End", "4FE0"},
    {"Insert", "52E0"},
    {"Delete", "53E0"},
    {"Prior", "49E0"},
    {"Next", "51E0"},
    {"ctrl+Left", "73E0"},
    {"ctrl+Right", "74E0"},
    {"ctrl+Home", "77E0"},
    {"ctrl+End", "75E0"},
    {"ctrl+Prior", "84E0"},
    {"ctrl+Next", "76E0"},
    {"ctrl+Up", "8DE0"},
    {"ctrl+Down", "91E0"},
    {"alt+Up", "9800"},
    {"alt+Left", "9B00"},
    {"F1", "3B00"},
    {"F2", "3C00"},
    {"F3", "3D00"},
    {"F4", "3E00"},
    {"F5", "3F00"},
    {"F6", "4000"},
    {"F7", "4100"},
    {"F8", "4200"},
    {"F9", "4300"},
    {"F10", "4400"},
    {"F11", "8500"},
    {"F12", "8600"},
    {"shift+F3", "5600"},
    {"shift+F10", "5D00"},
    {"ctrl+F1", "5E00"},
    {"ctrl+F5", "6200"},
    {"ctrl+F10", "6700"},
    {"ctrl+F12", "8A00"},
    {"alt+F2", "6900"},
    {"alt+F5", "6C00"},
    {"alt+F10", "7100"},
    {"alt+F12", "8C00"},
    {"a", "1E61"},
    {"shift+a", "1E41"},
    {"ctrl+a", "1E01"},
    {"alt+x", "2D00"},
    {"alt+a", "1E00"},
    {"alt+1", "7800"},
    {"Return", "1C0D"},
    {"Tab", "0F09"},
    {"shift+Tab", "0F00"},
    {"BackSpace", "0E08"},
    {"space", "3920"},
    {"ctrl+c", "2E03"},
    // The keypad in application mode: its own words, not the main keyboard's.
    {"KP_Add", "4E2B"},
    {"KP_Subtract", "4A2D"},
    {"KP_Multiply", "372A"},
    {"KP_Divide", "E02F"},
    {"KP_Enter", "E00D"},
};

// Where the emulators differ: xterm tells every modifier of a function key; urxvt's Shift+F1 and
// Shift+F2 are its F11 and F12 (which a PC then cannot tell apart). With NumLock off xterm's
// keypad arrows are the grey ones, urxvt's in application mode the keypad's own.
const std::vector<TypedKey> kXtermKeys = {
    {"shift+F1", "5400"}, {"shift+F12", "8800"}, {"shift+Up", "48E0"},
    {"alt+F1", "6800"},   {"ctrl+F4", "6100"},   {"alt+Right", "9D00"},
    {"KP_Up", "48E0"},    {"KP_Home", "47E0"},   {"KP_Next", "51E0"},
};
const std::vector<TypedKey> kUrxvtKeys = {
    {"shift+F1", "8500"}, {"shift+F12", "8800"}, {"shift+Up", "48E0"},
    {"alt+F1", "6800"},   {"ctrl+F4", "6100"},   {"alt+Right", "9D00"},
    {"KP_Up", "4800"},    {"KP_Home", "4700"},   {"KP_Next", "5100"},
};

struct KeysCase {
  const char* name;
  Emulator emulator;
  std::vector<std::string> resources;
};

class TypedKeys : public RealTerminalTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(TypedKeys, ArriveAsTheWordsOfAPcKeyboard) {
  const KeysCase& c = GetParam();
  auto window = open_probe(c.emulator, {}, c.resources);
  ASSERT_EQ(wait_for_reports(1), std::vector<std::string>{"ready"});
  std::vector<TypedKey> keys = kCommonKeys;
  const auto& own = c.emulator == Emulator::kXterm ? kXtermKeys : kUrxvtKeys;
  keys.insert(keys.end(), own.begin(), own.end());
  std::vector<std::string> names;
  std::vector<std::string> want = {"ready"};
  for (const TypedKey& k : keys) {
    names.emplace_back(k.key);
    want.emplace_back(k.word);
  }
  window->type(names);
  // A lone Esc is known only once nothing follows it: typed last, on its own.
  window->type({"Escape"});
  want.emplace_back("011B");
  const std::vector<std::string> got = wait_for_reports(want.size());
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 1; i < want.size(); ++i) {
    EXPECT_EQ(got[i], want[i]) << "after typing "
                               << (i < names.size() + 1 ? names[i - 1] : "Escape");
  }
}

INSTANTIATE_TEST_SUITE_P(RealTerminals, TypedKeys,
                         ::testing::Values(
                             // xterm sends Alt as Esc first only when told to, which the
                             // session does (mode 1036): no setting of the user's.
                             KeysCase{"xterm", Emulator::kXterm, {}},
                             KeysCase{"urxvt", Emulator::kUrxvt, {}}),
                         [](const ::testing::TestParamInfo<KeysCase>& param) {
                           return param.param.name;
                         });

}  // namespace
}  // namespace wendril::test::x11
