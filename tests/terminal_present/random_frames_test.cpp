// Long seeded runs of the changes programs make, in every colour set-up and with the optional
// levers on and off: after every frame libvterm must show the picture exactly, on an 80-column
// terminal and on a wider one, and presenting the same picture again must send nothing.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <string>

#include "presented_terminal.h"

namespace wendril::test {
namespace {

using terminal::ColourDepth;
using terminal::kColumns;
using terminal::kModeColour;
using terminal::kModeMonochrome;
using terminal::kRows;
using terminal::Picture;
using terminal::TerminalFeatures;

struct RunCase {
  const char* name;
  ColourDepth depth;
  std::uint8_t mode;
  bool repeat;
  bool synchronized;
  bool shape;
  unsigned seed;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

constexpr std::array<RunCase, 6> kRuns = {{
    {"ansi16", ColourDepth::kAnsi16, kModeColour, false, false, false, 1},
    {"ansi16_all_levers", ColourDepth::kAnsi16, kModeColour, true, true, true, 2},
    {"truecolour", ColourDepth::kTrueColour, kModeColour, false, false, true, 3},
    {"truecolour_repeat", ColourDepth::kTrueColour, kModeColour, true, false, false, 4},
    {"mono", ColourDepth::kAnsi16, kModeMonochrome, false, false, false, 5},
    {"mono_all_levers", ColourDepth::kTrueColour, kModeMonochrome, true, true, true, 6},
}};

class RandomFrames : public ::testing::TestWithParam<RunCase> {
 protected:
  int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  std::uint8_t byte() { return static_cast<std::uint8_t>(random_()); }

  // Characters weighted towards text, blanks and box lines, as screens hold them.
  std::uint8_t character() {
    switch (below(5)) {
      case 0:
        return 0x20;
      case 1:
        return static_cast<std::uint8_t>(0xB3 + below(0xDB - 0xB3));
      case 2:
        return byte();
      default:
        return static_cast<std::uint8_t>('a' + below(26));
    }
  }
  std::uint8_t attribute() {
    static constexpr std::array<std::uint8_t, 8> kCommon = {0x07, 0x70, 0x1F, 0x17,
                                                            0x0F, 0x00, 0x01, 0x87};
    return below(2) == 0 ? kCommon[static_cast<std::size_t>(below(8))] : byte();
  }
  std::uint16_t cell(std::uint8_t a, std::uint8_t c) {
    return static_cast<std::uint16_t>(a << 8 | c);
  }

  void fill(Picture& p, int top, int left, int rows, int columns, std::uint16_t value) {
    for (int r = top; r < top + rows && r < kRows; ++r) {
      for (int c = left; c < left + columns && c < kColumns; ++c) put(p, r, c, value);
    }
  }

  // One frame's worth of change.
  void change(Picture& p) {
    switch (below(10)) {
      case 0:  // a few scattered cells
        for (int n = below(5) + 1; n > 0; --n)
          put(p, below(kRows), below(kColumns), cell(attribute(), character()));
        break;
      case 1:  // a window: border, blank inside
      {
        const int top = below(kRows - 2);
        const int left = below(kColumns - 2);
        const int rows = 2 + below(kRows - top - 1);
        const int columns = 2 + below(kColumns - left - 1);
        const std::uint8_t a = attribute();
        fill(p, top, left, rows, columns, cell(a, 0xC4));
        fill(p, top + 1, left + 1, rows - 2, columns - 2, cell(a, 0x20));
        break;
      }
      case 2:  // a line of text
      {
        const int row = below(kRows);
        const std::uint8_t a = attribute();
        for (int c = below(kColumns), n = below(60); c < kColumns && n > 0; ++c, --n) {
          put(p, row, c, cell(a, static_cast<std::uint8_t>('A' + below(58))));
        }
        break;
      }
      case 3:  // a run of one character to the end of a row, or of blanks
      {
        const std::uint16_t v = cell(attribute(), below(2) == 0 ? std::uint8_t{0x20} : character());
        fill(p, below(kRows), below(kColumns), 1 + below(3), kColumns, v);
        break;
      }
      case 4:  // the box moves: the old place gets the background back
      {
        const int top = below(kRows - 5);
        const int left = below(kColumns - 12);
        fill(p, box_top_, box_left_, 5, 12, cell(0x07, 0x20));
        box_top_ = top;
        box_left_ = left;
        fill(p, top, left, 5, 12, cell(0x70, 0xCD));
        fill(p, top + 1, left + 1, 3, 10, cell(0x70, 0x20));
        break;
      }
      case 5:  // the cursor
        p.cursor_row = static_cast<std::uint8_t>(below(27));
        p.cursor_column = static_cast<std::uint8_t>(below(82));
        p.cursor_start = static_cast<std::uint8_t>(below(3) == 0 ? 0x20 | below(14) : below(14));
        p.cursor_end = static_cast<std::uint8_t>(below(14));
        break;
      case 6:  // the whole screen anew, now and then
        if (below(8) == 0) {
          for (auto& v : p.cells) v = cell(attribute(), character());
        }
        break;
      case 7:  // the last column and the bottom row, where the cursor stops moving
        put(p, below(kRows), kColumns - 1, cell(attribute(), character()));
        put(p, kRows - 1, below(kColumns), cell(attribute(), character()));
        break;
      default:  // a picture that is already shown
        break;
    }
  }

