// Terminal bytes to PC keyboard words.
//
// The decoder looks at the front of the caller's buffer and says what the first key is, that
// more bytes are needed, or that some bytes are no key. It keeps nothing of its own between
// calls: a key split across reads is decoded again from its start once the rest has arrived, and
// the Esc timeout is the caller's (`timed_out`). Only what is being thrown away (a sequence that
// is no key and has not ended yet) carries over, in the KeyDecoderState the caller holds.
//
// Grammar, in the order the first bytes are tried:
//   ESC                      the Esc key once the timeout has passed, else wait
//   ESC [ ...                CSI: parameters 30-3F, intermediates 20-2F, a final 40-7E; also the
//                            Linux console's CSI [ A-E and rxvt's $ final
//   ESC O [digits] final     SS3: application cursor keys, F1-F4, keypad
//   ESC ESC [ / ESC ESC O    Alt plus the whole sequence (rxvt, tmux)
//   ESC ESC                  Alt-Esc
//   ESC <key>                Alt plus that key
//   other bytes              the key of a single byte, or a UTF-8 character
// A sequence that is malformed, unknown, a terminal report or a key the PC has no word for is
// discarded whole, so its bytes never turn into typed characters. An SGR mouse report
// (CSI < b ; x ; y M or m) is handed out as a mouse report, never as a key.
//
// Words come out in the storage form of an enhanced BIOS (keys::enhanced in key_tables.h): grey
// keys with character E0, keypad Enter and / with scan E0, and enhanced-only words with
// character 00 and a scan up to 84 with character F0, so that the old read function can drop
// them; enhanced words with a higher scan stay as they are, since that function drops them by
// their scan. The BIOS read functions turn these back into what the program sees.
//
// A byte with bit 7 set is part of a character (UTF-8, or the locale's 8-bit set); only where it is
// no character at all (every such byte in ASCII) is it a key with Alt (8-bit meta). In UTF-8 the
// 8-bit form of Alt-x is the character U+00F8, which cannot be told from typing it, so the session
// asks xterm to send ESC first instead. Alt plus keypad digits stores nothing, since the PC's
// number entry needs Alt's release.
#include "wendril/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "key_tables.h"
#include "wendril/terminal/cp437.h"
#include "wendril/terminal/reply_grammar.h"

