// What each terminal family sends for a key, and the PC word it must become.
#include <array>

#include "key_cases.h"

namespace wendril::terminal::test {
namespace {

// A PC key word has the scan code in its high byte and the character in its low byte: Enter, 1C0D,
// is scan 1C with carriage return 0D. The separate arrow and editing keys have E0 as the low byte,
// so Up is 48E0, while function keys such as F1, 3B00, have 00.
TEST(XtermKeys, NormalCursorMode) {
  // The array's size is deduced from the list, so a new case needs no count. Ctrl-Space gives its
  // length of 1 because a string_view made from the bare literal would stop at the zero byte and
  // be empty.
  constexpr std::array kCases = {
      key("Up", "\033[A", 0x48E0),
      key("Down", "\033[B", 0x50E0),
      key("Right", "\033[C", 0x4DE0),
      key("Left", "\033[D", 0x4BE0),
      key("Home", "\033[H", 0x47E0),
      key("End", "\033[F", 0x4FE0),
      key("Insert", "\033[2~", 0x52E0),
      key("Delete", "\033[3~", 0x53E0),
      key("PgUp", "\033[5~", 0x49E0),
      key("PgDn", "\033[6~", 0x51E0),
      // Keypad 5 with NumLock off: 4C00 for the enhanced read function only, so stored as 4CF0.
      key("keypad 5", "\033[E", 0x4CF0),
      key("F1", "\033OP", 0x3B00),
      key("F2", "\033OQ", 0x3C00),
      key("F3", "\033OR", 0x3D00),
      key("F4", "\033OS", 0x3E00),
      key("F5", "\033[15~", 0x3F00),
      key("F6", "\033[17~", 0x4000),
      key("F7", "\033[18~", 0x4100),
      key("F8", "\033[19~", 0x4200),
      key("F9", "\033[20~", 0x4300),
      key("F10", "\033[21~", 0x4400),
      // F11 and F12 are enhanced words whose scan the old read function rejects by itself.
      key("F11", "\033[23~", 0x8500),
      key("F12", "\033[24~", 0x8600),
      key("Shift-Tab", "\033[Z", 0x0F00),
      key("Enter", "\r", 0x1C0D),
      key("Tab", "\t", 0x0F09),
      key("Backspace", "\x7F", 0x0E08),
      key("Ctrl-Space", std::string_view("\0", 1), 0x0300),
  };
  expect_cases(kCases);
}

// The same keys sent after ESC O instead of ESC [ must give the same words: Up is 48E0 either way.
// The test tells the decoder nothing about the mode, so both forms have to work at any time.
TEST(XtermKeys, ApplicationCursorMode) {
  constexpr std::array kCases = {
      key("Up", "\033OA", 0x48E0),       key("Down", "\033OB", 0x50E0),
      key("Right", "\033OC", 0x4DE0),    key("Left", "\033OD", 0x4BE0),
      key("Home", "\033OH", 0x47E0),     key("End", "\033OF", 0x4FE0),
      key("keypad 5", "\033OE", 0x4CF0),
  };
  expect_cases(kCases);
}

// The modifier parameter is 1 plus a sum of bits: Shift 1, Alt 2, Ctrl 4. In ESC [ 1;7 A, 7 less 1
// is 6, which is Alt and Ctrl.
TEST(XtermKeys, ModifierParameter) {
  // When several are held, Alt wins over Ctrl and Ctrl over Shift, so 7 gives Alt-Up, 9800, and 6
  // gives Ctrl-Up, 8DE0. Shift alone leaves an arrow's word as it is but moves F1 from 3B00 to
  // 5400. Bits above Ctrl are ignored: 69 less 1 is 64 plus 4, CapsLock and Ctrl, and decodes as
  // Ctrl.
  constexpr std::array kCases = {
      key("Shift-Up", "\033[1;2A", 0x48E0),
      key("Alt-Up", "\033[1;3A", 0x9800),
      key("Shift-Alt-Up: Alt wins", "\033[1;4A", 0x9800),
      key("Ctrl-Up", "\033[1;5A", 0x8DE0),
      key("Shift-Ctrl-Up: Ctrl wins", "\033[1;6A", 0x8DE0),
      key("Alt-Ctrl-Up: Alt wins", "\033[1;7A", 0x9800),
      key("Shift-Alt-Ctrl-Up", "\033[1;8A", 0x9800),
      key("Ctrl-Down", "\033[1;5B", 0x91E0),
      key("Ctrl-Right", "\033[1;5C", 0x74E0),
      key("Ctrl-Left", "\033[1;5D", 0x73E0),
      key("Ctrl-Home", "\033[1;5H", 0x77E0),
      key("Ctrl-End", "\033[1;5F", 0x75E0),
      key("Alt-Home", "\033[1;3H", 0x9700),
      key("Alt-End", "\033[1;3F", 0x9F00),
      key("Ctrl-keypad 5", "\033[1;5E", 0x8F00),
      key("Shift-Delete", "\033[3;2~", 0x53E0),
      key("Ctrl-Insert", "\033[2;5~", 0x92E0),
      key("Ctrl-Delete", "\033[3;5~", 0x93E0),
      key("Ctrl-PgUp", "\033[5;5~", 0x84E0),
      key("Ctrl-PgDn", "\033[6;5~", 0x76E0),
      key("Alt-Insert", "\033[2;3~", 0xA200),
      key("Alt-PgDn", "\033[6;3~", 0xA100),
      key("Shift-F1", "\033[1;2P", 0x5400),
      key("Ctrl-F1", "\033[1;5P", 0x5E00),
      key("Alt-F1", "\033[1;3P", 0x6800),
      key("Ctrl-F3 (no position report due)", "\033[1;5R", 0x6000),
      key("Alt-F4", "\033[1;3S", 0x6B00),
      key("Shift-F5", "\033[15;2~", 0x5800),
      key("Ctrl-F6", "\033[17;5~", 0x6300),
      key("Alt-F10", "\033[21;3~", 0x7100),
      key("Shift-F11", "\033[23;2~", 0x8700),
      key("Ctrl-F12", "\033[24;5~", 0x8A00),
      key("Alt-F12", "\033[24;3~", 0x8C00),
      // xterm's Meta (m 9-16) and kitty's Super, Hyper, Meta, CapsLock, NumLock bits are not
      // PC modifiers.
      key("Meta-Up", "\033[1;9A", 0x48E0),
      key("Meta-Ctrl-Up", "\033[1;13A", 0x8DE0),
      key("CapsLock+Ctrl-Up", "\033[1;69A", 0x8DE0),
      key("NumLock+Up", "\033[1;129A", 0x48E0),
      key("empty first parameter", "\033[;5A", 0x8DE0),
      // Older xterm forms: modifyCursorKeys/modifyFunctionKeys 0 and 1.
      key("SS3 2 P: Shift-F1", "\033O2P", 0x5400),
      key("SS3 5 A: Ctrl-Up", "\033O5A", 0x8DE0),
      key("SS3 3 D: Alt-Left", "\033O3D", 0x9B00),
      key("CSI 2 P: Shift-F1", "\033[2P", 0x5400),
      key("CSI 5 D: Ctrl-Left", "\033[5D", 0x73E0),
      // With a modifier, 25-34 are xterm's F13-F20, which the PC lacks.
      drop("Ctrl-F13", "\033[25;5~"),
      drop("Shift-F20", "\033[34;2~"),
      drop("first parameter other than 1", "\033[2;5A"),
      drop("three parameters", "\033[1;5;1A"),
      drop("modifier beyond kitty's range", "\033[1;300A"),
  };
  // The drops that close the list are near misses that must not turn into keys. A modifier of 300
  // stands for 299, more than the 255 that eight modifier bits can add up to.
  expect_cases(kCases);
}

// Here the number before the tilde names the key and no modifier parameter follows. The numbering
// has holes, at 16, 22, 27 and 30, so a word cannot be worked out by counting on from F1 at 11: F5
// is 15, but F6 is 17.
TEST(Vt220Keys, NumberedKeys) {
  // Numbers 25 to 34 mean Shift-F3 to Shift-F10 only when they stand alone; with a modifier
  // parameter, as in the test before, they are dropped. The huge number does not fit in 32 bits
  // and must be dropped too, not wrap round to some valid key.
  constexpr std::array kCases = {
      key("Find is Home", "\033[1~", 0x47E0),
      key("Select is End", "\033[4~", 0x4FE0),
      key("F1", "\033[11~", 0x3B00),
      key("F2", "\033[12~", 0x3C00),
      key("F3", "\033[13~", 0x3D00),
      key("F4", "\033[14~", 0x3E00),
      // Beyond F12 the numbers are rxvt's and the Linux console's Shift-F3..F10.
      key("Shift-F3", "\033[25~", 0x5600),
      key("Shift-F4", "\033[26~", 0x5700),
      key("Shift-F5", "\033[28~", 0x5800),
      key("Shift-F6", "\033[29~", 0x5900),
      key("Shift-F7", "\033[31~", 0x5A00),
      key("Shift-F8", "\033[32~", 0x5B00),
      key("Shift-F9", "\033[33~", 0x5C00),
      key("Shift-F10", "\033[34~", 0x5D00),
      drop("gap 16", "\033[16~"),
      drop("gap 22", "\033[22~"),
      drop("gap 27 without modifyOtherKeys fields", "\033[27~"),
      drop("gap 30", "\033[30~"),
      drop("F21 (35)", "\033[35~"),
      drop("0", "\033[0~"),
      drop("no number", "\033[~"),
      drop("huge number", "\033[99999999999999~"),
  };
  expect_cases(kCases);
}

// The console sends F1 to F5 as ESC [ [ and a letter, so a second bracket must not be taken as the
// end of the sequence. Only A to E are keys there.
TEST(LinuxConsoleKeys, FunctionAndEditingKeys) {
  // ESC [ 23 ~ stays F11, 8500, although this console sends it for Shift-F1: the bytes are the
  // same as xterm's F11, and nothing in them tells the two apart. In the last case the 3 covers
  // ESC [ [ and leaves the carriage return to be read as a key by itself.
  constexpr std::array kCases = {
      key("F1", "\033[[A", 0x3B00),
      key("F2", "\033[[B", 0x3C00),
      key("F3", "\033[[C", 0x3D00),
      key("F4", "\033[[D", 0x3E00),
      key("F5", "\033[[E", 0x3F00),
      key("F6", "\033[17~", 0x4000),
      key("Shift-F1 is F11 there", "\033[23~", 0x8500),
      key("Home", "\033[1~", 0x47E0),
      key("End", "\033[4~", 0x4FE0),
      key("keypad 5", "\033[G", 0x4CF0),
      key("app keypad 5", "\033Ou", 0x4CF0),
      drop("CSI [ F", "\033[[F"),
      drop("CSI [ then a control byte", "\033[[\r", 3),
  };
  expect_cases(kCases);
}

// These sequences carry the modifier in the final byte: ~ for none, $ for Shift, ^ for Ctrl and @
// for both. Arrows use small letters instead, after ESC [ for Shift and after ESC O for Ctrl. An
// extra ESC in front means Alt.
TEST(RxvtKeys, ShiftCtrlFinalsAndAltPrefix) {
  // Two marks can add up: 25 alone is Shift-F3, and with ^ it becomes Ctrl-Shift-F3, where Ctrl
  // wins and gives 6000. An Alt prefix wins over both, so ESC ESC O a is 9800, the same as plain
  // Alt-Up.
  constexpr std::array kCases = {
      key("Home", "\033[7~", 0x47E0),
      key("End", "\033[8~", 0x4FE0),
      key("Shift-Home", "\033[7$", 0x47E0),
      key("Ctrl-Home", "\033[7^", 0x77E0),
      key("Ctrl-Shift-Home", "\033[7@", 0x77E0),
      key("Ctrl-End", "\033[8^", 0x75E0),
      key("Shift-Delete", "\033[3$", 0x53E0),
      key("Ctrl-Delete", "\033[3^", 0x93E0),
      key("Ctrl-Insert", "\033[2^", 0x92E0),
      key("Ctrl-Shift-Insert", "\033[2@", 0x92E0),
      key("Ctrl-PgUp", "\033[5^", 0x84E0),
      key("Ctrl-PgDn", "\033[6^", 0x76E0),
      key("Shift-Up", "\033[a", 0x48E0),
      key("Shift-Down", "\033[b", 0x50E0),
      key("Shift-Right", "\033[c", 0x4DE0),
      key("Shift-Left", "\033[d", 0x4BE0),
      key("Ctrl-Up", "\033Oa", 0x8DE0),
      key("Ctrl-Down", "\033Ob", 0x91E0),
      key("Ctrl-Right", "\033Oc", 0x74E0),
      key("Ctrl-Left", "\033Od", 0x73E0),
      key("F1", "\033[11~", 0x3B00),
      key("Ctrl-F1", "\033[11^", 0x5E00),
      key("Ctrl-F5", "\033[15^", 0x6200),
      key("Ctrl-F10", "\033[21^", 0x6700),
      key("Ctrl-Shift-F3 (Ctrl wins)", "\033[25^", 0x6000),
      key("Ctrl-Shift-F10", "\033[34^", 0x6700),
      key("Shift-F11", "\033[23$", 0x8700),
      key("Shift-F12", "\033[24$", 0x8800),
      key("Ctrl-F11", "\033[23^", 0x8900),
      key("Ctrl-Shift-F12", "\033[24@", 0x8A00),
      key("Alt-Up", "\033\033[A", 0x9800),
      key("Alt-Ctrl-Up", "\033\033Oa", 0x9800),
      key("Alt-Ctrl-PgUp", "\033\033[5^", 0x9900),
      key("Alt-F1", "\033\033[11~", 0x6800),
      key("Alt-Shift-Tab", "\033\033[Z", 0xA500),
      drop("$ after a modifier is an intermediate", "\033[3;2$y"),
      drop("rxvt final with nothing before it", "\033[$"),
  };
  // A $ ends a key only straight after a single number. After 3;2 it is an intermediate byte with
  // the y still to come, and taking it as the end would leave that y behind as typed text.
  expect_cases(kCases);
}

// An ESC before a whole sequence is Alt, whichever introducer follows it, so ESC ESC [ A and ESC
// ESC O A are both Alt-Up.
TEST(TmuxAndScreenKeys, MetaArrowsAndUnambiguousEsc) {
  // ESC O [ is a complete key although ESC [ usually opens a longer sequence. In the last case the
  // 3 covers those bytes only, and the x after them remains for the next decode. Alt-Esc has F0 as
  // its low byte, the mark that keypad 5 bears in 4CF0.
  constexpr std::array kCases = {
      key("Alt-Up", "\033\033[A", 0x9800),
      key("Alt-Up, application form", "\033\033OA", 0x9800),
      key("Alt-Left", "\033\033[D", 0x9B00),
      key("Home", "\033[1~", 0x47E0),
      key("End", "\033[4~", 0x4FE0),
      // mintty's DECSET 7727 (tmux turns it on): Esc needs no timeout.
      key("Esc as ESC O [", "\033O[", 0x011B),
      key("Alt-Esc as ESC ESC O [", "\033\033O[", 0x01F0),
      key("Esc as ESC O [ followed by a key", "\033O[x", 0x011B, 3),
  };
  expect_cases(kCases);
}

TEST(KittyKeys, DisambiguatedKeys) {
  // Further fields after a colon give the shifted and base-layout keys; Shift-a decodes to 1E41
  // with or without them. The lock and Super bits change nothing: 133 less 1 is 128 plus 4,
  // NumLock and Ctrl, and gives Ctrl-a, 1E01.
  constexpr std::array kCases = {
      key("Esc", "\033[27u", 0x011B),
      key("Ctrl-Esc", "\033[27;5u", 0x011B),
      key("Alt-Esc", "\033[27;3u", 0x01F0),
      key("Alt-x", "\033[120;3u", 0x2D00),
      key("Ctrl-x", "\033[120;5u", 0x2D18),
      key("Ctrl-i is not Tab", "\033[105;5u", 0x1709),
      key("Ctrl-m is not Enter", "\033[109;5u", 0x320D),
      key("Ctrl-h is not Backspace", "\033[104;5u", 0x2308),
      key("Ctrl-[ is not Esc", "\033[91;5u", 0x1A1B),
      key("Ctrl-c", "\033[99;5u", 0x2E03),
      key("Shift-a: code unshifted", "\033[97;2u", 0x1E41),
      key("Shift-a with its shifted key", "\033[97:65;2u", 0x1E41),
      key("Shift-a with shifted and base keys", "\033[97:65:97;2u", 0x1E41),
      key("Ctrl-Shift-a", "\033[97;6u", 0x1E01),
      key("Alt-Shift-a", "\033[97;4u", 0x1E00),
      key("Shift-Enter", "\033[13;2u", 0x1C0D),
      key("Ctrl-Enter", "\033[13;5u", 0x1C0A),
      key("Alt-Enter", "\033[13;3u", 0x1CF0),
      key("Ctrl-Tab", "\033[9;5u", 0x9400),
      key("Shift-Tab", "\033[9;2u", 0x0F00),
      key("Alt-Tab", "\033[9;3u", 0xA500),
      key("Ctrl-Backspace", "\033[127;5u", 0x0E7F),
      key("Alt-Backspace", "\033[127;3u", 0x0EF0),
      key("Ctrl-Space is plain Space", "\033[32;5u", 0x3920),
      key("Alt-Space", "\033[32;3u", 0x3920),
      drop("Ctrl-1", "\033[49;5u"),
      key("Ctrl-2", "\033[50;5u", 0x0300),
      key("Alt-1", "\033[49;3u", 0x7800),
      key("Alt-0", "\033[48;3u", 0x8100),
      key("Alt-=", "\033[61;3u", 0x8300),
      key("Alt-[", "\033[91;3u", 0x1AF0),
      key("Alt-;", "\033[59;3u", 0x27F0),
      key("Alt-/", "\033[47;3u", 0x35F0),
      key("Ctrl-PrintScreen", "\033[57361;5u", 0x7200),
      drop("PrintScreen", "\033[57361u"),
      key("Ctrl-Pause is Ctrl-Break", "\033[57362;5u", 0x0000),
      drop("Pause", "\033[57362u"),
      drop("F13", "\033[57376u"),
      drop("F35", "\033[57398u"),
      drop("CapsLock", "\033[57358u"),
      drop("Menu", "\033[57363u"),
      drop("left Shift (report all keys)", "\033[57441;2u"),
      key("CapsLock bit", "\033[97;65u", 0x1E61),
      key("NumLock and Ctrl", "\033[97;133u", 0x1E01),
      key("Super-a", "\033[97;9u", 0x1E61),
      key("a typed as a code point", "\033[233u", 0x0082),
      drop("Ctrl-e acute", "\033[233;5u"),
      drop("euro sign", "\033[8364u"),
      drop("a control code", "\033[1;5u"),
      drop("no code", "\033[u"),
      drop("text field beyond the third", "\033[97;1;97;1u"),
  };
  // Ctrl-Pause is a key whose word is 0000, so a zero word cannot stand for "no key"; the status
  // has to tell. Code point 233 becomes 82, its place in code page 437, with scan 0. The euro sign
  // has no place there and is dropped.
  expect_cases(kCases);
}

// A number after a colon in the modifier field tells the event: 1 press, 2 repeat, 3 release. A
// release must yield no key, or each keystroke would count twice, while a repeat counts as typing
// again.
TEST(KittyKeys, EventTypesAndLegacyForms) {
  // The event field works with u, letter and tilde endings alike. Ctrl-F3 also comes as 13;5~, a
  // form that cannot be confused with a cursor position report, which ends in R.
  constexpr std::array kCases = {
      key("press", "\033[97;1:1u", 0x1E61),
      key("repeat counts as a press", "\033[97;1:2u", 0x1E61),
      drop("release", "\033[97;1:3u"),
      drop("unknown event type", "\033[97;1:4u"),
      drop("Ctrl-Up released", "\033[1;5:3A"),
      key("Ctrl-Up repeated", "\033[1;5:2A", 0x8DE0),
      drop("Delete released", "\033[3;1:3~"),
      key("Ctrl-Delete repeated", "\033[3;5:2~", 0x93E0),
      key("Ctrl-F1", "\033[1;5P", 0x5E00),
      key("Ctrl-F3 in kitty's form", "\033[13;5~", 0x6000),
      key("Shift-F2", "\033[1;2Q", 0x5500),
      key("Ctrl-keypad 5 (KP_BEGIN)", "\033[1;5E", 0x8F00),
  };
  expect_cases(kCases);
}

// The first format is ESC [ 27 ; modifiers ; character ~ and the second is ESC [ character ;
// modifiers u, with the two fields the other way round. Ctrl-I gives 1709 in both.
TEST(ModifyOtherKeys, BothFormats) {
  // The character may arrive already shifted, so it has to be traced back to its key: ! is 33 and
  // gives 0221, with the scan code 02 of the 1 key. With Alt as well it must match plain Alt-1,
  // 7800. Backspace may come as 8 or 127, and Ctrl makes both 0E7F.
  constexpr std::array kCases = {
      key("Ctrl-Enter", "\033[27;5;13~", 0x1C0A),
      key("Ctrl-Tab", "\033[27;5;9~", 0x9400),
      key("Shift-Tab", "\033[27;2;9~", 0x0F00),
      key("Ctrl-I", "\033[27;5;105~", 0x1709),
      key("Alt-a", "\033[27;3;97~", 0x1E00),
      key("Shift-A, already shifted", "\033[27;2;65~", 0x1E41),
      key("Ctrl-Shift-A", "\033[27;6;65~", 0x1E01),
      key("Shift-1 sent as !", "\033[27;2;33~", 0x0221),
      key("Alt-! is Alt-1", "\033[27;4;33~", 0x7800),
      key("Ctrl-Space", "\033[27;5;32~", 0x3920),
      key("Ctrl-Backspace as DEL", "\033[27;5;127~", 0x0E7F),
      key("Ctrl-Backspace as BS", "\033[27;5;8~", 0x0E7F),
      drop("Ctrl-1", "\033[27;5;49~"),
      drop("Ctrl-e acute", "\033[27;5;233~"),
      key("formatOtherKeys 1: Ctrl-I", "\033[105;5u", 0x1709),
      key("formatOtherKeys 1: Shift-A", "\033[65;2u", 0x1E41),
      drop("no character", "\033[27;5~"),
      drop("an extra field", "\033[27;5;97;1~"),
  };
  // The 27 opens this format only with exactly two more fields; with one or three it is dropped.
  expect_cases(kCases);
}

// The digit codes come only with NumLock off (rxvt-unicode, mlterm), so they are the keys'
// navigation meaning, as a PC gives them with NumLock off.
TEST(KeypadKeys, ApplicationModeCodes) {
  // Keypad navigation has 00 as its low byte where the separate keys have E0: keypad 8 gives 4800,
  // the Up arrow 48E0. Enter and / are the reverse, with E0 in the high byte in place of a scan
  // code: E00D and E02F.
  constexpr std::array kCases = {
      key("0 Ins", "\033Op", 0x5200),       key("1 End", "\033Oq", 0x4F00),
      key("2 Down", "\033Or", 0x5000),      key("3 PgDn", "\033Os", 0x5100),
      key("4 Left", "\033Ot", 0x4B00),      key("5", "\033Ou", 0x4CF0),
      key("6 Right", "\033Ov", 0x4D00),     key("7 Home", "\033Ow", 0x4700),
      key("8 Up", "\033Ox", 0x4800),        key("9 PgUp", "\033Oy", 0x4900),
      key(". Del", "\033On", 0x5300),       key("Enter", "\033OM", 0xE00D),
      key("+", "\033Ok", 0x4E2B),           key("+ (Linux)", "\033Ol", 0x4E2B),
      key("-", "\033Om", 0x4A2D),           key("*", "\033Oj", 0x372A),
      key("/", "\033Oo", 0xE02F),           drop("= has no PC key", "\033OX"),
      key("Ctrl-Enter", "\033O5M", 0xE00A),
  };
  // A digit between ESC O and the letter is a modifier parameter here as well: 5 is Ctrl, which
  // turns Enter's E00D into E00A.
  expect_cases(kCases);
}

// A terminal's replies arrive in the same stream as the keys. Each must be consumed to its final
// byte, since a decoder that gave up halfway would pass the rest on as typed characters.
TEST(TerminalReports, AreDiscardedWhole) {
  // Some differ from a key by a single byte. ESC [ 1 $ would be a shifted key in rxvt's form, but
  // the ? in ESC [ ? 1 $ y makes it private, so the sequence runs on to the y. The malformed ones
  // at the end are swallowed whole too.
  constexpr std::array kCases = {
      drop("DA1 reply (xterm)", "\033[?64;1;2;6;9;15;16;17;18;21;22;28c"),
      drop("DA1 reply (VTE)", "\033[?65;1;9c"),
      drop("DA2 reply", "\033[>41;380;0c"),
      drop("DECRPM reply", "\033[?2026;2$y"),
      drop("a private sequence keeps $ as an intermediate", "\033[?1$y"),
      drop("ANSI mode report", "\033[4;2$y"),
      drop("kitty flags reply", "\033[?1u"),
      drop("modifyOtherKeys query reply", "\033[>4;2m"),
      drop("focus in", "\033[I"),
      drop("focus out", "\033[O"),
      drop("bracketed paste start", "\033[200~"),
      drop("bracketed paste end", "\033[201~"),
      drop("cursor position report, no request", "\033[12;40R"),
      drop("an unknown final", "\033[5X"),
      drop("an intermediate (DECSCUSR)", "\033[2 q"),
      drop("a parameter after an intermediate", "\033[1 2q"),
      drop("a private marker mid-sequence", "\033[1?A"),
  };
  expect_cases(kCases);
}

TEST(TerminalReports, PositionReportWhileRequested) {
  KeyDecoderOptions options;
  // ESC [ 1;5 R is both Ctrl-F3 and a report of row 1, column 5, and the bytes cannot settle it.
  // This option does: with it the sequence is a report, without it the key 6000 of the modifier
  // test.
  options.position_report_expected = true;
  // A report has two parameters, so ESC [ 2 R and ESC O R remain F3 keys even while a report is
  // awaited.
  constexpr std::array kCases = {
      drop("report of row 12, column 40", "\033[12;40R"),
      drop("report of row 1 looks like Ctrl-F3", "\033[1;5R"),
      key("Shift-F3 in the old form is no report", "\033[2R", 0x5600),
      key("F3 from SS3", "\033OR", 0x3D00),
  };
  expect_cases(kCases, false, options);
}

// Only the paste marks are discarded, and the text between them decodes as if typed. The input
// holds several results in a row, so this test steps through it by itself.
TEST(TerminalReports, BracketedPasteKeepsTheTypedBytes) {
  const std::string_view paste = "\033[200~ab\r\033[201~";
  // Each mark is six bytes long, ESC [ 200 ~ and ESC [ 201 ~, and each character between them is
  // one. The lengths add up to 15, the size of the whole input.
  const std::array<KeyResult, 5> expected = {{
      {KeyStatus::kDiscard, 0, 6},
      {KeyStatus::kKey, 0x1E61, 1},
      {KeyStatus::kKey, 0x3062, 1},
      {KeyStatus::kKey, 0x1C0D, 1},
      {KeyStatus::kDiscard, 0, 6},
  }};
  std::size_t at = 0;
  for (const KeyResult& e : expected) {
    // Each call gets all the bytes that are left, so a length that is off by one also spoils the
    // results after it.
    const KeyResult r = decode_key(as_bytes(paste.substr(at)), false);
    EXPECT_EQ(describe(r.status, r.word, r.length), describe(e.status, e.word, e.length));
    at += r.length;
  }
  // Checks that the expected results account for the input to its last byte, with nothing left
  // undecoded.
  EXPECT_EQ(at, paste.size());
}

}  // namespace
}  // namespace wendril::terminal::test
