// The PC side of key decoding: the keys of a US 101-key keyboard, the word each column of a key
// puts into the BIOS type-ahead buffer, and the key behind each byte a terminal sends alone.
// Internal to the key decoder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace wendril::terminal::keys {

// Modifier bits as xterm and kitty number them (their modifier parameter minus one), so a
// terminal's parameter needs no translation.
using Mods = std::uint8_t;
inline constexpr Mods kNoMods = 0;
inline constexpr Mods kShift = 1;
inline constexpr Mods kAlt = 2;
inline constexpr Mods kCtrl = 4;
inline constexpr Mods kModMask = kShift | kAlt | kCtrl;

// One PC key per physical key. The keypad keys come twice, once per NumLock state ("Pad"
// navigation keys and "Pad" digits), because the terminal reports the key after NumLock has
// chosen its meaning.
// clang-format off
enum class Key : std::uint8_t {
  kA, kB, kC, kD, kE, kF, kG, kH, kI, kJ, kK, kL, kM,
  kN, kO, kP, kQ, kR, kS, kT, kU, kV, kW, kX, kY, kZ,
  k1, k2, k3, k4, k5, k6, k7, k8, k9, k0, kMinus, kEquals,
  kLeftBracket, kRightBracket, kSemicolon, kQuote, kGrave, kBackslash, kComma, kPeriod, kSlash,
  kEsc, kBackspace, kTab, kEnter, kSpace,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kInsert, kDelete, kHome, kEnd, kPageUp, kPageDown, kUp, kDown, kLeft, kRight,
  kPadHome, kPadUp, kPadPageUp, kPadLeft, kPadBegin, kPadRight,
  kPadEnd, kPadDown, kPadPageDown, kPadInsert, kPadDelete,
  kPad7, kPad8, kPad9, kPad4, kPad5, kPad6, kPad1, kPad2, kPad3, kPad0, kPadPeriod,
  kPadMinus, kPadPlus, kPadStar, kPadSlash, kPadEnter,
  kPrintScreen, kPause,
  kCount,
  // Not a key: a typed code page 437 character with no key of its own, stored the way Alt plus
  // keypad digits stores it (scan 00).
  kCodePage = kCount,
};
// clang-format on

inline constexpr std::uint16_t kNoWord = 0xFFFF;  // the PC stores nothing for this column

// An enhanced-keyboard word ("(E)" in the key tables). A BIOS that predates the 101-key
// keyboard must not see it, so its read function drops it: by the scan where the scan is above
// 0x84 (beyond every 84-key scan), and by character F0 where a word with character 00 would
// otherwise look like an ordinary extended key. The enhanced read function turns that F0 back
// into 00.
constexpr std::uint16_t enhanced(std::uint16_t word) {
  const bool fill_in = (word & 0x00FF) == 0 && (word >> 8) <= 0x84;
  return fill_in ? static_cast<std::uint16_t>(word | 0x00F0) : word;
}

// The four columns of a key in the BIOS's order of precedence: Alt beats Ctrl beats Shift.
enum Column : std::uint8_t { kPlain, kShifted, kControl, kAlternate };

constexpr Column column_of(Mods mods) {
  if ((mods & kAlt) != 0) return kAlternate;
  if ((mods & kCtrl) != 0) return kControl;
  if ((mods & kShift) != 0) return kShifted;
  return kPlain;
}

struct KeyWords {
  Key key;
  std::array<std::uint16_t, 4> words;  // plain, Shift, Ctrl, Alt
};

