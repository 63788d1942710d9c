// The PC word of every key column, reached through the terminal forms that carry each modifier.
// The rows are the PC keyboard's own tables; words marked enhanced there appear in their stored
// form: character 00 with a scan up to 84 becomes F0, since the old read function must be able to
// drop them (Alt-[ 1A00 is stored 1AF0), while F11 8500 or Alt-Up 9800 are dropped by their scan.
#include <array>
#include <cstdint>
#include <string>

#include "key_cases.h"

namespace wendril::terminal::test {
namespace {

// Sends the decoder the terminal bytes of each key in the tables and compares the word it returns
// with the table's word. Column picks both the entry of kModifier and the entry of a row's words,
// so the enum, the modifiers and the four words of each row must keep the same order. Main keys
// come as typed characters, as kitty sequences and behind an ESC prefix; function and grey keys
// come from templates filled with the modifier; keypad keys come from kitty codes and application
// mode. The checks meet in expect_word, where kNone asks for a discard instead of a word.
enum Column { kPlain, kShift, kCtrl, kAlt };
// The xterm / kitty modifier parameter that selects each column.
constexpr std::array<int, 4> kModifier = {1, 2, 5, 3};

// One row serves three tests: plain and shifted are typed as they stand, code goes into the kitty
// form, and the Alt prefix test takes plain or, failing that, code.
struct MainKey {
  const char* name;
  char plain;  // the character the key types, 0 for Esc, Backspace, Tab and Enter
  // Zero in the same rows as plain, which leaves out their Alt-Shift check.
  char shifted;
  // Stays the unshifted code in every column: Shift-A is sent as 97 with modifier 2, not as 65. In
  // the rows without a character it is also the byte sent after ESC, so there it must fit in a
  // char.
  int code;  // kitty's key code
  // In Column order. The entries are 32 bits wide because kNone, 0x10000, must differ from every
  // 16-bit word.
  std::array<std::uint32_t, 4> words;
};

// The high byte is the scan and the low byte the character: A gives 1E61 plain, 1E41 with Shift,
// 1E01 with Ctrl and 1E00 with Alt. The size must follow the rows: one row too many does not
// compile, but one too few leaves a zeroed row whose null name cannot be made into a string.
constexpr std::array<MainKey, 52> kMainKeys = {{
    {"A", 'a', 'A', 97, {0x1E61, 0x1E41, 0x1E01, 0x1E00}},
    {"B", 'b', 'B', 98, {0x3062, 0x3042, 0x3002, 0x3000}},
    {"C", 'c', 'C', 99, {0x2E63, 0x2E43, 0x2E03, 0x2E00}},
    {"D", 'd', 'D', 100, {0x2064, 0x2044, 0x2004, 0x2000}},
    {"E", 'e', 'E', 101, {0x1265, 0x1245, 0x1205, 0x1200}},
    {"F", 'f', 'F', 102, {0x2166, 0x2146, 0x2106, 0x2100}},
    {"G", 'g', 'G', 103, {0x2267, 0x2247, 0x2207, 0x2200}},
    {"H", 'h', 'H', 104, {0x2368, 0x2348, 0x2308, 0x2300}},
    {"I", 'i', 'I', 105, {0x1769, 0x1749, 0x1709, 0x1700}},
    {"J", 'j', 'J', 106, {0x246A, 0x244A, 0x240A, 0x2400}},
    {"K", 'k', 'K', 107, {0x256B, 0x254B, 0x250B, 0x2500}},
    {"L", 'l', 'L', 108, {0x266C, 0x264C, 0x260C, 0x2600}},
    {"M", 'm', 'M', 109, {0x326D, 0x324D, 0x320D, 0x3200}},
    {"N", 'n', 'N', 110, {0x316E, 0x314E, 0x310E, 0x3100}},
    {"O", 'o', 'O', 111, {0x186F, 0x184F, 0x180F, 0x1800}},
    {"P", 'p', 'P', 112, {0x1970, 0x1950, 0x1910, 0x1900}},
    {"Q", 'q', 'Q', 113, {0x1071, 0x1051, 0x1011, 0x1000}},
    {"R", 'r', 'R', 114, {0x1372, 0x1352, 0x1312, 0x1300}},
    {"S", 's', 'S', 115, {0x1F73, 0x1F53, 0x1F13, 0x1F00}},
    {"T", 't', 'T', 116, {0x1474, 0x1454, 0x1414, 0x1400}},
    {"U", 'u', 'U', 117, {0x1675, 0x1655, 0x1615, 0x1600}},
    {"V", 'v', 'V', 118, {0x2F76, 0x2F56, 0x2F16, 0x2F00}},
    {"W", 'w', 'W', 119, {0x1177, 0x1157, 0x1117, 0x1100}},
    {"X", 'x', 'X', 120, {0x2D78, 0x2D58, 0x2D18, 0x2D00}},
    {"Y", 'y', 'Y', 121, {0x1579, 0x1559, 0x1519, 0x1500}},
    {"Z", 'z', 'Z', 122, {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00}},
    {"1 !", '1', '!', 49, {0x0231, 0x0221, kNone, 0x7800}},
    {"[ {", '[', '{', 91, {0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0}},
    {"2 @", '2', '@', 50, {0x0332, 0x0340, 0x0300, 0x7900}},
    {"] }", ']', '}', 93, {0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0}},
    {"3 #", '3', '#', 51, {0x0433, 0x0423, kNone, 0x7A00}},
    {"; :", ';', ':', 59, {0x273B, 0x273A, kNone, 0x27F0}},
    {"4 $", '4', '$', 52, {0x0534, 0x0524, kNone, 0x7B00}},
    {"' \"", '\'', '"', 39, {0x2827, 0x2822, kNone, 0x28F0}},
    {"5 %", '5', '%', 53, {0x0635, 0x0625, kNone, 0x7C00}},
    {"grave ~", '`', '~', 96, {0x2960, 0x297E, kNone, 0x29F0}},
    {"6 ^", '6', '^', 54, {0x0736, 0x075E, 0x071E, 0x7D00}},
    {"backslash, bar", '\\', '|', 92, {0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0}},
    {"7 &", '7', '&', 55, {0x0837, 0x0826, kNone, 0x7E00}},
    {", <", ',', '<', 44, {0x332C, 0x333C, kNone, 0x33F0}},
    {"8 *", '8', '*', 56, {0x0938, 0x092A, kNone, 0x7F00}},
    {". >", '.', '>', 46, {0x342E, 0x343E, kNone, 0x34F0}},
    {"9 (", '9', '(', 57, {0x0A39, 0x0A28, kNone, 0x8000}},
    {"/ ?", '/', '?', 47, {0x352F, 0x353F, kNone, 0x35F0}},
    {"0 )", '0', ')', 48, {0x0B30, 0x0B29, kNone, 0x8100}},
    {"Esc", 0, 0, 27, {0x011B, 0x011B, 0x011B, 0x01F0}},
    {"- _", '-', '_', 45, {0x0C2D, 0x0C5F, 0x0C1F, 0x8200}},
    {"Backspace", 0, 0, 127, {0x0E08, 0x0E08, 0x0E7F, 0x0EF0}},
    {"= +", '=', '+', 61, {0x0D3D, 0x0D2B, kNone, 0x8300}},
    {"Tab", 0, 0, 9, {0x0F09, 0x0F00, 0x9400, 0xA500}},
    {"Space", ' ', ' ', 32, {0x3920, 0x3920, 0x3920, 0x3920}},
    {"Enter", 0, 0, 13, {0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0}},
}};

std::string one(char c) { return std::string(1, c); }

// Modifier 1 means no modifier and is left out with its semicolon: kitty(97, 1) is ESC [97u and
// kitty(97, 5) is ESC [97;5u.
std::string kitty(int code, int modifier) {
  return "\033[" + std::to_string(code) + (modifier == 1 ? "" : ";" + std::to_string(modifier)) +
         "u";
}

// The case is made without a length, so the decoder must use every byte, for a discard as well as
// for a key.
void expect_word(const std::string& what, const std::string& bytes, std::uint32_t word,
                 bool timed_out = false) {
  // The case only views what and bytes; both strings belong to the caller and outlive this call.
  expect_case(key(what, bytes, word), timed_out);
}

// Only the plain and shifted columns can be reached by a bare character. The timeout has not
// passed, so one byte must be enough to settle the key.
TEST(PcWords, MainKeysTypedAsCharacters) {
  for (const MainKey& k : kMainKeys) {
    // A zero here would be sent as a NUL byte, which is not the key of the row.
    if (k.plain == 0) continue;
    expect_word(std::string(k.name) + " plain", one(k.plain), k.words[kPlain]);
    expect_word(std::string(k.name) + " shifted", one(k.shifted), k.words[kShift]);
  }
}

// Reaches the columns that bare characters cannot tell apart, such as Shift-Enter from Enter.
// Where the PC has no word the whole sequence must go: Ctrl-1 is ESC [49;5u, and all 7 bytes are
// discarded.
TEST(PcWords, MainKeysInEveryColumnFromKitty) {
  for (const MainKey& k : kMainKeys) {
    for (int column = kPlain; column <= kAlt; ++column) {
      // The parameter is 1 plus Shift 1, Alt 2 and Ctrl 4, so kCtrl, index 2, gives 5 and kAlt,
      // index 3, gives 3.
      const int m = kModifier[static_cast<std::size_t>(column)];
      expect_word(std::string(k.name) + " m=" + std::to_string(m), kitty(k.code, m),
                  k.words[static_cast<std::size_t>(column)]);
    }
  }
}

TEST(PcWords, MainKeysWithAltAsEscPrefix) {
  // The timeout has passed, so ESC ESC, ESC [ and ESC O stand for Alt-Esc, Alt-[ and Alt-O.
  for (const MainKey& k : kMainKeys) {
    // Esc, Backspace, Tab and Enter have no character, so their codes 27, 127, 9 and 13 are sent
    // as the byte itself.
    const char typed = k.plain != 0 ? k.plain : static_cast<char>(k.code);
    expect_word(std::string("Alt ") + k.name, "\033" + one(typed), k.words[kAlt], true);
    // No column joins Alt and Shift, so the shifted character must give the plain Alt word: ESC a
    // and ESC A both give 1E00.
    if (k.shifted != 0) {
      expect_word(std::string("Alt-Shift ") + k.name, "\033" + one(k.shifted), k.words[kAlt], true);
    }
  }
}

// Spells out byte and word without going through kMainKeys, so a slip in that table shows up here.
// The low byte of each word is the byte itself. The letters c to y, 0x63 to 0x79, are left to the
// main key table.
TEST(PcWords, PrintableAsciiBytes) {
  struct Byte {
    std::uint8_t byte;
    std::uint16_t word;
  };
  constexpr std::array<Byte, 72> kBytes = {{
      {0x20, 0x3920}, {0x21, 0x0221}, {0x22, 0x2822}, {0x23, 0x0423}, {0x24, 0x0524},
      {0x25, 0x0625}, {0x26, 0x0826}, {0x27, 0x2827}, {0x28, 0x0A28}, {0x29, 0x0B29},
      {0x2A, 0x092A}, {0x2B, 0x0D2B}, {0x2C, 0x332C}, {0x2D, 0x0C2D}, {0x2E, 0x342E},
      {0x2F, 0x352F}, {0x30, 0x0B30}, {0x31, 0x0231}, {0x32, 0x0332}, {0x33, 0x0433},
      {0x34, 0x0534}, {0x35, 0x0635}, {0x36, 0x0736}, {0x37, 0x0837}, {0x38, 0x0938},
      {0x39, 0x0A39}, {0x3A, 0x273A}, {0x3B, 0x273B}, {0x3C, 0x333C}, {0x3D, 0x0D3D},
      {0x3E, 0x343E}, {0x3F, 0x353F}, {0x40, 0x0340}, {0x41, 0x1E41}, {0x42, 0x3042},
      {0x43, 0x2E43}, {0x44, 0x2044}, {0x45, 0x1245}, {0x46, 0x2146}, {0x47, 0x2247},
      {0x48, 0x2348}, {0x49, 0x1749}, {0x4A, 0x244A}, {0x4B, 0x254B}, {0x4C, 0x264C},
      {0x4D, 0x324D}, {0x4E, 0x314E}, {0x4F, 0x184F}, {0x50, 0x1950}, {0x51, 0x1051},
      {0x52, 0x1352}, {0x53, 0x1F53}, {0x54, 0x1454}, {0x55, 0x1655}, {0x56, 0x2F56},
      {0x57, 0x1157}, {0x58, 0x2D58}, {0x59, 0x1559}, {0x5A, 0x2C5A}, {0x5B, 0x1A5B},
      {0x5C, 0x2B5C}, {0x5D, 0x1B5D}, {0x5E, 0x075E}, {0x5F, 0x0C5F}, {0x60, 0x2960},
      {0x61, 0x1E61}, {0x62, 0x3062}, {0x7A, 0x2C7A}, {0x7B, 0x1A7B}, {0x7C, 0x2B7C},
      {0x7D, 0x1B7D}, {0x7E, 0x297E},
  }};
  for (const Byte& b : kBytes) {
    expect_word("byte " + std::to_string(b.byte), one(static_cast<char>(b.byte)), b.word);
  }
}

// The two forms need not share an introducer: F1 alone is ESC O P, but with Shift it is ESC [1;2P.
// Hence two strings and not one with an optional part.
struct SpecialKey {
  const char* name;
  const char* plain;     // the key alone
  // Must hold {m}, since replace throws when find comes back with npos.
  const char* modified;  // with the modifier parameter as {m}
  std::array<std::uint32_t, 4> words;
};

// The plain form is checked once, and the loop starts at kShift because the unmodified key has a
// string of its own.
void expect_special_keys(const SpecialKey& k) {
  expect_word(std::string(k.name), k.plain, k.words[kPlain]);
  for (int column = kShift; column <= kAlt; ++column) {
    // A fresh copy for each column, as the replacement overwrites the placeholder.
    std::string bytes = k.modified;
    const int m = kModifier[static_cast<std::size_t>(column)];
    // For F1 and Ctrl, ESC [1;{m}P becomes ESC [1;5P, which must give 5E00.
    bytes.replace(bytes.find("{m}"), 3, std::to_string(m));
    expect_word(std::string(k.name) + " m=" + std::to_string(m), bytes,
                k.words[static_cast<std::size_t>(column)]);
  }
}

// Runs with the default options, under which ESC [1;5R must be Ctrl-F3 although a cursor position
// report has the same shape.
TEST(PcWords, FunctionKeysWithXtermModifiers) {
  // From F1 to F10 the scan rises by one a key in each column: F7 is 3B + 6 = 41 plain and 5E + 6
  // = 64 with Ctrl. F11 and F12 leave that run and start at 85, 87, 89 and 8B.
  constexpr std::array<SpecialKey, 12> kKeys = {{
      {"F1", "\033OP", "\033[1;{m}P", {0x3B00, 0x5400, 0x5E00, 0x6800}},
      {"F7", "\033[18~", "\033[18;{m}~", {0x4100, 0x5A00, 0x6400, 0x6E00}},
      {"F2", "\033OQ", "\033[1;{m}Q", {0x3C00, 0x5500, 0x5F00, 0x6900}},
      {"F8", "\033[19~", "\033[19;{m}~", {0x4200, 0x5B00, 0x6500, 0x6F00}},
      {"F3", "\033OR", "\033[1;{m}R", {0x3D00, 0x5600, 0x6000, 0x6A00}},
      {"F9", "\033[20~", "\033[20;{m}~", {0x4300, 0x5C00, 0x6600, 0x7000}},
      {"F4", "\033OS", "\033[1;{m}S", {0x3E00, 0x5700, 0x6100, 0x6B00}},
      {"F10", "\033[21~", "\033[21;{m}~", {0x4400, 0x5D00, 0x6700, 0x7100}},
      {"F5", "\033[15~", "\033[15;{m}~", {0x3F00, 0x5800, 0x6200, 0x6C00}},
      {"F11", "\033[23~", "\033[23;{m}~", {0x8500, 0x8700, 0x8900, 0x8B00}},
      {"F6", "\033[17~", "\033[17;{m}~", {0x4000, 0x5900, 0x6300, 0x6D00}},
      {"F12", "\033[24~", "\033[24;{m}~", {0x8600, 0x8800, 0x8A00, 0x8C00}},
  }};
  for (const SpecialKey& k : kKeys) expect_special_keys(k);
}

// Shift changes nothing here, and the character is E0 except with Alt, where it is 00: Up gives
// 48E0, Alt-Up 9800. The E0 tells these keys from their keypad twins, whose Up is 4800.
TEST(PcWords, GreyKeysWithXtermModifiers) {
  constexpr std::array<SpecialKey, 10> kKeys = {{
      {"Insert", "\033[2~", "\033[2;{m}~", {0x52E0, 0x52E0, 0x92E0, 0xA200}},
      {"Delete", "\033[3~", "\033[3;{m}~", {0x53E0, 0x53E0, 0x93E0, 0xA300}},
      {"Home", "\033[H", "\033[1;{m}H", {0x47E0, 0x47E0, 0x77E0, 0x9700}},
      {"End", "\033[F", "\033[1;{m}F", {0x4FE0, 0x4FE0, 0x75E0, 0x9F00}},
      {"PgUp", "\033[5~", "\033[5;{m}~", {0x49E0, 0x49E0, 0x84E0, 0x9900}},
      {"PgDn", "\033[6~", "\033[6;{m}~", {0x51E0, 0x51E0, 0x76E0, 0xA100}},
      {"Up", "\033[A", "\033[1;{m}A", {0x48E0, 0x48E0, 0x8DE0, 0x9800}},
      {"Down", "\033[B", "\033[1;{m}B", {0x50E0, 0x50E0, 0x91E0, 0xA000}},
      {"Left", "\033[D", "\033[1;{m}D", {0x4BE0, 0x4BE0, 0x73E0, 0x9B00}},
      {"Right", "\033[C", "\033[1;{m}C", {0x4DE0, 0x4DE0, 0x74E0, 0x9D00}},
  }};
  for (const SpecialKey& k : kKeys) expect_special_keys(k);
}

TEST(PcWords, KeypadFromKittyAndApplicationMode) {
  // Alt plus keypad digits is number entry on the PC, no word of its own.
  struct PadKey {
    const char* name;
    int navigation_code;      // kitty's code with NumLock off
    int digit_code;           // and with NumLock on
    const char* application;  // the VT100 application keypad code (NumLock off)
    // Expected from both the kitty navigation code and the application code.
    std::uint32_t navigation;
    std::uint32_t digit;
    // One word for both NumLock states: Ctrl with 57423 or with 57406 must give 7700.
    std::uint32_t ctrl;
    std::uint32_t alt;
  };
  // The five keys without a digit or navigation meaning repeat one code and one word in both
  // columns. The E keys, slash and Enter, carry E0 as the scan beside a real character, the
  // reverse of the grey keys' 48E0.
  constexpr std::array<PadKey, 16> kKeys = {{
      {"7 Home", 57423, 57406, "\033Ow", 0x4700, 0x4737, 0x7700, kNone},
      {"8 Up", 57419, 57407, "\033Ox", 0x4800, 0x4838, 0x8D00, kNone},
      {"9 PgUp", 57421, 57408, "\033Oy", 0x4900, 0x4939, 0x8400, kNone},
      {"4 Left", 57417, 57403, "\033Ot", 0x4B00, 0x4B34, 0x7300, kNone},
      {"5", 57427, 57404, "\033Ou", 0x4CF0, 0x4C35, 0x8F00, kNone},
      {"6 Right", 57418, 57405, "\033Ov", 0x4D00, 0x4D36, 0x7400, kNone},
      {"1 End", 57424, 57400, "\033Oq", 0x4F00, 0x4F31, 0x7500, kNone},
      {"2 Down", 57420, 57401, "\033Or", 0x5000, 0x5032, 0x9100, kNone},
      {"3 PgDn", 57422, 57402, "\033Os", 0x5100, 0x5133, 0x7600, kNone},
      {"0 Ins", 57425, 57399, "\033Op", 0x5200, 0x5230, 0x9200, kNone},
      {". Del", 57426, 57409, "\033On", 0x5300, 0x532E, 0x9300, kNone},
      {"- (grey)", 57412, 57412, "\033Om", 0x4A2D, 0x4A2D, 0x8E00, 0x4AF0},
      {"+ (grey)", 57413, 57413, "\033Ok", 0x4E2B, 0x4E2B, 0x9000, 0x4EF0},
      {"*", 57411, 57411, "\033Oj", 0x372A, 0x372A, 0x9600, 0x37F0},
      {"/ (E)", 57410, 57410, "\033Oo", 0xE02F, 0xE02F, 0x9500, 0xA400},
      {"Enter (E)", 57414, 57414, "\033OM", 0xE00D, 0xE00D, 0xE00A, 0xA600},
  }};
  for (const PadKey& k : kKeys) {
    const std::string name = std::string("keypad ") + k.name;
    expect_word(name + " navigation", kitty(k.navigation_code, 1), k.navigation);
    expect_word(name + " digit", kitty(k.digit_code, 1), k.digit);
    // The application keypad's digit codes come with NumLock off (rxvt-unicode, mlterm):
    // with NumLock on those terminals send the digits themselves.
    expect_word(name + " application", k.application, k.navigation);
    expect_word(name + " Ctrl", kitty(k.navigation_code, 5), k.ctrl);
    expect_word(name + " Ctrl digit", kitty(k.digit_code, 5), k.ctrl);
    // For the digit keys kNone makes both Alt checks expect a discard of the whole sequence, so
    // that no plain digit slips through; grey minus gives 4AF0.
    expect_word(name + " Alt", kitty(k.navigation_code, 3), k.alt);
    expect_word(name + " Alt digit", kitty(k.digit_code, 3), k.alt);
  }
}

}  // namespace
}  // namespace wendril::terminal::test