namespace wendril::terminal {
namespace {

using keys::Key;
using keys::Mods;
using keys::Press;

constexpr std::uint8_t kEscByte = 0x1B;

// --- Terminal sequence tables -----------------------------------------------------------------

struct FinalKey {
  std::uint8_t final_byte;
  Key key;
  Mods mods;  // implied by the sequence itself
};

// CSI <letter>, with an optional modifier as `CSI 1;m X` (xterm, kitty) or `CSI m X` (xterm's
// older modifyCursorKeys/modifyFunctionKeys 1).
constexpr std::array<FinalKey, 17> kCsiFinals = {{
    {'A', Key::kUp, keys::kNoMods},
    {'B', Key::kDown, keys::kNoMods},
    {'C', Key::kRight, keys::kNoMods},
    {'D', Key::kLeft, keys::kNoMods},
    {'H', Key::kHome, keys::kNoMods},
    {'F', Key::kEnd, keys::kNoMods},
    {'E', Key::kPadBegin, keys::kNoMods},  // keypad 5 with NumLock off
    {'G', Key::kPadBegin, keys::kNoMods},  // the same on the Linux console
    {'P', Key::kF1, keys::kNoMods},
    {'Q', Key::kF2, keys::kNoMods},
    {'R', Key::kF3, keys::kNoMods},  // unless a cursor position report is due
    {'S', Key::kF4, keys::kNoMods},
    {'Z', Key::kTab, keys::kShift},
    // rxvt's shifted arrows
    {'a', Key::kUp, keys::kShift},
    {'b', Key::kDown, keys::kShift},
    {'c', Key::kRight, keys::kShift},
    {'d', Key::kLeft, keys::kShift},
}};

// SS3 <final>, with an optional modifier as `SS3 m X` (xterm's modifyCursorKeys 0).
constexpr std::array<FinalKey, 33> kSs3Finals = {{
    {'A', Key::kUp, keys::kNoMods},
    {'B', Key::kDown, keys::kNoMods},
    {'C', Key::kRight, keys::kNoMods},
    {'D', Key::kLeft, keys::kNoMods},
    {'H', Key::kHome, keys::kNoMods},
    {'F', Key::kEnd, keys::kNoMods},
    {'E', Key::kPadBegin, keys::kNoMods},
    {'P', Key::kF1, keys::kNoMods},
    {'Q', Key::kF2, keys::kNoMods},
    {'R', Key::kF3, keys::kNoMods},
    {'S', Key::kF4, keys::kNoMods},
    // rxvt's Ctrl arrows
    {'a', Key::kUp, keys::kCtrl},
    {'b', Key::kDown, keys::kCtrl},
    {'c', Key::kRight, keys::kCtrl},
    {'d', Key::kLeft, keys::kCtrl},
    // The keypad in application mode (VT100 codes; l is the Linux console's +). The digit codes
    // come only with NumLock off (rxvt-unicode, mlterm; with NumLock on they send the digits
    // themselves, as xterm does in either state), so they are the keys' navigation meaning.
    {'M', Key::kPadEnter, keys::kNoMods},
    {'j', Key::kPadStar, keys::kNoMods},
    {'k', Key::kPadPlus, keys::kNoMods},
    {'l', Key::kPadPlus, keys::kNoMods},
    {'m', Key::kPadMinus, keys::kNoMods},
    {'n', Key::kPadDelete, keys::kNoMods},
    {'o', Key::kPadSlash, keys::kNoMods},
    {'p', Key::kPadInsert, keys::kNoMods},
    {'q', Key::kPadEnd, keys::kNoMods},
    {'r', Key::kPadDown, keys::kNoMods},
    {'s', Key::kPadPageDown, keys::kNoMods},
    {'t', Key::kPadLeft, keys::kNoMods},
    {'u', Key::kPadBegin, keys::kNoMods},
    {'v', Key::kPadRight, keys::kNoMods},
    {'w', Key::kPadHome, keys::kNoMods},
    {'x', Key::kPadUp, keys::kNoMods},
    {'y', Key::kPadPageUp, keys::kNoMods},
    // mintty's unambiguous Esc (DECSET 7727, used by tmux)
    {'[', Key::kEsc, keys::kNoMods},
}};

// The Linux console's F1-F5: CSI [ A to CSI [ E.
constexpr std::array<FinalKey, 5> kLinuxFinals = {{
    {'A', Key::kF1, keys::kNoMods},
    {'B', Key::kF2, keys::kNoMods},
    {'C', Key::kF3, keys::kNoMods},
    {'D', Key::kF4, keys::kNoMods},
    {'E', Key::kF5, keys::kNoMods},
}};

// The finals of the VT220 numbered keys: xterm's ~, and rxvt's Shift $, Ctrl ^, Ctrl-Shift @.
struct NumberedFinal {
  std::uint8_t final_byte;
  Mods mods;
};
constexpr std::array<NumberedFinal, 4> kNumberedFinals = {{
    {'~', keys::kNoMods},
    {'$', keys::kShift},
    {'^', keys::kCtrl},
    {'@', keys::kCtrl | keys::kShift},
}};

struct NumberKey {
  std::uint32_t number;
  Key key;
  Mods mods;
};

// CSI n ~. 23 and 24 are F11 and F12 even where rxvt and the Linux console mean Shift-F1/F2 by
// them; 25-34 are those terminals' Shift-F3 to Shift-F10 (on xterm F13-F20, which the PC lacks).
constexpr std::array<NumberKey, 28> kNumberedKeys = {{
    {1, Key::kHome, keys::kNoMods},  // VT220 Find
    {2, Key::kInsert, keys::kNoMods}, {3, Key::kDelete, keys::kNoMods},
    {4, Key::kEnd, keys::kNoMods},  // VT220 Select
    {5, Key::kPageUp, keys::kNoMods}, {6, Key::kPageDown, keys::kNoMods},
    {7, Key::kHome, keys::kNoMods},  // rxvt
    {8, Key::kEnd, keys::kNoMods},   // rxvt
    {11, Key::kF1, keys::kNoMods},    {12, Key::kF2, keys::kNoMods},
    {13, Key::kF3, keys::kNoMods},    {14, Key::kF4, keys::kNoMods},
    {15, Key::kF5, keys::kNoMods},    {17, Key::kF6, keys::kNoMods},
    {18, Key::kF7, keys::kNoMods},    {19, Key::kF8, keys::kNoMods},
    {20, Key::kF9, keys::kNoMods},    {21, Key::kF10, keys::kNoMods},
    {23, Key::kF11, keys::kNoMods},   {24, Key::kF12, keys::kNoMods},
    {25, Key::kF3, keys::kShift},     {26, Key::kF4, keys::kShift},
    {28, Key::kF5, keys::kShift},     {29, Key::kF6, keys::kShift},
    {31, Key::kF7, keys::kShift},     {32, Key::kF8, keys::kShift},
    {33, Key::kF9, keys::kShift},     {34, Key::kF10, keys::kShift},
}};

// xterm's modifyOtherKeys introducer: CSI 27 ; m ; c ~.
constexpr std::uint32_t kModifyOtherKeys = 27;

// Key codes of CSI code u (kitty) and of modifyOtherKeys that are not the printable character
// they name. 8 is Backspace where xterm's backarrowKey sends BS.
constexpr std::array<NumberKey, 34> kKeyCodes = {{
    {8, Key::kBackspace, keys::kNoMods},       {9, Key::kTab, keys::kNoMods},
    {13, Key::kEnter, keys::kNoMods},          {27, Key::kEsc, keys::kNoMods},
    {127, Key::kBackspace, keys::kNoMods},     {57361, Key::kPrintScreen, keys::kNoMods},
    {57362, Key::kPause, keys::kNoMods},       {57399, Key::kPad0, keys::kNoMods},
    {57400, Key::kPad1, keys::kNoMods},        {57401, Key::kPad2, keys::kNoMods},
    {57402, Key::kPad3, keys::kNoMods},        {57403, Key::kPad4, keys::kNoMods},
    {57404, Key::kPad5, keys::kNoMods},        {57405, Key::kPad6, keys::kNoMods},
    {57406, Key::kPad7, keys::kNoMods},        {57407, Key::kPad8, keys::kNoMods},
    {57408, Key::kPad9, keys::kNoMods},        {57409, Key::kPadPeriod, keys::kNoMods},
    {57410, Key::kPadSlash, keys::kNoMods},    {57411, Key::kPadStar, keys::kNoMods},
    {57412, Key::kPadMinus, keys::kNoMods},    {57413, Key::kPadPlus, keys::kNoMods},
    {57414, Key::kPadEnter, keys::kNoMods},    {57417, Key::kPadLeft, keys::kNoMods},
    {57418, Key::kPadRight, keys::kNoMods},    {57419, Key::kPadUp, keys::kNoMods},
    {57420, Key::kPadDown, keys::kNoMods},     {57421, Key::kPadPageUp, keys::kNoMods},
    {57422, Key::kPadPageDown, keys::kNoMods}, {57423, Key::kPadHome, keys::kNoMods},
    {57424, Key::kPadEnd, keys::kNoMods},      {57425, Key::kPadInsert, keys::kNoMods},
    {57426, Key::kPadDelete, keys::kNoMods},   {57427, Key::kPadBegin, keys::kNoMods},
    // 57415 KP_EQUAL and 57416 KP_SEPARATOR have no PC key.
}};

// Parameter and intermediate bytes that a key sequence may carry. Longer sequences are no key;
// the limit leaves room for the longest reports (xterm's DA1 reply runs to some 40 bytes), which
// are then discarded as a whole like any other unknown sequence.
constexpr std::size_t kMaxCsiBody = 64;
constexpr std::size_t kMaxSs3Digits = 3;
constexpr std::size_t kMaxFields = 4;          // code[:..] ; mods[:event] ; text, and one spare
constexpr std::size_t kMaxSubfields = 4;       // code:shifted:base
constexpr std::uint32_t kValueCap = 0x110000;  // beyond every code point and modifier
// X10 mouse reports: ESC [ M and three bytes (button, column, row), each one byte or, in the
// UTF-8 encoding (mode 1005), one UTF-8 character of up to two bytes.
constexpr std::uint8_t kMouseFinal = 'M';
constexpr std::uint8_t kMouseValues = 3;

constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;
// The second bytes of ESC that open a string ended by BEL or ST: OSC, DCS, APC, PM. (SOS, ESC X,
// is left out: no terminal sends it, and ESC X is Alt-Shift-X.)
constexpr std::uint8_t kStringIntroducers[] = {']', 'P', '_', '^'};

// --- UTF-8 ------------------------------------------------------------------------------------

// Lead bytes of well-formed UTF-8 and the range their second byte must fall in; the narrowed
// ranges shut out overlong forms, surrogates and code points beyond U+10FFFF.
struct Utf8Lead {
  std::uint8_t first;
  std::uint8_t last;
  std::uint8_t length;
  std::uint8_t second_low;
  std::uint8_t second_high;
};
constexpr std::array<Utf8Lead, 8> kUtf8Leads = {{
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
}};

// A letter followed by a combining mark is one typed character (Unicode's canonical
// composition); these are the compositions that code page 437 has.
struct Composition {
  std::uint8_t base;
  char32_t mark;
  char32_t composed;
};
constexpr char32_t kGraveMark = 0x0300;
constexpr char32_t kAcuteMark = 0x0301;
constexpr char32_t kCircumflexMark = 0x0302;
constexpr char32_t kTildeMark = 0x0303;
constexpr char32_t kDiaeresisMark = 0x0308;
constexpr char32_t kRingMark = 0x030A;
constexpr char32_t kCedillaMark = 0x0327;
constexpr char32_t kFirstMark = 0x0300;  // the block of combining diacritical marks
constexpr char32_t kLastMark = 0x036F;
constexpr std::array<Composition, 31> kCompositions = {{
    {'A', kDiaeresisMark, 0x00C4},  {'A', kRingMark, 0x00C5},       {'C', kCedillaMark, 0x00C7},
    {'E', kAcuteMark, 0x00C9},      {'N', kTildeMark, 0x00D1},      {'O', kDiaeresisMark, 0x00D6},
    {'U', kDiaeresisMark, 0x00DC},  {'a', kGraveMark, 0x00E0},      {'a', kAcuteMark, 0x00E1},
    {'a', kCircumflexMark, 0x00E2}, {'a', kDiaeresisMark, 0x00E4},  {'a', kRingMark, 0x00E5},
    {'c', kCedillaMark, 0x00E7},    {'e', kGraveMark, 0x00E8},      {'e', kAcuteMark, 0x00E9},
    {'e', kCircumflexMark, 0x00EA}, {'e', kDiaeresisMark, 0x00EB},  {'i', kGraveMark, 0x00EC},
    {'i', kAcuteMark, 0x00ED},      {'i', kCircumflexMark, 0x00EE}, {'i', kDiaeresisMark, 0x00EF},
    {'n', kTildeMark, 0x00F1},      {'o', kGraveMark, 0x00F2},      {'o', kAcuteMark, 0x00F3},
    {'o', kCircumflexMark, 0x00F4}, {'o', kDiaeresisMark, 0x00F6},  {'u', kGraveMark, 0x00F9},
    {'u', kAcuteMark, 0x00FA},      {'u', kCircumflexMark, 0x00FB}, {'u', kDiaeresisMark, 0x00FC},
    {'y', kDiaeresisMark, 0x00FF},
}};

// --- Results ----------------------------------------------------------------------------------

struct Decoded {
  KeyStatus status = KeyStatus::kNeedMore;
  std::size_t length = 0;
  Press press;
};

constexpr Decoded need_more() { return {}; }
constexpr Decoded discard(std::size_t length) { return {KeyStatus::kDiscard, length, {}}; }
constexpr Decoded key(Press press, std::size_t length) { return {KeyStatus::kKey, length, press}; }
constexpr Decoded mouse_report(std::size_t length) { return {KeyStatus::kMouse, length, {}}; }
// A discard whose sequence has not ended: `then` says what the next call goes on throwing away.
// (Passed down only to what can leave a sequence unfinished, so that keys pay nothing for it.)
constexpr Decoded discard_then(std::size_t length, KeyDecoderState& then, Skipping skipping,
                               std::uint8_t left = 0) {
  then = {skipping, left};
  return {KeyStatus::kDiscard, length, {}};
}

// Alt given as an ESC in front of what follows.
constexpr Decoded with_alt_prefix(Decoded inner) {
  if (inner.status == KeyStatus::kNeedMore) return inner;
  inner.press.mods |= keys::kAlt;
  ++inner.length;
  return inner;
}

// Alt-[ and Alt-O look like the start of a CSI or SS3 until the timeout or a byte that cannot
// go on the sequence says otherwise.
constexpr Decoded alt_introducer(std::uint8_t second) {
  return key({second == '[' ? Key::kLeftBracket : Key::kO, keys::kAlt}, 2);
}

template <typename Entry, std::size_t N, typename Value, typename Field>
const Entry* find(const std::array<Entry, N>& table, Value value, Field field) {
  const auto it =
      std::find_if(table.begin(), table.end(), [&](const Entry& e) { return e.*field == value; });
  return it == table.end() ? nullptr : &*it;
}

// --- Parameters -------------------------------------------------------------------------------

// `n ; n : n ; ...`: fields separated by ';', sub-parameters by ':'. An empty or zero value is
// the default, as in every ECMA-48 parameter.
struct Params {
  std::array<std::array<std::uint32_t, kMaxSubfields>, kMaxFields> values{};
  std::array<std::size_t, kMaxFields> subfields{};
  std::size_t fields = 0;