// The words of each key, in the storage form of an enhanced BIOS: grey keys carry character E0,
// keypad Enter and / carry scan E0. Keypad digits have no Alt word: Alt plus keypad digits is
// number entry, which stores nothing until Alt is released. The keypad's Shift column repeats
// the plain one, because the terminal has already let Shift and NumLock pick the key's meaning.
inline constexpr std::uint16_t kNo = kNoWord;
inline constexpr std::array<KeyWords, static_cast<std::size_t>(Key::kCount)> kKeyWords = {{
    {Key::kA, {0x1E61, 0x1E41, 0x1E01, 0x1E00}},
    {Key::kB, {0x3062, 0x3042, 0x3002, 0x3000}},
    {Key::kC, {0x2E63, 0x2E43, 0x2E03, 0x2E00}},
    {Key::kD, {0x2064, 0x2044, 0x2004, 0x2000}},
    {Key::kE, {0x1265, 0x1245, 0x1205, 0x1200}},
    {Key::kF, {0x2166, 0x2146, 0x2106, 0x2100}},
    {Key::kG, {0x2267, 0x2247, 0x2207, 0x2200}},
    {Key::kH, {0x2368, 0x2348, 0x2308, 0x2300}},
    {Key::kI, {0x1769, 0x1749, 0x1709, 0x1700}},
    {Key::kJ, {0x246A, 0x244A, 0x240A, 0x2400}},
    {Key::kK, {0x256B, 0x254B, 0x250B, 0x2500}},
    {Key::kL, {0x266C, 0x264C, 0x260C, 0x2600}},
    {Key::kM, {0x326D, 0x324D, 0x320D, 0x3200}},
    {Key::kN, {0x316E, 0x314E, 0x310E, 0x3100}},
    {Key::kO, {0x186F, 0x184F, 0x180F, 0x1800}},
    {Key::kP, {0x1970, 0x1950, 0x1910, 0x1900}},
    {Key::kQ, {0x1071, 0x1051, 0x1011, 0x1000}},
    {Key::kR, {0x1372, 0x1352, 0x1312, 0x1300}},
    {Key::kS, {0x1F73, 0x1F53, 0x1F13, 0x1F00}},
    {Key::kT, {0x1474, 0x1454, 0x1414, 0x1400}},
    {Key::kU, {0x1675, 0x1655, 0x1615, 0x1600}},
    {Key::kV, {0x2F76, 0x2F56, 0x2F16, 0x2F00}},
    {Key::kW, {0x1177, 0x1157, 0x1117, 0x1100}},
    {Key::kX, {0x2D78, 0x2D58, 0x2D18, 0x2D00}},
    {Key::kY, {0x1579, 0x1559, 0x1519, 0x1500}},
    {Key::kZ, {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00}},
    {Key::k1, {0x0231, 0x0221, kNo, 0x7800}},
    {Key::k2, {0x0332, 0x0340, 0x0300, 0x7900}},
    {Key::k3, {0x0433, 0x0423, kNo, 0x7A00}},
    {Key::k4, {0x0534, 0x0524, kNo, 0x7B00}},
    {Key::k5, {0x0635, 0x0625, kNo, 0x7C00}},
    {Key::k6, {0x0736, 0x075E, 0x071E, 0x7D00}},
    {Key::k7, {0x0837, 0x0826, kNo, 0x7E00}},
    {Key::k8, {0x0938, 0x092A, kNo, 0x7F00}},
    {Key::k9, {0x0A39, 0x0A28, kNo, 0x8000}},
    {Key::k0, {0x0B30, 0x0B29, kNo, 0x8100}},
    {Key::kMinus, {0x0C2D, 0x0C5F, 0x0C1F, 0x8200}},
    {Key::kEquals, {0x0D3D, 0x0D2B, kNo, 0x8300}},
    {Key::kLeftBracket, {0x1A5B, 0x1A7B, 0x1A1B, enhanced(0x1A00)}},
    {Key::kRightBracket, {0x1B5D, 0x1B7D, 0x1B1D, enhanced(0x1B00)}},
    {Key::kSemicolon, {0x273B, 0x273A, kNo, enhanced(0x2700)}},
    {Key::kQuote, {0x2827, 0x2822, kNo, enhanced(0x2800)}},
    {Key::kGrave, {0x2960, 0x297E, kNo, enhanced(0x2900)}},
    {Key::kBackslash, {0x2B5C, 0x2B7C, 0x2B1C, enhanced(0x2B00)}},
    {Key::kComma, {0x332C, 0x333C, kNo, enhanced(0x3300)}},
    {Key::kPeriod, {0x342E, 0x343E, kNo, enhanced(0x3400)}},
    {Key::kSlash, {0x352F, 0x353F, kNo, enhanced(0x3500)}},
    {Key::kEsc, {0x011B, 0x011B, 0x011B, enhanced(0x0100)}},
    {Key::kBackspace, {0x0E08, 0x0E08, 0x0E7F, enhanced(0x0E00)}},
    {Key::kTab, {0x0F09, 0x0F00, enhanced(0x9400), enhanced(0xA500)}},
    {Key::kEnter, {0x1C0D, 0x1C0D, 0x1C0A, enhanced(0x1C00)}},
    {Key::kSpace, {0x3920, 0x3920, 0x3920, 0x3920}},
    {Key::kF1, {0x3B00, 0x5400, 0x5E00, 0x6800}},
    {Key::kF2, {0x3C00, 0x5500, 0x5F00, 0x6900}},
    {Key::kF3, {0x3D00, 0x5600, 0x6000, 0x6A00}},
    {Key::kF4, {0x3E00, 0x5700, 0x6100, 0x6B00}},
    {Key::kF5, {0x3F00, 0x5800, 0x6200, 0x6C00}},
    {Key::kF6, {0x4000, 0x5900, 0x6300, 0x6D00}},
    {Key::kF7, {0x4100, 0x5A00, 0x6400, 0x6E00}},
    {Key::kF8, {0x4200, 0x5B00, 0x6500, 0x6F00}},
    {Key::kF9, {0x4300, 0x5C00, 0x6600, 0x7000}},
    {Key::kF10, {0x4400, 0x5D00, 0x6700, 0x7100}},
    {Key::kF11, {enhanced(0x8500), enhanced(0x8700), enhanced(0x8900), enhanced(0x8B00)}},
    {Key::kF12, {enhanced(0x8600), enhanced(0x8800), enhanced(0x8A00), enhanced(0x8C00)}},
    {Key::kInsert, {0x52E0, 0x52E0, 0x92E0, enhanced(0xA200)}},
    {Key::kDelete, {0x53E0, 0x53E0, 0x93E0, enhanced(0xA300)}},
    {Key::kHome, {0x47E0, 0x47E0, 0x77E0, enhanced(0x9700)}},
    {Key::kEnd, {0x4FE0, 0x4FE0, 0x75E0, enhanced(0x9F00)}},
    {Key::kPageUp, {0x49E0, 0x49E0, 0x84E0, enhanced(0x9900)}},
    {Key::kPageDown, {0x51E0, 0x51E0, 0x76E0, enhanced(0xA100)}},
    {Key::kUp, {0x48E0, 0x48E0, 0x8DE0, enhanced(0x9800)}},
    {Key::kDown, {0x50E0, 0x50E0, 0x91E0, enhanced(0xA000)}},
    {Key::kLeft, {0x4BE0, 0x4BE0, 0x73E0, enhanced(0x9B00)}},
    {Key::kRight, {0x4DE0, 0x4DE0, 0x74E0, enhanced(0x9D00)}},
    {Key::kPadHome, {0x4700, 0x4700, 0x7700, kNo}},
    {Key::kPadUp, {0x4800, 0x4800, enhanced(0x8D00), kNo}},
    {Key::kPadPageUp, {0x4900, 0x4900, 0x8400, kNo}},
    {Key::kPadLeft, {0x4B00, 0x4B00, 0x7300, kNo}},
    // Keypad 5 with NumLock off: only the enhanced read function reports it.
    {Key::kPadBegin, {enhanced(0x4C00), enhanced(0x4C00), enhanced(0x8F00), kNo}},
    {Key::kPadRight, {0x4D00, 0x4D00, 0x7400, kNo}},
    {Key::kPadEnd, {0x4F00, 0x4F00, 0x7500, kNo}},
    {Key::kPadDown, {0x5000, 0x5000, enhanced(0x9100), kNo}},
    {Key::kPadPageDown, {0x5100, 0x5100, 0x7600, kNo}},
    {Key::kPadInsert, {0x5200, 0x5200, enhanced(0x9200), kNo}},
    {Key::kPadDelete, {0x5300, 0x5300, enhanced(0x9300), kNo}},
    {Key::kPad7, {0x4737, 0x4737, 0x7700, kNo}},
    {Key::kPad8, {0x4838, 0x4838, enhanced(0x8D00), kNo}},
    {Key::kPad9, {0x4939, 0x4939, 0x8400, kNo}},
    {Key::kPad4, {0x4B34, 0x4B34, 0x7300, kNo}},
    {Key::kPad5, {0x4C35, 0x4C35, enhanced(0x8F00), kNo}},
    {Key::kPad6, {0x4D36, 0x4D36, 0x7400, kNo}},
    {Key::kPad1, {0x4F31, 0x4F31, 0x7500, kNo}},
    {Key::kPad2, {0x5032, 0x5032, enhanced(0x9100), kNo}},
    {Key::kPad3, {0x5133, 0x5133, 0x7600, kNo}},
    {Key::kPad0, {0x5230, 0x5230, enhanced(0x9200), kNo}},
    {Key::kPadPeriod, {0x532E, 0x532E, enhanced(0x9300), kNo}},
    {Key::kPadMinus, {0x4A2D, 0x4A2D, enhanced(0x8E00), enhanced(0x4A00)}},
    {Key::kPadPlus, {0x4E2B, 0x4E2B, enhanced(0x9000), enhanced(0x4E00)}},
    {Key::kPadStar, {0x372A, 0x372A, enhanced(0x9600), enhanced(0x3700)}},
    {Key::kPadSlash, {0xE02F, 0xE02F, enhanced(0x9500), enhanced(0xA400)}},
    {Key::kPadEnter, {0xE00D, 0xE00D, 0xE00A, enhanced(0xA600)}},
    // PrintScreen and Pause store a word only with Ctrl (Ctrl-Pause is Ctrl-Break).
    {Key::kPrintScreen, {kNo, kNo, 0x7200, kNo}},
    {Key::kPause, {kNo, kNo, 0x0000, kNo}},
}};

