// Keys by name, as the words a US-layout 101-key PC keyboard puts into the BIOS type-ahead buffer:
// what a test types into the headless PC (HeadlessHost::type) without knowing that Down is 0x50E0.
// Scan code in the high byte, character in the low byte. The grey cursor and editing keys carry
// character 0xE0, as an enhanced keyboard stores them; both reads hand them to a program the way it
// expects (the BIOS read as an 84-key keyboard's key, DOS as a zero byte and then the scan code).
// F11, F12 and their combinations exist only on the enhanced keyboard: DOS character input passes
// them on, the BIOS read of an 84-key keyboard drops them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace wendril::pc::keys {

inline constexpr std::uint16_t kEsc = 0x011B;
inline constexpr std::uint16_t kEnter = 0x1C0D;
inline constexpr std::uint16_t kBackspace = 0x0E08;
inline constexpr std::uint16_t kTab = 0x0F09;
inline constexpr std::uint16_t kShiftTab = 0x0F00;
inline constexpr std::uint16_t kSpace = 0x3920;

inline constexpr std::uint16_t kUp = 0x48E0;
inline constexpr std::uint16_t kDown = 0x50E0;
inline constexpr std::uint16_t kLeft = 0x4BE0;
inline constexpr std::uint16_t kRight = 0x4DE0;
inline constexpr std::uint16_t kHome = 0x47E0;
inline constexpr std::uint16_t kEnd = 0x4FE0;
inline constexpr std::uint16_t kPageUp = 0x49E0;
inline constexpr std::uint16_t kPageDown = 0x51E0;
inline constexpr std::uint16_t kInsert = 0x52E0;
inline constexpr std::uint16_t kDelete = 0x53E0;

inline constexpr std::uint16_t kCtrlLeft = 0x73E0;
inline constexpr std::uint16_t kCtrlRight = 0x74E0;
inline constexpr std::uint16_t kCtrlHome = 0x77E0;
inline constexpr std::uint16_t kCtrlEnd = 0x75E0;
inline constexpr std::uint16_t kCtrlPageUp = 0x84E0;
inline constexpr std::uint16_t kCtrlPageDown = 0x76E0;

// Ctrl-C read through DOS character input runs the break handling: on the headless PC that throws
// ProgramBreak where a real program would end. Ctrl-2 gives a zero byte and then 03, exactly like
// an extended key with scan code 03.
inline constexpr std::uint16_t kCtrlC = 0x2E03;
inline constexpr std::uint16_t kCtrl2 = 0x0300;

namespace detail {

// The scan code of each function key, in the order plain, Shift, Ctrl, Alt: F1 to F10 run in
// steps of one from their first code, F11 and F12 have codes of their own.
struct FunctionScans {
  std::uint8_t f1_to_f10;
  std::uint8_t f11;
  std::uint8_t f12;
};
inline constexpr FunctionScans kFunctionScans[] = {
    {0x3B, 0x85, 0x86}, {0x54, 0x87, 0x88}, {0x5E, 0x89, 0x8A}, {0x68, 0x8B, 0x8C}};

constexpr std::uint16_t function_key(int n, int column) {
  if (n < 1 || n > 12) throw std::out_of_range("PC function keys are F1 to F12");
  const FunctionScans& scans = kFunctionScans[column];
  const int scan = n <= 10 ? scans.f1_to_f10 + n - 1 : n == 11 ? scans.f11 : scans.f12;
  return static_cast<std::uint16_t>(scan << 8);
}

// The letter keys row by row, with the scan code of each row's first key.
struct LetterRow {
  std::string_view letters;
  std::uint8_t first_scan;
};
inline constexpr LetterRow kLetterRows[] = {
    {"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};

constexpr std::uint8_t letter_scan(char letter) {
  const char lower =
      letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  for (const LetterRow& row : kLetterRows) {
    const std::size_t at = row.letters.find(lower);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.first_scan + at);
  }
  return 0;
}

}  // namespace detail

// F1 to F12, alone and with Shift, Ctrl or Alt. Any other number throws std::out_of_range.
constexpr std::uint16_t f(int n) { return detail::function_key(n, 0); }
constexpr std::uint16_t shift_f(int n) { return detail::function_key(n, 1); }
constexpr std::uint16_t ctrl_f(int n) { return detail::function_key(n, 2); }
constexpr std::uint16_t alt_f(int n) { return detail::function_key(n, 3); }

// Alt with a letter, a digit of the top row, '-' or '=': the scan code alone (the top row's scans
// move up by 0x76 with Alt). Anything else throws std::invalid_argument.
constexpr std::uint16_t alt(char key) {
  if (const std::uint8_t scan = detail::letter_scan(key); scan != 0) {
    return static_cast<std::uint16_t>(scan << 8);
  }
  constexpr std::string_view kTopRow = "1234567890-=";  // scans 02 to 0D
  const std::size_t at = kTopRow.find(key);
  if (at == std::string_view::npos) throw std::invalid_argument("no Alt word for this key");
  return static_cast<std::uint16_t>((0x02 + at + 0x76) << 8);
}

// Ctrl with a letter: the letter's scan code and the control character (Ctrl-A 0x1E01). Anything
// else throws std::invalid_argument; see kCtrl2 for the zero byte.
constexpr std::uint16_t ctrl(char letter) {
  const std::uint8_t scan = detail::letter_scan(letter);
  if (scan == 0) throw std::invalid_argument("Ctrl words are given here for letters only");
  return static_cast<std::uint16_t>(scan << 8 | (static_cast<unsigned char>(letter) & 0x1F));
}

}  // namespace wendril::pc::keys