  std::mt19937 random_{GetParam().seed};
  int box_top_ = 5;
  int box_left_ = 5;
};

INSTANTIATE_TEST_SUITE_P(Presenter, RandomFrames, ::testing::ValuesIn(kRuns),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// The terminal a run presents to: its colours and the levers it has.
TerminalFeatures features_of(const RunCase& run) {
  TerminalFeatures f;
  f.colour = run.depth;
  f.repeat_character = run.repeat;
  f.synchronized_update = run.synchronized;
  f.cursor_shape = run.shape;
  return f;
}

TEST_P(RandomFrames, TerminalShowsEveryFrame) {
  const RunCase& run = GetParam();
  PresentedTerminal t(features_of(run), {{25, 80}, {30, 100}});
  Picture p = blank_picture(run.mode);
  for (int frame = 0; frame < 300; ++frame) {
    change(p);
    if (below(40) == 0) {
      // Something else wrote to the terminal, and the host knows it.
      t.feed("\x1b[33;45mforeign text\x1b[12;30H\x1b[7mmore");
      t.presenter().invalidate();
    }
    if (below(60) == 0) p.mode = p.mode == kModeColour ? kModeMonochrome : kModeColour;
    const std::string out = t.show(p);
    ASSERT_EQ(t.differences(p), "") << "frame " << frame;
    ASSERT_EQ(t.show(p), "") << "frame " << frame << ": the same picture again";
    if (!run.repeat) {
      ASSERT_EQ(count_csi(out, 'b'), 0) << "frame " << frame;
    }
    if (!run.synchronized) {
      ASSERT_EQ(out.find("2026"), std::string::npos) << "frame " << frame;
    }
    if (!run.shape) {
      ASSERT_EQ(count_csi(out, 'q'), 0) << "frame " << frame;
    }
    // Nothing spills over the picture's edge onto the wider terminal.
    for (int r = 0; r < 30; ++r) {
      for (int c = r < kRows ? kColumns : 0; c < 100; ++c) {
        ASSERT_EQ(t.screen(1).cell(r, c), TerminalCell{})
            << "frame " << frame << " (" << r << "," << c << ")";
      }
    }
  }
}

}  // namespace
}  // namespace wendril::test

namespace wendril::test {
namespace {

// The rows of `now` whose cells differ from `before`, as bits.
std::uint32_t rows_that_differ(const terminal::Picture& before, const terminal::Picture& now) {
  std::uint32_t rows = 0;
  for (int r = 0; r < terminal::kRows; ++r) {
    for (int c = 0; c < terminal::kColumns; ++c) {
      if (before.at(r, c) != now.at(r, c)) rows |= std::uint32_t{1} << r;
    }
  }
  return rows;
}

// A presenter told which rows may have changed (those that did, and a few that did not) sends
// exactly what one that looks at every row sends, through invalidations and mode changes.
TEST_P(RandomFrames, RowsToldChangeNoByte) {
  const RunCase& run = GetParam();
  terminal::Presenter every_row(features_of(run));
  terminal::Presenter rows_told(features_of(run));
  Picture p = blank_picture(run.mode);
  for (int frame = 0; frame < 300; ++frame) {
    const Picture before = p;
    change(p);
    if (below(60) == 0) p.mode = p.mode == kModeColour ? kModeMonochrome : kModeColour;
    if (below(40) == 0) {
      every_row.invalidate();
      rows_told.invalidate();
    }
    const std::uint32_t extra = below(4) == 0 ? std::uint32_t{1} << below(kRows) : 0;
    std::string all_out;
    std::string told_out;
    every_row.present(p, all_out);
    rows_told.present(p, rows_that_differ(before, p) | extra, told_out);
    ASSERT_EQ(told_out, all_out) << "frame " << frame;
    ASSERT_EQ(rows_told.last_presented(), p) << "frame " << frame;
  }
}

// Rows not told are taken as they were, and are looked at once they are told.
TEST(RowsTold, AreTheOnlyRowsLookedAt) {
  terminal::Presenter presenter(TerminalFeatures{});
  Picture p = blank_picture(kModeColour);
  std::string out;
  presenter.present(p, out);
  p.cells[3 * kColumns + 4] = 0x1E41;
  out.clear();
  presenter.present(p, std::uint32_t{1} << 5, out);
  EXPECT_EQ(out, "") << "row 3 was not told";
  presenter.present(p, std::uint32_t{1} << 3, out);
  EXPECT_NE(out.find('A'), std::string::npos);
  EXPECT_EQ(presenter.last_presented(), p);
}

}  // namespace
}  // namespace wendril::test
