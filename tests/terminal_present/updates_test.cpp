// Sending only the difference: what an update costs, repainting after invalidate and a change of
// video mode, the optional levers (REP, erase) and the synchronized-update brackets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <random>
#include <string>

#include "presented_terminal.h"

namespace wendril::test {
namespace {

using terminal::ColourDepth;
using terminal::kModeColour;
using terminal::kModeMonochrome;
using terminal::Picture;
using terminal::TerminalFeatures;

// A screen with some of everything: text in several colours, a reverse bar, box lines, blanks.
Picture busy_picture(std::uint8_t mode) {
  Picture p = blank_picture(mode);
  put_text(p, 0, 0, "  File  Edit  Search  Run  ", 0x70);
  for (int r = 2; r < 22; ++r) {
    put_text(p, r, 4, "The quick brown fox jumps over the lazy dog.",
             static_cast<std::uint8_t>(0x10 + r % 7));
    put(p, r, 60, 0x1EBA);
  }
  for (int c = 0; c < 80; ++c) put(p, 23, c, 0x4FCD);
  p.cursor_row = 5;
  p.cursor_column = 10;
  return p;
}

struct DepthCase {
  const char* name;
  ColourDepth depth;
  std::uint8_t mode;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

constexpr std::array<DepthCase, 3> kDepths = {{
    {"ansi16", ColourDepth::kAnsi16, kModeColour},
    {"truecolour", ColourDepth::kTrueColour, kModeColour},
    {"mono", ColourDepth::kAnsi16, kModeMonochrome},
}};

class Updates : public ::testing::TestWithParam<DepthCase> {
 protected:
  PresentedTerminal terminal_{with_colour(GetParam().depth)};
  Picture picture_ = busy_picture(GetParam().mode);
};

INSTANTIATE_TEST_SUITE_P(Presenter, Updates, ::testing::ValuesIn(kDepths),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_P(Updates, UnchangedPictureSendsNothing) {
  EXPECT_FALSE(terminal_.show(picture_).empty());
  EXPECT_EQ(terminal_.show(picture_), "");
  put(picture_, 10, 10, 0x0741);
  terminal_.show(picture_);
  EXPECT_EQ(terminal_.show(picture_), "");
  EXPECT_EQ(terminal_.differences(picture_), "");
}

// Cells that look alike on the display are alike: code 0 and the blank, and on a monochrome
// display the attributes that differ only in colour.
TEST_P(Updates, ChangesThatLookTheSameSendNothing) {
  terminal_.show(picture_);
  put(picture_, 1, 0, 0x0700);  // was 0x0720
  if (GetParam().mode == kModeMonochrome) {
    put(picture_, 3, 4, static_cast<std::uint16_t>(0x1300 | (picture_.at(3, 4) & 0xFF)));
  }
  EXPECT_EQ(terminal_.show(picture_), "");
  EXPECT_EQ(terminal_.differences(picture_), "");
}

struct CostCase {
  const char* what;
  std::size_t ceiling;        // with the cursor hidden, as while a program updates the screen
  void (*warm_up)(Picture&);  // a change elsewhere first, that leaves the pen as the case needs
  void (*change)(Picture&);
};

// The most a small change may cost: a cursor position (at most 8 bytes) and the glyphs. Rows 5
// and 12 of the busy picture share their attribute, and column 60 holds box lines.
constexpr std::array<CostCase, 4> kCosts = {{
    {"one letter", 8 + 1, [](Picture& p) { put(p, 5, 40, 0x1541); },
     [](Picture& p) { put(p, 12, 20, 0x1541); }},
    {"one box-drawing glyph", 8 + 3, [](Picture& p) { put(p, 3, 60, 0x1EBB); },
     [](Picture& p) { put(p, 12, 60, 0x1EBB); }},
    {"two letters with an unchanged one between", 8 + 3, [](Picture& p) { put(p, 5, 40, 0x1541); },
     [](Picture& p) {
       put(p, 12, 20, 0x1541);
       put(p, 12, 22, 0x1542);
     }},
    {"the cursor only", 8, [](Picture& p) { p.cursor_start = 6; },
     [](Picture& p) { p.cursor_row = 20; }},
}};

TEST_P(Updates, SmallChangesCostLittle) {
  for (const CostCase& c : kCosts) {
    SCOPED_TRACE(c.what);
    Picture p = picture_;
    p.cursor_start = terminal::kCursorHiddenBit | 6;
    terminal_.show(p);
    c.warm_up(p);
    terminal_.show(p);
    c.change(p);
    EXPECT_LE(terminal_.show(p).size(), c.ceiling);
    EXPECT_EQ(terminal_.differences(p), "");
  }
}

// A changed attribute costs one attribute change: never more than resetting and setting all.
TEST_P(Updates, OneCellInANewAttributeCostsOneAttributeChange) {
  terminal_.show(picture_);
  Picture p = picture_;
  put(p, 16, 70, 0xCE41);
  const std::string out = terminal_.show(p);
  EXPECT_EQ(count_csi(out, 'm'), 1);
  EXPECT_EQ(terminal_.differences(p), "");
}

TEST_P(Updates, AttributeIsSetOnlyWhereItChanges) {
  Picture p = blank_picture(GetParam().mode);
  terminal_.show(p);
  put_text(p, 4, 0, "one attribute for the whole line of text, however long it is", 0x1F);
  const std::string out = terminal_.show(p);
  EXPECT_EQ(count_csi(out, 'm'), 1);
  EXPECT_EQ(terminal_.differences(p), "");
}

TEST_P(Updates, InvalidateClearsAndRepaintsOverAnything) {
  terminal_.show(picture_);
  // Another program's leftovers: colours, text, wide characters, a moved cursor.
  terminal_.feed(
      "\x1b[31;44;1;4;5;7mjunk\x1b[10;10H\xe4\xb8\xad\xe6\x96\x87 more junk\x1b[38;2;1;2;3m");
  terminal_.feed("\x1b[25;1Hbottom\x1b[2;70Hright edge text");
  // And modes that move where drawing lands: insert mode, margins, a scrolling region with the
  // origin inside it.
  terminal_.feed("\x1b[4h\x1b[?69h\x1b[20;60s\x1b[5;15r\x1b[?6h");
  terminal_.presenter().invalidate();
  const std::string out = terminal_.show(picture_);
  EXPECT_EQ(terminal_.differences(picture_), "");
  // It starts from a known terminal: those modes put back, the pen reset, then the whole screen
  // erased.
  ASSERT_EQ(out.rfind(terminal::kPresenterModesReset, 0), 0U);
  const auto sequences = control_sequences(out.substr(terminal::kPresenterModesReset.size()));
  ASSERT_GE(sequences.size(), 2U);
  EXPECT_EQ(sequences[0].final_byte, 'm');
  EXPECT_TRUE(sequences[0].parameters.empty() || sequences[0].parameters == "0");
  EXPECT_EQ(sequences[1].final_byte, 'J');
  EXPECT_EQ(sequences[1].parameters, "2");
  EXPECT_EQ(terminal_.show(picture_), "");
}

TEST_P(Updates, FirstPresentPaintsOverADirtyTerminal) {
  PresentedTerminal t(with_colour(GetParam().depth));
  t.feed("\x1b[42mgreen everywhere\x1b[2J\x1b[5;5Hstuff");
  t.show(picture_);
  EXPECT_EQ(t.differences(picture_), "");
}

TEST(Repaint, SwitchingVideoModeRepaintsEveryAttribute) {
  PresentedTerminal t(with_colour(ColourDepth::kAnsi16));
  Picture colour = busy_picture(kModeColour);
  Picture mono = colour;
  mono.mode = kModeMonochrome;
  for (const Picture* p : {&colour, &mono, &colour, &mono}) {
    t.show(*p);
    EXPECT_EQ(t.differences(*p), "");
  }
}

// On a terminal larger than the picture, what lies outside it keeps the terminal's own colours,
// whatever the picture's background.
TEST(Repaint, OutsideThePictureKeepsTheTerminalColours) {
  for (const ColourDepth depth : {ColourDepth::kAnsi16, ColourDepth::kTrueColour}) {
    PresentedTerminal t(with_colour(depth), {{30, 100}});
    Picture p = blank_picture(kModeColour, 0x1720);
    put_text(p, 3, 3, "blue", 0x1F);
    t.show(p);
    t.presenter().invalidate();
    t.show(p);
    EXPECT_EQ(t.differences(p), "");
    for (int r = 0; r < 30; ++r) {
      for (int c = 0; c < 100; ++c) {
        if (r < 25 && c < 80) continue;
        EXPECT_EQ(t.screen().cell(r, c), TerminalCell{}) << "(" << r << "," << c << ")";
      }
    }
  }
}

// On a terminal known to be 80 columns wide a repaint runs each row on into the next with
// autowrap: no move between rows, and the last row written with autowrap off again (its last
// cell would scroll a terminal that wraps at once). Runs of alike cells that end on the
// second-last column, which libvterm misplaces the next glyph after when they are repeats, are
// among the cases.
TEST(Repaint, RowsRunOnIntoTheNextWhereTheTerminalIs80Wide) {
  struct Case {
    const char* name;
    bool repeat;
    std::uint8_t mode;
  };
  const Case cases[] = {{"ansi16", false, kModeColour},
                        {"ansi16 with repeats", true, kModeColour},
                        {"mono with repeats", true, kModeMonochrome}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalFeatures features = with_colour(ColourDepth::kAnsi16);
    features.repeat_character = c.repeat;
    PresentedTerminal terminal(features);
    terminal.presenter().set_terminal_size(25, 80);
    Picture picture = busy_picture(c.mode);
    for (int r = 0; r < 25; ++r) {
      // A run of ten alike cells up to column 78, then another glyph in the last column.
      for (int col = 69; col < 79; ++col) put(picture, r, col, 0x1E41);
      put(picture, r, 79, 0x1F42);
    }
    const std::string out = terminal.show(picture);
    EXPECT_EQ(terminal.differences(picture), "");
    EXPECT_EQ(out.find("\r\n"), std::string::npos) << "a move between rows";
    const std::size_t on = out.find("\x1b[?7h");
    const std::size_t off = out.find("\x1b[?7l");
    ASSERT_NE(on, std::string::npos);
    ASSERT_NE(off, std::string::npos);
    EXPECT_LT(on, off);
    // Drawn again after the terminal's size became unknown: no autowrap.
    terminal.presenter().set_terminal_size(0, 0);
    terminal.presenter().invalidate();
    EXPECT_EQ(terminal.show(picture).find("\x1b[?7h"), std::string::npos);
    EXPECT_EQ(terminal.differences(picture), "");
  }
}

TEST(Levers, RepeatsRunsOnlyWhenTheTerminalCan) {
  const Picture blank = blank_picture();
  Picture p = blank;
  for (int c = 0; c < 80; ++c) put(p, 7, c, 0x1FCD);
  put_text(p, 9, 10, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0x07);
  for (const bool repeat : {false, true}) {
    TerminalFeatures f;
    f.repeat_character = repeat;
    PresentedTerminal t(f);
    t.show(blank);
    const std::string out = t.show(p);
    EXPECT_EQ(t.differences(p), "");
    EXPECT_EQ(count_csi(out, 'b') > 0, repeat);
    if (repeat) {
      EXPECT_LT(out.size(), 80U + 30U);
    }
  }
}

// Erasing: a long run of blanks after text becomes an erase where that is shorter, and the
// erased cells must show the right colours: libvterm, like xterm, gives them the pen's colours.
TEST(Levers, LongBlankRunsAreErasedInTheirOwnColours) {
  for (const DepthCase& d : kDepths) {
    SCOPED_TRACE(d.name);
    PresentedTerminal t(with_colour(d.depth));
    Picture p = busy_picture(d.mode);
    for (int r = 2; r < 22; ++r) {
      for (int c = 0; c < 80; ++c)
        put(p, r, c, static_cast<std::uint16_t>(0x1000 | ((r * 80 + c) % 64 + 0x40)));
    }
    t.show(p);
    for (int r = 2; r < 22; ++r) {
      for (int c = r; c < 80; ++c) put(p, r, c, r % 2 == 0 ? 0x1720 : 0x0700);
    }
    const std::string out = t.show(p);
    EXPECT_EQ(t.differences(p), "");
    EXPECT_GT(count_csi(out, 'X') + count_csi(out, 'K'), 0);
    EXPECT_LT(out.size(), 20U * 40U);
  }
}

TEST(Levers, SynchronizedUpdateBracketsEveryBatchOnlyWhenOffered) {
  for (const bool synchronized : {false, true}) {
    TerminalFeatures f;
    f.synchronized_update = synchronized;
    PresentedTerminal t(f);
    Picture p = busy_picture(kModeColour);
    std::mt19937 random(7);
    for (int frame = 0; frame < 20; ++frame) {
      if (frame % 3 != 0) {
        put(p, static_cast<int>(random() % 25), static_cast<int>(random() % 80),
            static_cast<std::uint16_t>(random()));
      }
      const std::string out = t.show(p);
      EXPECT_EQ(t.differences(p), "");
      if (out.empty()) continue;
      const int begins = count_csi(out, 'h', "?2026");
      const int ends = count_csi(out, 'l', "?2026");
      if (!synchronized) {
        EXPECT_EQ(begins + ends, 0);
        continue;
      }
      EXPECT_EQ(begins, 1);
      EXPECT_EQ(ends, 1);
      EXPECT_EQ(out.rfind("\x1b[?2026h", 0), 0U) << "the bracket opens the batch";
      EXPECT_EQ(out.substr(out.size() - 8), "\x1b[?2026l") << "and closes it";
    }
  }
}

// Frames that change the same cells in the same way, shifted, are drawn in the order of drawing
// chosen for the first of them. A box walked into every edge and corner of the screen, through
// text of several colours, must still show exactly on every terminal and with every lever.
TEST(RepeatedShapes, ABoxWalkedIntoEveryEdgeShowsExactly) {
  struct Levers {
    const char* name;
    ColourDepth depth;
    std::uint8_t mode;
    bool repeat;
  };
  constexpr std::array<Levers, 4> kLevers = {{
      {"ansi16", ColourDepth::kAnsi16, kModeColour, false},
      {"ansi16+rep", ColourDepth::kAnsi16, kModeColour, true},
      {"truecolour+rep", ColourDepth::kTrueColour, kModeColour, true},
      {"mono+rep", ColourDepth::kAnsi16, kModeMonochrome, true},
  }};
  constexpr int kBoxRows = 5;
  constexpr int kBoxColumns = 12;
  const auto with_box = [](Picture p, int row, int column, bool cursor) {
    for (int r = 0; r < kBoxRows; ++r) {
      const bool edge_row = r == 0 || r == kBoxRows - 1;
      for (int c = 0; c < kBoxColumns; ++c) {
        const bool edge_column = c == 0 || c == kBoxColumns - 1;
        const auto ch = static_cast<std::uint8_t>(edge_row      ? 0xCD
                                                  : edge_column ? 0xBA
                                                                : "Box text!!"[c - 1]);
        put(p, row + r, column + c, static_cast<std::uint16_t>(0x7000 | ch));
      }
    }
    p.cursor_row = static_cast<std::uint8_t>(row + 1);
    p.cursor_column = static_cast<std::uint8_t>(column + 1);
    if (!cursor) p.cursor_start = terminal::kCursorHiddenBit | 6;
    return p;
  };
  struct Leg {
    int rows;
    int columns;
    int steps;
  };
  // From the middle: left to the edge, up to the top, right to the edge, down to the bottom,
  // and back into the middle.
  constexpr std::array<Leg, 6> kLegs = {{
      {0, -1, 30},
      {-1, 0, 10},
      {0, 1, 68},
      {1, 0, 20},
      {0, -1, 40},
      {-1, 0, 12},
  }};
  for (const Levers& levers : kLevers) {
    SCOPED_TRACE(levers.name);
    TerminalFeatures f;
    f.colour = levers.depth;
    f.repeat_character = levers.repeat;
    PresentedTerminal t(f, {{25, 80}, {25, 100}});
    const Picture base = busy_picture(levers.mode);
    int row = 10;
    int column = 30;
    for (std::size_t leg = 0; leg < kLegs.size(); ++leg) {
      for (int step = 0; step < kLegs[leg].steps; ++step) {
        row = std::clamp(row + kLegs[leg].rows, 0, terminal::kRows - kBoxRows);
        column = std::clamp(column + kLegs[leg].columns, 0, terminal::kColumns - kBoxColumns);
        const Picture p = with_box(base, row, column, leg % 2 == 1);
        t.show(p);
        ASSERT_EQ(t.differences(p), "") << "leg " << leg << " step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace wendril::test
