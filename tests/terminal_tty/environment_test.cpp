// The decisions taken before the terminal is touched (colour, cursor shape, size), and the reading
// of the terminal's answers to the start-up queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wendril/terminal/session.h"

namespace wendril::terminal {
namespace {

// These tests check the start-up decisions without opening a terminal: they build a
// TerminalEnvironment, a TERM name, a window size or a string of answer bytes by hand and compare
// what the session code makes of it. The environment tests come first and cover what can be
// decided from names and variables alone. The reply tests then feed bytes through take_replies,
// which both removes answers from the buffer and notes them in a TerminalReplies, so buffer and
// notes are checked together. The last test joins the two halves: a noted answer outranks what the
// family name says.
struct ColourCase {
  const char* term;
  const char* no_color;
  bool colour;
};

// Two separate reasons turn colour off, and the rows keep them apart. xterm-256color appears with
// NO_COLOR empty and with "1", so only the variable can make the difference, and an empty value
// does not count as asking. The other refusals have NO_COLOR empty and rest on the name:
// xterm-mono and linux-m lose colour although xterm-256color and linux have it.
TEST(TerminalEnvironment, ColourIsLeftOutWhenAskedOrMissing) {
  const ColourCase cases[] = {
      {"xterm-256color", "", true}, {"screen", "", true},
      {"linux", "", true},          {"xterm-256color", "1", false},
      {"xterm-mono", "", false},    {"linux-m", "", false},
      {"vt100", "", false},         {"vt220", "", false},
      {"vt52", "", false},          {"rxvt-unicode-256color", "", true},
  };
  for (const ColourCase& c : cases) {
    // A new environment for each row, so that no field set for one terminal carries over to the
    // next.
    TerminalEnvironment e;
    e.term_set = true;
    e.term = c.term;
    e.no_color = c.no_color;
    EXPECT_EQ(shows_colour(e), c.colour) << "TERM=" << c.term << " NO_COLOR=" << c.no_color;
  }
}

TEST(TerminalEnvironment, ColoursAsTheTerminalOffersThem) {
  // The three sources are ranked: colours first, then colorterm, then the name in term. With
  // xterm-256color, truecolor and "16" the result is kAnsi16. A word that colours does not know is
  // passed over rather than taken as a refusal: "lots" falls through to the name and gives
  // kPalette256. The same text can count in one source and not in another: "256" selects the
  // palette in colours but does nothing in colorterm.
  struct DepthCase {
    const char* term;
    const char* colorterm;
    const char* colours;  // WENDRIL_COLOURS
    ColourDepth depth;
  };
  const DepthCase cases[] = {
      {"xterm", "truecolor", "", ColourDepth::kTrueColour},
      {"xterm", "24bit", "", ColourDepth::kTrueColour},
      {"xterm", "TrueColor", "", ColourDepth::kTrueColour},
      {"xterm-256color", "truecolor", "", ColourDepth::kTrueColour},
      {"xterm-256color", "", "", ColourDepth::kPalette256},
      {"tmux-256color", "", "", ColourDepth::kPalette256},
      {"rxvt-unicode-256color", "", "", ColourDepth::kPalette256},
      {"xterm", "", "", ColourDepth::kAnsi16},
      {"xterm-256", "", "", ColourDepth::kAnsi16},
      {"linux", "", "", ColourDepth::kAnsi16},
      {"xterm", "yes", "", ColourDepth::kAnsi16},
      {"xterm", "256", "", ColourDepth::kAnsi16},
      // The user's word over what TERM and COLORTERM say.
      {"xterm", "", "256", ColourDepth::kPalette256},
      {"rxvt-unicode-256color", "truecolor", "256", ColourDepth::kPalette256},
      {"xterm-256color", "truecolor", "16", ColourDepth::kAnsi16},
      {"xterm", "", "24bit", ColourDepth::kTrueColour},
      {"xterm-256color", "", "lots", ColourDepth::kPalette256},
  };
  for (const DepthCase& c : cases) {
    TerminalEnvironment e;
    e.term_set = true;
    e.term = c.term;
    e.colorterm = c.colorterm;
    e.colours = c.colours;
    EXPECT_EQ(colour_depth(e), c.depth)
        << "TERM=" << c.term << " COLORTERM=" << c.colorterm << " WENDRIL_COLOURS=" << c.colours;
  }
}

// The linux-16color row makes sure that a variant follows its family: the suffix after the dash
// must not turn the console into an unknown terminal, which would get the keypad mode.
TEST(TerminalEnvironment, ApplicationKeypadExceptOnTheLinuxConsole) {
  const std::pair<const char*, bool> cases[] = {
      {"xterm-256color", true}, {"rxvt-unicode", true}, {"tmux-256color", true},
      {"screen", true},         {"linux", false},       {"linux-16color", false},
  };
  for (const auto& [term, takes] : cases) EXPECT_EQ(takes_application_keypad(term), takes) << term;
}

// A family name has to end where the name ends or at a dash. xterm-kitty and st-256color match,
// while xtermx and stterm, which merely begin with the same letters, must not.
TEST(TerminalEnvironment, CursorShapeForXtermLikeFamilies) {
  const std::pair<const char*, bool> cases[] = {
      {"xterm", true},   {"xterm-256color", true}, {"xterm-kitty", true}, {"tmux-256color", true},
      {"foot", true},    {"st-256color", true},    {"alacritty", true},   {"linux", false},
      {"screen", false}, {"vt220", false},         {"xtermx", false},     {"stterm", false},
  };
  for (const auto& [term, takes] : cases) EXPECT_EQ(takes_cursor_shape(term), takes) << term;
}

// What the session reads at open: one look-up of the family table gives every feature at once, and
// the terminals it cannot drive are refused with the reason.
TEST(TerminalEnvironment, TheFamilyTableGivesTheWholeIdentity) {
  // The refusal and the six flags are independent: a refused terminal still gets its flags filled
  // in, and they are checked too. vt52 and vt52-basic are both refused, yet differ in colour.
  struct Case {
    const char* term;
    const char* refused;  // what the refusal says, in part; empty: driven
    // The rows fill these by position, so a flag added or moved here shifts the meaning of the
    // values in the table without a compile error.
    bool colour, keypad, erase, edits, shape, repeats;
  };
  const Case cases[] = {
      {"xterm-256color", "", true, true, true, true, true, true},
      {"tmux-256color", "", true, true, true, true, true, false},
      {"linux", "", true, false, true, true, false, false},
      {"screen", "", true, true, false, true, false, false},
      {"contour", "", true, true, false, true, true, true},
      {"vt100", "", false, true, false, false, false, false},
      {"vt220-w", "", true, true, false, true, false, false},
      {"vt52", "VT52", false, true, false, false, false, false},
      {"vt52-basic", "VT52", true, true, false, false, false, false},
      {"dumb", "cannot show a full screen", true, true, false, true, false, false},
      {"", "TERM is not set", true, true, false, true, false, false},
  };
  for (const Case& c : cases) {
    TerminalEnvironment e;
    // The row with the empty name stands for TERM not being set at all, which has its own refusal
    // text; the other rows count as set.
    e.term_set = c.term[0] != '\0';
    e.term = c.term;
    const TerminalIdentity identity = identify(e);
    // A driven terminal must have an exactly empty refusal. A refused one only has to contain the
    // given part, so the wording around it may change; if it were driven by mistake, the search in
    // the empty text would give npos and fail.
    if (c.refused[0] == '\0') {
      EXPECT_EQ(identity.refusal, "") << c.term;
    } else {
      EXPECT_NE(identity.refusal.find(c.refused), std::string::npos)
          << c.term << ": " << identity.refusal;
    }
    EXPECT_EQ(identity.colour, c.colour) << c.term;
    EXPECT_EQ(identity.application_keypad, c.keypad) << c.term;
    EXPECT_EQ(identity.background_erase, c.erase) << c.term;
    EXPECT_EQ(identity.edits_in_place, c.edits) << c.term;
    EXPECT_EQ(identity.cursor_shape, c.shape) << c.term;
    // This is the family's answer alone, as no reply has been read at this point;
    // repeats_characters lets the terminal's own test overrule it.
    EXPECT_EQ(identity.repeats, c.repeats) << c.term;
  }
}

// Sizes are given as rows, then columns. The two refused sizes each miss by one in a single
// dimension, 24 rows or 79 columns, so both limits are pinned separately.
TEST(TerminalEnvironment, PictureFitsFrom80By25Up) {
  EXPECT_TRUE(fits_picture({25, 80}));
  EXPECT_TRUE(fits_picture({50, 132}));
  EXPECT_FALSE(fits_picture({24, 80}));
  EXPECT_FALSE(fits_picture({25, 79}));
  // A terminal that reports no size is given the benefit of the doubt.
  EXPECT_TRUE(fits_picture({0, 0}));
}

// The rows that list plain values set kitty_keyboard, synchronized_update and device_attributes,
// in that order; the rest name their field. What a row does not set keeps its default and is still
// compared, so an answer noted in the wrong field fails as well.
struct ReplyCase {
  const char* name;
  std::vector<std::string> reads;  // what arrives, read by read
  std::string left;                // what stays as input
  TerminalReplies replies;
};

// Mode reports are noted in two ways. For 2026 and 69 only a yes or no is kept: settings 1 and 2
// count as available, 0 and 4 do not, and 2026 also accepts 3. For 2004, 1036 and 66 the number
// itself is kept, since a mode can only be put back if its earlier setting is known. A report on a
// mode nobody asked about, such as 1049, is removed and leaves no note.
TEST(TerminalReplies, AnswersAreTakenOutAndNoted) {
  const ReplyCase cases[] = {
      {"all three", {"\x1b[?0u\x1b[?2026;2$y\x1b[?62;22c"}, "", {true, true, true}},
      {"DA1 only", {"\x1b[?1;2c"}, "", {false, false, true}},
      {"2026 unknown", {"\x1b[?2026;0$y\x1b[?62c"}, "", {false, false, true}},
      {"2026 permanently reset", {"\x1b[?2026;4$y\x1b[?62c"}, "", {false, false, true}},
      {"2026 set", {"\x1b[?2026;1$y"}, "", {false, true, false}},
      {"2026 permanently set", {"\x1b[?2026;3$y"}, "", {false, true, false}},
      {"another mode's report", {"\x1b[?1049;1$y"}, "", {false, false, false}},
      {"bracketed paste on", {"\x1b[?2004;1$y"}, "", {.bracketed_paste = 1}},
      {"bracketed paste always on", {"\x1b[?2004;3$y"}, "", {.bracketed_paste = 3}},
      {"bracketed paste off", {"\x1b[?2004;2$y"}, "", {.bracketed_paste = 2}},
      {"bracketed paste unknown", {"\x1b[?2004;0$y"}, "", {.bracketed_paste = 0}},
      {"Alt as ESC, permanently reset", {"\x1b[?1036;4$y"}, "", {.meta_sends_escape = 4}},
      {"keypad in application mode", {"\x1b[?66;1$y"}, "", {.application_keypad = 1}},
      {"the cursor's style (xterm)", {"\x1bP1$r2 q\x1b\\"}, "", {.cursor_style = 2}},
      {"a style cut across reads", {"\x1bP1$r", "4 q\x1b", "\\"}, "", {.cursor_style = 4}},
      {"no such setting", {"\x1bP0$r\x1b\\"}, "", {}},
      {"a string that is no answer is left",
       {"\x1bP" + std::string(70, 'x')},
       "\x1bP" + std::string(70, 'x'),
       {}},
      {"margins there, off", {"\x1b[?69;2$y"}, "", {.left_right_margins = true}},
      {"margins there, on", {"\x1b[?69;1$y"}, "", {.left_right_margins = true}},
      {"margins unknown", {"\x1b[?69;0$y"}, "", {.left_right_margins = false}},
      {"margins never", {"\x1b[?69;4$y"}, "", {.left_right_margins = false}},
      {"keys typed meanwhile stay",
       {"a\x1b[A\x1b[?62c\x1b[1;5Cb"},
       "a\x1b[A\x1b[1;5Cb",
       {false, false, true}},
      {"a reply split across reads", {"\x1b[?6", "2;22", "c"}, "", {false, false, true}},
      {"an unfinished reply waits", {"x\x1b[?62;2"}, "x\x1b[?62;2", {false, false, false}},
      {"an unfinished start waits", {"\x1b[?"}, "\x1b[?", {false, false, false}},
      {"a broken one is left for the decoder",
       {"\x1b[?1\x01z"},
       "\x1b[?1\x01z",
       {false, false, false}},
  };
  for (const ReplyCase& c : cases) {
    std::string bytes;
    TerminalReplies replies;
    // The buffer and the notes live across the reads of a row, as they must for split answers:
    // "\x1b[?6" stays in the buffer, "2;22" extends it, and "c" completes it, after which the
    // whole answer is gone and device_attributes is set.
    for (const std::string& read : c.reads) {
      bytes += read;
      take_replies(bytes, replies);
    }
    // Comparing the whole rest also checks that keys on both sides of a removed answer keep their
    // order.
    EXPECT_EQ(bytes, c.left) << c.name;
    EXPECT_EQ(replies.kitty_keyboard, c.replies.kitty_keyboard) << c.name;
    EXPECT_EQ(replies.synchronized_update, c.replies.synchronized_update) << c.name;
    EXPECT_EQ(replies.device_attributes, c.replies.device_attributes) << c.name;
    EXPECT_EQ(replies.bracketed_paste, c.replies.bracketed_paste) << c.name;
    EXPECT_EQ(replies.meta_sends_escape, c.replies.meta_sends_escape) << c.name;
    EXPECT_EQ(replies.application_keypad, c.replies.application_keypad) << c.name;
    EXPECT_EQ(replies.cursor_style, c.replies.cursor_style) << c.name;
    EXPECT_EQ(replies.left_right_margins, c.replies.left_right_margins) << c.name;
  }
}

// The start of an answer cut short at the end of what has come: kept apart while answers are
// owed, so that its rest is thrown away with it. Keys typed before it stay.
TEST(TerminalReplies, AnUnfinishedAnswerIsFoundAtTheEnd) {
  // The result is an offset into bytes: in "ab\x1b[?62" the two keys take 0 and 1, so the answer
  // starts at 2. position_owed matters because "\x1b[1;" is also how a key with a modifier begins,
  // as in "\x1b[1;5A"; without a report owed it must be left to the key decoder. An answer start
  // followed by another sequence is not at the end and gives kNone.
  struct Case {
    const char* name;
    std::string bytes;
    bool position_owed;
    std::size_t at;  // npos: none
  };
  constexpr std::size_t kNone = std::string::npos;
  const Case cases[] = {
      {"DA1 cut after its first parameter", "ab\x1b[?62", false, 2},
      {"a mode report cut after its ;", "\x1b[?2004;", false, 0},
      {"the cursor's style cut", "x\x1bP1$r2", false, 1},
      {"a position report cut, owed", "\x1b[1;", true, 0},
      {"a position report cut, not owed", "\x1b[1;", false, kNone},
      {"a finished answer", "\x1b[?62;22c", false, kNone},
      {"a finished string", "\x1bP0$r\x1b\\", false, kNone},
      {"a key after the start", "\x1b[?62\x1b[A", false, kNone},
      {"keys only", "abc\x1b[A", false, kNone},
      {"a lone Esc is the Esc key's", "\x1b", false, kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unfinished_reply(c.bytes, c.position_owed), c.at) << c.name;
  }
}

// When nothing was reported, column is expected to stay 0, also while a report is still incomplete
// in the buffer.
struct PositionCase {
  const char* name;
  std::vector<std::string> reads;
  std::string left;
  bool reported;
  int column;
};

// Just one report is taken because the same form can be typed: xterm sends "\x1b[1;2R" for
// Shift-F3. Once the first report has been noted, a second one therefore stays in the input, and
// the column remains 3.
TEST(TerminalReplies, ThePositionReportOfTheRepeatTestIsTakenOnce) {
  const PositionCase cases[] = {
      {"repeating terminal", {"\x1b[1;3R\x1b[?62c"}, "", true, 3},
      {"terminal without REP", {"\x1b[1;2R"}, "", true, 2},
      {"split across reads", {"\x1b[1", ";", "3R"}, "", true, 3},
      {"keys before it stay", {"a\x1b[1;5A\x1b[1;3R"}, "a\x1b[1;5A", true, 3},
      {"only the first report is taken", {"\x1b[1;3R\x1b[1;2R"}, "\x1b[1;2R", true, 3},
      {"unfinished report waits", {"\x1b[1;3"}, "\x1b[1;3", false, 0},
      {"no report", {"\x1b[?62c"}, "", false, 0},
      {"after other replies, as xterm answers", {"\x1b[?2026;0$y\x1b[1;3R\x1b[?1;2c"}, "", true, 3},
  };
  for (const PositionCase& c : cases) {
    std::string bytes;
    TerminalReplies replies;
    for (const std::string& read : c.reads) {
      bytes += read;
      take_replies(bytes, replies);
    }
    EXPECT_EQ(bytes, c.left) << c.name;
    EXPECT_EQ(replies.position_reported, c.reported) << c.name;
    EXPECT_EQ(replies.reported_column, c.column) << c.name;
  }
}

// Erasing in a colour is relied on only for the families known to erase in the pen's background;
// GNU screen (without defbce) and any unknown terminal get blanks written instead.
TEST(TerminalEnvironment, BackgroundEraseAndEditingByFamily) {
  // screen.xterm-256color is judged by its beginning, not by the xterm inside it; otherwise it
  // would be trusted to erase in colour.
  const std::pair<const char*, bool> erases[] = {
      {"xterm-256color", true},
      {"xterm-kitty", true},
      {"tmux-256color", true},
      {"linux", true},
      {"rxvt-unicode-256color", true},
      {"alacritty", true},
      {"foot", true},
      {"screen", false},
      {"screen-256color", false},
      {"screen.xterm-256color", false},
      {"vt220", false},
      {"some-new-terminal", false},
  };
  for (const auto& [term, expected] : erases)
    EXPECT_EQ(erases_in_background(term), expected) << term;
  // Editing is judged apart from erasing: screen and vt220 are refused above but accepted here.
  // vt100-am again follows its family.
  const std::pair<const char*, bool> edits[] = {
      {"xterm-256color", true}, {"screen", true}, {"vt220", true},
      {"vt100", false},         {"vt52", false},  {"vt100-am", false},
  };
  for (const auto& [term, expected] : edits) EXPECT_EQ(edits_in_place(term), expected) << term;
}

// Column 3 means the character was repeated, column 2 that it was not. The first two checks set
// the answer against the family: vt220 repeats because the test said so, and xterm-256color does
// not, although its name alone would allow it.
TEST(TerminalReplies, RepeatIsUsedWhereTheTestOrTheFamilySaysSo) {
  TerminalReplies repeats;
  repeats.position_reported = true;
  repeats.reported_column = 3;
  // Copied so that position_reported stays true and only the column differs; a false flag would
  // send the decision back to the family name.
  TerminalReplies does_not = repeats;
  does_not.reported_column = 2;
  // With nothing reported, the family name alone decides in the checks that use this one.
  const TerminalReplies silent;
  EXPECT_TRUE(repeats_characters(repeats, "vt220"));
  EXPECT_FALSE(repeats_characters(does_not, "xterm-256color"));
  EXPECT_TRUE(repeats_characters(silent, "xterm-256color"));
  EXPECT_FALSE(repeats_characters(silent, "tmux-256color"));  // tmux repeats only ASCII
  EXPECT_FALSE(repeats_characters(silent, "screen"));
  EXPECT_FALSE(repeats_characters(silent, "linux"));
}

}  // namespace
}  // namespace wendril::terminal