constexpr bool rows_follow_keys() {
  for (std::size_t i = 0; i < kKeyWords.size(); ++i) {
    if (static_cast<std::size_t>(kKeyWords[i].key) != i) return false;
  }
  return true;
}
static_assert(rows_follow_keys(), "kKeyWords must list the keys in the order of Key");

// A key and the modifiers that the byte or sequence stands for.
struct Press {
  Key key = Key::kCodePage;
  Mods mods = kNoMods;
  std::uint8_t code = 0;  // the code page 437 character of Key::kCodePage
};

// The key behind each 7-bit byte on its own, as a US-layout terminal sends it: control bytes
// are the terminal's Ctrl mapping, printable bytes the main keyboard (never the keypad, which
// duplicates some). 0x08 and 0x7F are listed for an erase character of 0x7F; 0x1B is the Esc
// key once the Esc timeout has passed.
inline constexpr std::array<Press, 128> kByteKeys = {{
    {Key::k2, kCtrl},               // 00
    {Key::kA, kCtrl},               // 01
    {Key::kB, kCtrl},               // 02
    {Key::kC, kCtrl},               // 03
    {Key::kD, kCtrl},               // 04
    {Key::kE, kCtrl},               // 05
    {Key::kF, kCtrl},               // 06
    {Key::kG, kCtrl},               // 07
    {Key::kH, kCtrl},               // 08 (erase 7F)
    {Key::kTab, kNoMods},           // 09
    {Key::kJ, kCtrl},               // 0A
    {Key::kK, kCtrl},               // 0B
    {Key::kL, kCtrl},               // 0C
    {Key::kEnter, kNoMods},         // 0D
    {Key::kN, kCtrl},               // 0E
    {Key::kO, kCtrl},               // 0F
    {Key::kP, kCtrl},               // 10
    {Key::kQ, kCtrl},               // 11
    {Key::kR, kCtrl},               // 12
    {Key::kS, kCtrl},               // 13
    {Key::kT, kCtrl},               // 14
    {Key::kU, kCtrl},               // 15
    {Key::kV, kCtrl},               // 16
    {Key::kW, kCtrl},               // 17
    {Key::kX, kCtrl},               // 18
    {Key::kY, kCtrl},               // 19
    {Key::kZ, kCtrl},               // 1A
    {Key::kEsc, kNoMods},           // 1B
    {Key::kBackslash, kCtrl},       // 1C
    {Key::kRightBracket, kCtrl},    // 1D
    {Key::k6, kCtrl},               // 1E
    {Key::kMinus, kCtrl},           // 1F
    {Key::kSpace, kNoMods},         // 20
    {Key::k1, kShift},              // 21 !
    {Key::kQuote, kShift},          // 22 "
    {Key::k3, kShift},              // 23 #
    {Key::k4, kShift},              // 24 $
    {Key::k5, kShift},              // 25 %
    {Key::k7, kShift},              // 26 &
    {Key::kQuote, kNoMods},         // 27 '
    {Key::k9, kShift},              // 28 (
    {Key::k0, kShift},              // 29 )
    {Key::k8, kShift},              // 2A *
    {Key::kEquals, kShift},         // 2B +
    {Key::kComma, kNoMods},         // 2C ,
    {Key::kMinus, kNoMods},         // 2D -
    {Key::kPeriod, kNoMods},        // 2E .
    {Key::kSlash, kNoMods},         // 2F /
    {Key::k0, kNoMods},             // 30 0
    {Key::k1, kNoMods},             // 31 1
    {Key::k2, kNoMods},             // 32 2
    {Key::k3, kNoMods},             // 33 3
    {Key::k4, kNoMods},             // 34 4
    {Key::k5, kNoMods},             // 35 5
    {Key::k6, kNoMods},             // 36 6
    {Key::k7, kNoMods},             // 37 7
    {Key::k8, kNoMods},             // 38 8
    {Key::k9, kNoMods},             // 39 9
    {Key::kSemicolon, kShift},      // 3A :
    {Key::kSemicolon, kNoMods},     // 3B ;
    {Key::kComma, kShift},          // 3C <
    {Key::kEquals, kNoMods},        // 3D =
    {Key::kPeriod, kShift},         // 3E >
    {Key::kSlash, kShift},          // 3F ?
    {Key::k2, kShift},              // 40 @
    {Key::kA, kShift},              // 41 A
    {Key::kB, kShift},              // 42 B
    {Key::kC, kShift},              // 43 C
    {Key::kD, kShift},              // 44 D
    {Key::kE, kShift},              // 45 E
    {Key::kF, kShift},              // 46 F
    {Key::kG, kShift},              // 47 G
    {Key::kH, kShift},              // 48 H
    {Key::kI, kShift},              // 49 I
    {Key::kJ, kShift},              // 4A J
    {Key::kK, kShift},              // 4B K
    {Key::kL, kShift},              // 4C L
    {Key::kM, kShift},              // 4D M
    {Key::kN, kShift},              // 4E N
    {Key::kO, kShift},              // 4F O
    {Key::kP, kShift},              // 50 P
    {Key::kQ, kShift},              // 51 Q
    {Key::kR, kShift},              // 52 R
    {Key::kS, kShift},              // 53 S
    {Key::kT, kShift},              // 54 T
    {Key::kU, kShift},              // 55 U
    {Key::kV, kShift},              // 56 V
    {Key::kW, kShift},              // 57 W
    {Key::kX, kShift},              // 58 X
    {Key::kY, kShift},              // 59 Y
    {Key::kZ, kShift},              // 5A Z
    {Key::kLeftBracket, kNoMods},   // 5B [
    {Key::kBackslash, kNoMods},     // 5C backslash
    {Key::kRightBracket, kNoMods},  // 5D ]
    {Key::k6, kShift},              // 5E ^
    {Key::kMinus, kShift},          // 5F _
    {Key::kGrave, kNoMods},         // 60 `
    {Key::kA, kNoMods},             // 61 a
    {Key::kB, kNoMods},             // 62 b
    {Key::kC, kNoMods},             // 63 c
    {Key::kD, kNoMods},             // 64 d
    {Key::kE, kNoMods},             // 65 e
    {Key::kF, kNoMods},             // 66 f
    {Key::kG, kNoMods},             // 67 g
    {Key::kH, kNoMods},             // 68 h
    {Key::kI, kNoMods},             // 69 i
    {Key::kJ, kNoMods},             // 6A j
    {Key::kK, kNoMods},             // 6B k
    {Key::kL, kNoMods},             // 6C l
    {Key::kM, kNoMods},             // 6D m
    {Key::kN, kNoMods},             // 6E n
    {Key::kO, kNoMods},             // 6F o
    {Key::kP, kNoMods},             // 70 p
    {Key::kQ, kNoMods},             // 71 q
    {Key::kR, kNoMods},             // 72 r
    {Key::kS, kNoMods},             // 73 s
    {Key::kT, kNoMods},             // 74 t
    {Key::kU, kNoMods},             // 75 u
    {Key::kV, kNoMods},             // 76 v
    {Key::kW, kNoMods},             // 77 w
    {Key::kX, kNoMods},             // 78 x
    {Key::kY, kNoMods},             // 79 y
    {Key::kZ, kNoMods},             // 7A z
    {Key::kLeftBracket, kShift},    // 7B {
    {Key::kBackslash, kShift},      // 7C |
    {Key::kRightBracket, kShift},   // 7D }
    {Key::kGrave, kShift},          // 7E ~
    {Key::kBackspace, kNoMods},     // 7F (erase 7F)
}};

// The word a press stores, or kNoWord.
constexpr std::uint16_t word_of(const Press& press) {
  const Column column = column_of(press.mods);
  if (press.key == Key::kCodePage) return column <= kShifted ? std::uint16_t{press.code} : kNoWord;
  return kKeyWords[static_cast<std::size_t>(press.key)].words[column];
}

}  // namespace wendril::terminal::keys