  [[nodiscard]] std::uint32_t at(std::size_t field, std::size_t sub = 0) const {
    return field < fields && sub < subfields[field] ? values[field][sub] : 0;
  }
};

std::optional<Params> parse_params(std::span<const std::uint8_t> body) {
  Params p;
  if (body.empty()) return p;
  p.fields = 1;
  p.subfields[0] = 1;
  for (const std::uint8_t b : body) {
    std::size_t& subs = p.subfields[p.fields - 1];
    if (b >= '0' && b <= '9') {
      std::uint32_t& v = p.values[p.fields - 1][subs - 1];
      v = std::min(v * 10 + static_cast<std::uint32_t>(b - '0'), kValueCap);
    } else if (b == ':') {
      if (subs == kMaxSubfields) return std::nullopt;
      ++subs;
    } else if (b == ';') {
      if (p.fields == kMaxFields) return std::nullopt;
      p.subfields[p.fields++] = 1;
    } else {
      return std::nullopt;  // a private marker out of place
    }
  }
  return p;
}

// Adds the modifiers of parameter `m`: for xterm and kitty alike m - 1 is a bit set, whose
// Super, Hyper, Meta and lock bits have no PC counterpart and are ignored. A press, a repeat
// and an event type left out are keys; a release, or an event type no one defines, is not.
std::optional<Press> with_modifier(Press press, std::uint32_t m, std::uint32_t event = 0) {
  constexpr std::uint32_t kRepeat = 2;
  constexpr std::uint32_t kMaxModifier = 256;  // kitty: 1 + eight modifier bits
  if (event > kRepeat) return std::nullopt;
  if (m == 0) m = 1;
  if (m > kMaxModifier) return std::nullopt;
  press.mods = static_cast<Mods>(press.mods | ((m - 1) & keys::kModMask));
  return press;
}

// A letter-final key: no parameters, `m`, or `1 ; m[:event]`.
std::optional<Press> letter_key(const FinalKey& entry, const Params& p) {
  const Press press{entry.key, entry.mods};
  switch (p.fields) {
    case 0:
      return press;
    case 1:
      if (p.subfields[0] != 1) return std::nullopt;
      return with_modifier(press, p.at(0));
    case 2:
      if (p.subfields[0] != 1 || p.at(0) > 1 || p.subfields[1] > 2) return std::nullopt;
      return with_modifier(press, p.at(1), p.at(1, 1));
    default:
      return std::nullopt;
  }
}

// The key that a kitty or modifyOtherKeys key code names: a functional key, a printable ASCII
// character (modifyOtherKeys may send it shifted, which is then the Shift of its key), or a
// code page 437 character.
std::optional<Press> coded_key(std::uint32_t code, std::uint32_t m, std::uint32_t event) {
  Press press;
  if (const NumberKey* entry = find(kKeyCodes, code, &NumberKey::number)) {
    press = {entry->key, entry->mods};
  } else if (code >= 0x20 && code < 0x7F) {
    press = keys::kByteKeys[code];
  } else if (code >= 0x80) {
    const int pc = unicode_to_cp437(static_cast<char32_t>(code));
    if (pc <= 0) return std::nullopt;
    press = {Key::kCodePage, keys::kNoMods, static_cast<std::uint8_t>(pc)};
  } else {
    return std::nullopt;
  }
  return with_modifier(press, m, event);
}

// CSI code[:shifted[:base]] ; mods[:event] ; text u (kitty), CSI c ; m u (modifyOtherKeys with
// formatOtherKeys 1).
std::optional<Press> u_key(const Params& p) {
  if (p.fields == 0 || p.fields > 3) return std::nullopt;
  if (p.subfields[0] > 3 || (p.fields > 1 && p.subfields[1] > 2)) return std::nullopt;
  return coded_key(p.at(0), p.at(1), p.at(1, 1));
}

// CSI n ~ and rxvt's CSI n $ / ^ / @, with xterm's modifier as CSI n ; m ~; and
// modifyOtherKeys's CSI 27 ; m ; c ~.
std::optional<Press> numbered_key(const NumberedFinal& final_entry, const Params& p) {
  if (p.fields == 0 || p.subfields[0] != 1) return std::nullopt;
  const std::uint32_t number = p.at(0);
  if (number == kModifyOtherKeys && final_entry.final_byte == '~') {
    if (p.fields != 3 || p.subfields[1] != 1 || p.subfields[2] != 1) return std::nullopt;
    return coded_key(p.at(2), p.at(1), 0);
  }
  const NumberKey* entry = find(kNumberedKeys, number, &NumberKey::number);
  if (entry == nullptr || p.fields > 2 || (p.fields == 2 && p.subfields[1] > 2)) {
    return std::nullopt;
  }
  // A modifier on 25-34 comes only from xterm, where they are F13-F20.
  if (p.fields == 2 && entry->mods != keys::kNoMods) return std::nullopt;
  const Press press{entry->key, static_cast<Mods>(entry->mods | final_entry.mods)};
  return with_modifier(press, p.at(1), p.at(1, 1));
}

std::optional<Press> csi_key(std::uint8_t final_byte, const Params& p) {
  if (final_byte == 'u') return u_key(p);
  if (const NumberedFinal* entry = find(kNumberedFinals, final_byte, &NumberedFinal::final_byte)) {
    return numbered_key(*entry, p);
  }
  if (const FinalKey* entry = find(kCsiFinals, final_byte, &FinalKey::final_byte)) {
    return letter_key(*entry, p);
  }
  return std::nullopt;
}

constexpr bool is_parameter(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
constexpr bool is_intermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
constexpr bool is_final(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
constexpr bool is_private_marker(std::uint8_t b) { return b >= 0x3C && b <= 0x3F; }

Decoded from_press(std::optional<Press> press, std::size_t length) {
  return press ? key(*press, length) : discard(length);
}

// --- Sequences --------------------------------------------------------------------------------

constexpr bool is_utf8_pair_lead(std::uint8_t b) { return b >= 0xC2 && b <= 0xDF; }
constexpr bool is_continuation(std::uint8_t b) { return b >= 0x80 && b <= 0xBF; }

// `input` starts with ESC [ M: a mouse report, never a key.
Decoded decode_mouse(std::span<const std::uint8_t> input) {
  std::size_t i = 3;
  for (std::uint8_t value = 0; value < kMouseValues; ++value) {
    if (i == input.size()) return need_more();
    if (is_utf8_pair_lead(input[i])) {
      if (i + 1 == input.size()) return need_more();
      if (is_continuation(input[i + 1])) ++i;
    }
    ++i;
  }
  return discard(i);
}

// How much of `input` belongs to what `state` is throwing away (0: none of it, and nothing more
// is thrown away); `state` becomes what is still to be thrown away after that.
std::size_t skip(std::span<const std::uint8_t> input, bool timed_out, KeyDecoderState& state) {
  std::size_t i = 0;
  const auto done = [&](std::size_t length) {
    state = {};
    return length;
  };
  switch (state.skipping) {
    case Skipping::kNothing:
      return 0;
    case Skipping::kAfterEscape: {
      const std::uint8_t b = input[0];
      if (b == '[') {
        state = {Skipping::kControlSequence, 0};
      } else if (b == 'O') {
        state = {Skipping::kSs3, 0};
      } else if (std::find(std::begin(kStringIntroducers), std::end(kStringIntroducers), b) !=
                 std::end(kStringIntroducers)) {
        state = {Skipping::kString, 0};
      } else {
        return done(0);
      }
      return 1 + skip(input.subspan(1), timed_out, state);
    }
    case Skipping::kControlSequence:
    case Skipping::kSs3:
      for (; i < input.size(); ++i) {
        const std::uint8_t b = input[i];
        const bool body = state.skipping == Skipping::kSs3 ? b >= '0' && b <= '9'
                                                           : is_parameter(b) || is_intermediate(b);
        if (body) continue;
        return done(is_final(b) ? i + 1 : i);
      }
      return i;
    case Skipping::kMouse:
      i = std::min<std::size_t>(state.left, input.size());
      state.left = static_cast<std::uint8_t>(state.left - i);
      return state.left == 0 ? done(i) : i;
    case Skipping::kStringEscape:
      if (input[0] == '\\') return done(1);
      return done(0);
    case Skipping::kString:
      for (; i < input.size(); ++i) {
        const std::uint8_t b = input[i];
        if (b == kBel || b == kCan || b == kSub) return done(i + 1);
        if (b != kEscByte) continue;
        if (i + 1 == input.size()) {
          // ST may be cut in two; once the timeout has passed nothing more of it comes.
          if (timed_out) return done(i + 1);
          state.skipping = Skipping::kStringEscape;
          return i + 1;
        }
        // ESC \ ends the string; an ESC before anything else ends it too and begins what follows.
        return done(input[i + 1] == '\\' ? i + 2 : i);
      }
      return i;
  }
  return 0;
}

// What a sequence cut off at the end of `input` (which decodes as needing more) leaves to be
// thrown away when its rest comes.
KeyDecoderState cut_state(std::span<const std::uint8_t> input) {
  if (input.empty() || input[0] != kEscByte) return {};  // a cut UTF-8 character ends by itself
  if (input.size() == 1) return {Skipping::kAfterEscape, 0};
  std::span<const std::uint8_t> rest = input.subspan(1);
  if (rest[0] == kEscByte) {  // Alt before a sequence
    if (rest.size() == 1) return {Skipping::kAfterEscape, 0};
    rest = rest.subspan(1);
  }
  if (rest.size() >= 2 && rest[0] == '[' && rest[1] == kMouseFinal) {
    const std::size_t have = std::min<std::size_t>(rest.size() - 2, kMouseValues);
    return {Skipping::kMouse, static_cast<std::uint8_t>(kMouseValues - have)};
  }
  KeyDecoderState state{Skipping::kAfterEscape, 0};
  (void)skip(rest, false, state);
  return state;
}

// The SGR mouse report's button code: the button in the low two bits, 32 for motion, 64 for the
// wheel (its low bits: 0 up, 1 down, 2 and 3 sideways), 128 for buttons beyond the third; 4, 8 and
// 16 are Shift, Meta and Ctrl, which the PC's mouse does not report.
constexpr std::uint32_t kMouseButtonBits = 0x03;
constexpr std::uint32_t kMouseMotion = 32;
constexpr std::uint32_t kMouseWheel = 64;
constexpr std::uint32_t kMouseMoreButtons = 128;
constexpr std::size_t kMouseFields = 3;

// The parameters of CSI < b ; x ; y M (press, motion, wheel) or m (release); nothing for a report
// of what the PC's mouse has not (sideways wheel, buttons past the third) or a malformed one.
std::optional<MouseReport> sgr_mouse(std::span<const std::uint8_t> body, bool release) {
  const std::optional<Params> p = parse_params(body);
  if (!p || p->fields != kMouseFields) return std::nullopt;
  const std::uint32_t code = p->at(0);
  if ((code & kMouseMoreButtons) != 0) return std::nullopt;
  const auto button = static_cast<std::uint8_t>(code & kMouseButtonBits);
  MouseReport report;
  report.row = static_cast<int>(std::max<std::uint32_t>(p->at(2), 1) - 1);
  report.column = static_cast<int>(std::max<std::uint32_t>(p->at(1), 1) - 1);
  if ((code & kMouseWheel) != 0) {
    if (release || button > 1) return std::nullopt;
    report.kind = button == 0 ? MouseReport::Kind::kWheelUp : MouseReport::Kind::kWheelDown;
    return report;
  }
  report.button = button;
  if ((code & kMouseMotion) != 0) {
    report.kind = MouseReport::Kind::kMotion;
  } else {
    if (button == kMouseButtonBits) return std::nullopt;  // no button to press or release
    report.kind = release ? MouseReport::Kind::kRelease : MouseReport::Kind::kPress;
  }
  return report;
}

// `input` starts with ESC [.
Decoded decode_csi(std::span<const std::uint8_t> input, const KeyDecoderOptions& options,
                   KeyDecoderState& then) {
  constexpr std::size_t kBodyStart = 2;
  if (input.size() == kBodyStart) return need_more();

  if (input[kBodyStart] == kMouseFinal) return decode_mouse(input);

  // A reply to a query is no key (CSI r ; c R answers an outstanding CSI 6 n); the session reads
  // the same replies by the same grammar.
  if (input[kBodyStart] == '?' || options.position_report_expected) {
    Reply reply;
    const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
    if (read_reply(bytes, options.position_report_expected, reply) == ReplyRead::kReply) {
      return discard(reply.length);
    }
  }

  if (input[kBodyStart] == '[') {  // the Linux console's F1-F5, CSI [ A-E
    if (input.size() == 3) return need_more();
    if (!is_final(input[3])) return discard(3);
    const FinalKey* entry = find(kLinuxFinals, input[3], &FinalKey::final_byte);
    return entry != nullptr ? key({entry->key, entry->mods}, 4) : discard(4);
  }

  // Private markers (DA1 and DECRPM replies, kitty's flags, mouse) and intermediates are never
  // part of a key, except rxvt's $ final after a lone number.
  const bool private_marker = is_private_marker(input[kBodyStart]);
  bool separators = false;
  bool intermediates = false;
  bool parameter_after_intermediate = false;
  bool rxvt_dollar = false;
  std::size_t i = kBodyStart;
  for (; i < input.size(); ++i) {
    const std::uint8_t b = input[i];
    if (is_parameter(b)) {
      parameter_after_intermediate = parameter_after_intermediate || intermediates;
      separators = separators || b == ';' || b == ':';
    } else if (is_intermediate(b)) {
      if (b == '$' && !private_marker && !separators && !intermediates) {
        rxvt_dollar = true;
        break;
      }
      intermediates = true;
    } else {
      break;
    }
  }
  const std::size_t body = i - kBodyStart;
  // Longer than any key or report: what has come is thrown away, and the rest as it comes.
  if (i == input.size()) {
    return body > kMaxCsiBody ? discard_then(i, then, Skipping::kControlSequence) : need_more();
  }
  const bool final_byte = rxvt_dollar || is_final(input[i]);
  // A control or 8-bit byte cuts the sequence short, as the timeout would have.
  if (!final_byte) return i == kBodyStart ? alt_introducer('[') : discard(i);
  const std::size_t length = i + 1;
  if (input[kBodyStart] == '<' && (input[i] == 'M' || input[i] == 'm') && !intermediates &&
      body <= kMaxCsiBody) {
    const std::optional<MouseReport> report =
        sgr_mouse(input.subspan(kBodyStart + 1, body - 1), input[i] == 'm');
    return report ? mouse_report(length) : discard(length);
  }
  if (body > kMaxCsiBody || private_marker || intermediates || parameter_after_intermediate) {
    return discard(length);
  }
  const std::optional<Params> params = parse_params(input.subspan(kBodyStart, body));
  if (!params) return discard(length);
  return from_press(csi_key(input[i], *params), length);
}

// `input` starts with ESC O.
Decoded decode_ss3(std::span<const std::uint8_t> input, KeyDecoderState& then) {
  constexpr std::size_t kBodyStart = 2;
  std::size_t i = kBodyStart;
  while (i < input.size() && input[i] >= '0' && input[i] <= '9') ++i;
  const bool overlong = i - kBodyStart > kMaxSs3Digits;
  if (i == input.size()) return overlong ? discard_then(i, then, Skipping::kSs3) : need_more();
  if (!is_final(input[i])) return i == kBodyStart ? alt_introducer('O') : discard(i);
  const std::size_t length = i + 1;
  if (overlong) return discard(length);
  const FinalKey* entry = find(kSs3Finals, input[i], &FinalKey::final_byte);
  if (entry == nullptr) return discard(length);
  const std::optional<Params> params = parse_params(input.subspan(kBodyStart, i - kBodyStart));
  return from_press(params ? letter_key(*entry, *params) : std::nullopt, length);
}

struct Utf8 {
  KeyStatus status;
  std::size_t length;
  char32_t code_point;
};

// Strict UTF-8. An ill-formed sequence is cut at the first byte that does not fit, which stays
// in the input, since it may begin the next key.
Utf8 decode_utf8(std::span<const std::uint8_t> input) {
  const std::uint8_t lead = input[0];
  const auto* entry = std::find_if(kUtf8Leads.begin(), kUtf8Leads.end(), [&](const Utf8Lead& l) {
    return lead >= l.first && lead <= l.last;
  });
  if (entry == kUtf8Leads.end()) return {KeyStatus::kDiscard, 1, 0};
  char32_t code_point = lead & (0x7Fu >> entry->length);
  for (std::size_t k = 1; k < entry->length; ++k) {
    if (k == input.size()) return {KeyStatus::kNeedMore, 0, 0};
    const std::uint8_t b = input[k];
    const std::uint8_t low = k == 1 ? entry->second_low : 0x80;
    const std::uint8_t high = k == 1 ? entry->second_high : 0xBF;
    if (b < low || b > high) return {KeyStatus::kDiscard, k, 0};
    code_point = (code_point << 6) | (b & 0x3Fu);
  }
  return {KeyStatus::kKey, entry->length, code_point};
}

// A printable byte followed by a combining mark already in the buffer. The decoder does not
// wait for a mark that has not arrived: a terminal sends a decomposed character in one write.
std::optional<Decoded> decode_composed(std::span<const std::uint8_t> input) {
  if (input.size() < 2 || input[1] < 0x80) return std::nullopt;
  const Utf8 mark = decode_utf8(input.subspan(1));
  if (mark.status != KeyStatus::kKey || mark.code_point < kFirstMark ||
      mark.code_point > kLastMark) {
    return std::nullopt;
  }
  const std::size_t length = 1 + mark.length;
  const auto* entry = std::find_if(
      kCompositions.begin(), kCompositions.end(),
      [&](const Composition& c) { return c.base == input[0] && c.mark == mark.code_point; });
  // Without a composition in code page 437 the accented character has no PC key at all.
  if (entry == kCompositions.end()) return discard(length);
  const int pc = unicode_to_cp437(entry->composed);
  if (pc <= 0) return discard(length);
  return key({Key::kCodePage, keys::kNoMods, static_cast<std::uint8_t>(pc)}, length);
}

// A key that does not begin with ESC: one byte, or one typed character.
Decoded decode_text(std::span<const std::uint8_t> input, bool timed_out,
                    const KeyDecoderOptions& options) {
  const std::uint8_t b = input[0];
  if (b < 0x80) {
    Press press = keys::kByteKeys[b];
    // Which of BS and DEL the Backspace key sends is the terminal's setting; the other is
    // Ctrl-H (BS) or Ctrl-Backspace (DEL).
    if (options.erase == 0x08 && (b == 0x08 || b == 0x7F)) {
      press = {Key::kBackspace, b == 0x08 ? keys::kNoMods : keys::kCtrl};
    }
    if (b >= 0x20 && b < 0x7F && options.codeset == Codeset::kUtf8) {
      if (const std::optional<Decoded> composed = decode_composed(input)) return *composed;
    }
    return key(press, 1);
  }
  if (options.codeset != Codeset::kUtf8) {
    const char32_t code_point = typed_code_point(options.codeset, b);
    // A byte that is no character of the terminal's set, with a printable character or DEL in
    // its low seven bits, is that key with Alt: the eighth bit is how a terminal not asked to
    // send ESC first marks Alt (xterm's eightBitInput, urxvt's meta8).
    const auto low = static_cast<std::uint8_t>(b & 0x7F);
    if (code_point == 0 && low >= 0x20) {
      Decoded plain = decode_text(std::span<const std::uint8_t>(&low, 1), true, options);
      if (plain.status != KeyStatus::kKey) return discard(1);
      plain.press.mods |= keys::kAlt;
      return plain;
    }
    const int pc = code_point != 0 ? unicode_to_cp437(code_point) : -1;
    if (pc <= 0) return discard(1);
    return key({Key::kCodePage, keys::kNoMods, static_cast<std::uint8_t>(pc)}, 1);
  }
  const Utf8 utf8 = decode_utf8(input);
  if (utf8.status == KeyStatus::kNeedMore) return timed_out ? discard(input.size()) : need_more();
  if (utf8.status == KeyStatus::kDiscard) return discard(utf8.length);
  const int pc = unicode_to_cp437(utf8.code_point);
  if (pc <= 0) return discard(utf8.length);
  return key({Key::kCodePage, keys::kNoMods, static_cast<std::uint8_t>(pc)}, utf8.length);
}

// `input` starts with ESC.
Decoded decode_escape(std::span<const std::uint8_t> input, bool timed_out,
                      const KeyDecoderOptions& options, KeyDecoderState& then) {
  if (input.size() == 1) return timed_out ? key({Key::kEsc}, 1) : need_more();
  const std::uint8_t second = input[1];

  if (second == '[' || second == 'O') {
    const Decoded d = second == '[' ? decode_csi(input, options, then) : decode_ss3(input, then);
    if (d.status != KeyStatus::kNeedMore || !timed_out) return d;
    return input.size() == 2 ? alt_introducer(second) : discard(input.size());
  }

  if (second == kEscByte) {
    if (input.size() == 2) return timed_out ? key({Key::kEsc, keys::kAlt}, 2) : need_more();
    // rxvt and tmux put Alt as an ESC before a whole sequence; otherwise ESC ESC is Alt-Esc.
    if (input[2] == '[' || input[2] == 'O') {
      return with_alt_prefix(decode_escape(input.subspan(1), timed_out, options, then));
    }
    return key({Key::kEsc, keys::kAlt}, 2);
  }

  // ESC ] (OSC), ESC P (DCS), ESC _ (APC) and ESC ^ (PM) begin strings, which run to BEL or
  // ST. Alone they are Alt-], Alt-P, Alt-_ and Alt-^, once the timeout says nothing follows; a
  // string goes on with a printable byte in the same write.
  if (std::find(std::begin(kStringIntroducers), std::end(kStringIntroducers), second) !=
      std::end(kStringIntroducers)) {
    if (input.size() == 2 && !timed_out) return need_more();
    if (input.size() > 2 && input[2] >= 0x20 && input[2] != 0x7F) {
      KeyDecoderState state{Skipping::kString, 0};
      const std::size_t length = 2 + skip(input.subspan(2), timed_out, state);
      return discard_then(length, then, state.skipping, state.left);
    }
  }

  return with_alt_prefix(decode_text(input.subspan(1), timed_out, options));
}

}  // namespace

KeyResult decode_key(std::span<const std::uint8_t> input, bool timed_out,
                     const KeyDecoderOptions& options, KeyDecoderState& state) {
  if (input.empty()) return {};
  if (state.skipping != Skipping::kNothing) {
    const std::size_t skipped = skip(input, timed_out, state);
    if (skipped > 0) return {KeyStatus::kDiscard, 0, skipped};
    if (state.skipping != Skipping::kNothing) return {};  // waits for the byte after an ESC
  }
  const Decoded d = input[0] == kEscByte ? decode_escape(input, timed_out, options, state)
                                         : decode_text(input, timed_out, options);
  if (d.status != KeyStatus::kKey) return {d.status, 0, d.length};
  const std::uint16_t word = keys::word_of(d.press);
  if (word == keys::kNoWord) return {KeyStatus::kDiscard, 0, d.length};
  return {KeyStatus::kKey, word, d.length};
}

KeyResult decode_key(std::span<const std::uint8_t> input, bool timed_out,
                     const KeyDecoderOptions& options) {
  KeyDecoderState state;
  return decode_key(input, timed_out, options, state);
}

MouseReport decode_mouse_report(std::span<const std::uint8_t> report) {
  // Past the ESCs (an Alt one too), '[' and '<', up to the final M or m.
  const auto start = std::find(report.begin(), report.end(), std::uint8_t{'<'});
  if (start == report.end() || report.size() < 2) return {};
  const auto from = static_cast<std::size_t>(start - report.begin()) + 1;
  const std::size_t final_at = report.size() - 1;
  if (from > final_at) return {};
  return sgr_mouse(report.subspan(from, final_at - from), report[final_at] == 'm')
      .value_or(MouseReport{});
}

void discard_keys(std::span<const std::uint8_t> input, const KeyDecoderOptions& options,
                  KeyDecoderState& state) {
  while (!input.empty()) {
    const KeyResult r = decode_key(input, false, options, state);
    if (r.status == KeyStatus::kNeedMore) {
      if (state.skipping == Skipping::kNothing) state = cut_state(input);
      return;
    }
    input = input.subspan(std::clamp<std::size_t>(r.length, 1, input.size()));
  }
}

}  // namespace wendril::terminal
