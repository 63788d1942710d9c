// Shifting what moved: boxes walked, rows scrolled and cells inserted or deleted are drawn with
// character and line insertion and deletion where that is cheaper, and libvterm must show every
// picture exactly, on an 80 x 25 terminal and on a larger one (whose cells beside and below the
// picture must stay as the clear left them). Every plan the presenter prices must cost exactly
// the bytes it paints, and draw the right picture too.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "case_name.h"
#include "draw.h"
#include "frame.h"
#include "painter.h"
#include "plans.h"
#include "presented_terminal.h"
#include "shift_scenes.h"

namespace wendril::test {
namespace {

using terminal::ColourDepth;
using terminal::kColumns;
using terminal::kModeColour;
using terminal::kModeMonochrome;
using terminal::kRows;
using terminal::Picture;
using terminal::TerminalFeatures;

struct ShiftCase {
  const char* name;
  ColourDepth depth;
  std::uint8_t mode;
  bool background_erase;
  bool repeat;
  bool exact_size;  // the presenter is told the terminal is 80 x 25
  unsigned seed;
  bool margins = false;
};

void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }

constexpr std::array<ShiftCase, 11> kShiftCases = {{
    {"ansi16", ColourDepth::kAnsi16, kModeColour, true, false, false, 11},
    {"ansi16_no_bce", ColourDepth::kAnsi16, kModeColour, false, false, false, 12},
    {"ansi16_exact_size", ColourDepth::kAnsi16, kModeColour, true, true, true, 13},
    {"ansi16_no_bce_exact_size", ColourDepth::kAnsi16, kModeColour, false, true, true, 14},
    {"truecolour", ColourDepth::kTrueColour, kModeColour, true, true, false, 15},
    {"truecolour_exact_size", ColourDepth::kTrueColour, kModeColour, true, false, true, 16},
    {"mono", ColourDepth::kAnsi16, kModeMonochrome, true, false, false, 17},
    {"mono_no_bce_exact_size", ColourDepth::kAnsi16, kModeMonochrome, false, true, true, 18},
    {"ansi16_margins", ColourDepth::kAnsi16, kModeColour, true, false, false, 19, true},
    {"truecolour_no_bce_margins", ColourDepth::kTrueColour, kModeColour, false, true, true, 20,
     true},
    {"mono_margins", ColourDepth::kAnsi16, kModeMonochrome, true, true, false, 21, true},
}};

TerminalFeatures features_of(const ShiftCase& c) {
  TerminalFeatures f;
  f.colour = c.depth;
  f.background_erase = c.background_erase;
  f.repeat_character = c.repeat;
  f.left_right_margins = c.margins;
  f.column_editing = c.margins;
  return f;
}

std::vector<Size> sizes_of(const ShiftCase& c) {
  if (c.exact_size) return {{25, 80}};
  return {{25, 80}, {30, 100}};
}

// The pen a byte stream leaves the terminal with, as far as "is it the default?" goes.
class PenTracker {
 public:
  void take(const ControlSequence& s) {
    if (s.kind != ControlSequence::Kind::kCsi || s.final_byte != 'm') return;
    std::vector<int> values;
    std::string number;
    for (const char ch : s.parameters + ";") {
      if (ch == ';') {
        values.push_back(number.empty() ? 0 : std::stoi(number));
        number.clear();
      } else {
        number += ch;
      }
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int v = values[i];
      if (v == 0) {
        fg_ = bg_ = flags_ = 0;
      } else if (v == 38 || v == 48) {
        (v == 38 ? fg_ : bg_) = 1;
        i += i + 1 < values.size() && values[i + 1] == 5 ? 2U : 4U;
      } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
        fg_ = 1;
      } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
        bg_ = 1;
      } else if (v == 39) {
        fg_ = 0;
      } else if (v == 49) {
        bg_ = 0;
      } else if (v >= 1 && v <= 9) {
        flags_ |= 1 << v;
      } else if (v >= 22 && v <= 29) {
        flags_ &= ~(1 << (v - 20));
        if (v == 22) flags_ &= ~(1 << 1 | 1 << 2);
      }
    }
  }
  [[nodiscard]] bool is_default() const { return fg_ == 0 && bg_ == 0 && flags_ == 0; }

 private:
  int fg_ = 0;
  int bg_ = 0;
  int flags_ = 0;
};

class Shifts : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(Shifts, EveryPictureIsExactAndNothingOutsideIsTouched) {
  const ShiftCase& c = GetParam();
  PresentedTerminal terminal(features_of(c), sizes_of(c));
  if (c.exact_size) terminal.presenter().set_terminal_size(25, 80);
  ShiftScenes scenes(c.seed);
  PenTracker pen;
  int shifts = 0;
  int erases_in_colour = 0;
  int scrolled_blocks = 0;
  int screen_scrolls = 0;
  for (int frame = 0; frame < 300; ++frame) {
    scenes.change();
    Picture picture = scenes.picture();
    picture.mode = c.mode;
    const bool region_kept = terminal.presenter().modes().region_bottom >= 0;
    std::string trace;
    terminal.presenter().set_trace(&trace);
    const std::string bytes = terminal.show(picture);
    terminal.presenter().set_trace(nullptr);
    ASSERT_EQ(terminal.differences(picture), "") << "frame " << frame;
    // Line feeds and reverse indexes sent as controls (not moves) scroll the region: the whole
    // screen only where it ends with the picture, else a region set round the rows (now or by
    // a frame before).
    const std::size_t scroll = std::min(trace.find("control 1: ^J"), trace.find("control 2: ESCM"));
    // A rectangle scrolled inside margins, where the frame was drawn with it.
    static const std::regex kRectangle("rows [0-9]+-[0-9]+ columns [0-9]+-[0-9]+ moved");
    const bool rectangle = std::regex_search(trace, kRectangle) &&
                           trace.find("bytes with the shifts, more") != std::string::npos;
    if (rectangle) {
      ++scrolled_blocks;
      ASSERT_TRUE(c.margins) << "frame " << frame << ": a rectangle scrolled without margins";
    }
    if (scroll != std::string::npos) {
      ++screen_scrolls;
      static const std::regex kRegionSet("control [0-9]+: ESC\\[[0-9]+;[0-9]+r");
      ASSERT_TRUE(c.exact_size || region_kept ||
                  std::regex_search(trace.substr(0, scroll), kRegionSet))
          << "frame " << frame << ": the screen scrolled\n"
          << trace;
      // The rows scrolled in come in the pen's colours: in a pen other than the default, that
      // is an erase in a colour. A rectangle scrolled inside margins brings in cells that are
      // all drawn, whatever they came in as.
      const std::size_t pen_line = trace.rfind("    pen ", scroll);
      const bool coloured = pen_line != std::string::npos
                                ? trace.compare(trace.find(':', pen_line), 8, ": ESC[m\n") != 0
                                : !pen.is_default();  // the pen the frame began with
      if (coloured && !rectangle) {
        ++erases_in_colour;
        ASSERT_TRUE(c.background_erase) << "frame " << frame << ": rows scrolled in a colour";
      }
    }
    if (!c.exact_size) {
      ASSERT_EQ(outside_differences(terminal.screen(1)), "") << "frame " << frame;
    }
    std::string again;
    terminal.presenter().present(picture, again);
    ASSERT_EQ(again, "") << "frame " << frame;
    for (const ControlSequence& s : control_sequences(bytes)) {
      pen.take(s);
      if (s.kind != ControlSequence::Kind::kCsi) continue;
      const std::string_view erases = "XKJLM";
      if (erases.find(s.final_byte) != std::string_view::npos && !pen.is_default()) {
        ++erases_in_colour;
        // A terminal that erases in its default colours would show something else.
        ASSERT_TRUE(c.background_erase) << "frame " << frame << ": an erase in a colour";
      }
      if (std::string_view("@PLM").find(s.final_byte) != std::string_view::npos) ++shifts;
      if (std::string_view("ST").find(s.final_byte) != std::string_view::npos) {
        ASSERT_TRUE(c.margins) << "frame " << frame << ": a rectangle scrolled without margins";
      }
    }
  }
  EXPECT_GT(shifts, 100);
  EXPECT_GT(screen_scrolls, 0);
  if (c.margins) {
    EXPECT_GT(scrolled_blocks, 2);
  }
  if (c.background_erase && c.mode == kModeColour && c.depth == ColourDepth::kAnsi16) {
    EXPECT_GT(erases_in_colour, 0);
  }
}

TEST_P(Shifts, NoneAreSentWhereTheTerminalIsNotKnownToTakeThem) {
  const ShiftCase& c = GetParam();
  TerminalFeatures features = features_of(c);
  features.insert_delete = false;
  PresentedTerminal terminal(features, sizes_of(c));
  ShiftScenes scenes(c.seed);
  for (int frame = 0; frame < 60; ++frame) {
    scenes.change();
    Picture picture = scenes.picture();
    picture.mode = c.mode;
    const std::string bytes = terminal.show(picture);
    ASSERT_EQ(terminal.differences(picture), "") << "frame " << frame;
    for (const char final_byte : std::string_view("@PLM")) {
      ASSERT_EQ(count_csi(bytes, final_byte), 0) << "frame " << frame << ": " << final_byte;
    }
    ASSERT_EQ(bytes.find("\x1b[4h"), std::string::npos);
  }
}

// Every plan priced, the chosen one and the one without shifts, and the one with the other way
// of inserting: its price equals the bytes it paints, and those bytes draw the picture.
TEST_P(Shifts, EveryPlanCostsWhatItPaintsAndDrawsThePicture) {
  using namespace terminal::drawing;
  const ShiftCase& c = GetParam();
  const TerminalFeatures features = features_of(c);
  const terminal::AttributeLooks& looks = terminal::attribute_looks(c.mode);
  const auto looks_of = [&](const Picture& p) {
    Looks l{};
    for (std::size_t i = 0; i < l.size(); ++i) l[i] = terminal::look_from(looks, p.cells[i]);
    return l;
  };
  const Glyphs utf8_glyphs = glyph_table(terminal::glyph_bytes(terminal::Codeset::kUtf8));
  ShiftScenes scenes(c.seed);
  Looks shown;
  shown.fill(terminal::kClearedLook);
  PenAndCursor state{terminal::Style{}, terminal::CursorPlace{}, terminal::PresenterModes{}};
  std::string history = "\x1b[m\x1b[2J";
  int plans_with_shifts = 0;
  for (int frame = 0; frame < 120; ++frame) {
    scenes.change();
    Picture picture = scenes.picture();
    picture.mode = c.mode;
    const Looks target = looks_of(picture);
    Spans spans{};
    RowSet changed = 0;
    for (int r = 0; r < kRows; ++r) {
      Span span;
      for (int col = 0; col < kColumns; ++col) {
        if (target[slot(r, col)] != shown[slot(r, col)]) span.add(col);
      }
      spans[static_cast<std::size_t>(r)] = span;
      if (!span.empty()) changed |= row_bit(r);
    }
    const Frame f{&target, &utf8_glyphs, &features, changed, &spans, c.exact_size, c.exact_size};
    const Plan shifts = find_shifts(f, shown, state);
    Plan other_insert = shifts;
    other_insert.insert_mode = !shifts.insert_mode;
    const bool any = shifts.has_lines || shifts.has_block || shifts.cell_shift_count > 0;
    plans_with_shifts += any ? 1 : 0;
    const std::vector<Plan> plans =
        any ? std::vector<Plan>{shifts, other_insert, Plan{}} : std::vector<Plan>{Plan{}};
    for (std::size_t k = 0; k < plans.size(); ++k) {
      Looks trial = shown;
      Looks priced_rows;
      const std::size_t price = price_plan(f, shown, state, plans[k], priced_rows);
      std::string out;
      paint_plan(f, trial, state, plans[k], out);
      ASSERT_EQ(price, out.size()) << "frame " << frame << ", plan " << k;
      const auto wrong = std::mismatch(trial.begin(), trial.end(), target.begin());
      ASSERT_EQ(wrong.first, trial.end())
          << "frame " << frame << ", plan " << k << ": cell " << (wrong.first - trial.begin())
          << " lines " << plans[k].has_lines << " " << plans[k].lines.top << "-"
          << plans[k].lines.bottom << " by " << plans[k].lines.by << ", cell shifts "
          << plans[k].cell_shift_count;
      VtermScreen screen(25, 80);
      screen.feed("\x1b[?7l");
      screen.feed(history);
      screen.feed(out);
      Picture hidden = picture;
      hidden.cursor_start = terminal::kCursorHiddenBit;
      screen.feed("\x1b[?25l");
      ASSERT_EQ(compare_screen(screen, hidden, features), "")
          << "frame " << frame << ", plan " << k;
    }
    std::string out;
    state = paint_plan(f, shown, state, plans[0], out);
    history += out;
  }
  EXPECT_GT(plans_with_shifts, 30);
}

INSTANTIATE_TEST_SUITE_P(Setups, Shifts, ::testing::ValuesIn(kShiftCases),
                         wendril::test::CaseName{});

// The account of one frame names the rows changed, the shifts chosen and every piece sent, and
// adds up to the batch.
TEST(PresenterTrace, AccountsForEveryByteOfTheFrame) {
  TerminalFeatures features;
  PresentedTerminal terminal(features);
  // Rows of text, and a box over them that then moves one column right.
  const auto with_box = [](int left) {
    Picture p = blank_picture();
    for (int r = 0; r < kRows; ++r) {
      for (int col = 0; col < kColumns; ++col)
        put(p, r, col, static_cast<std::uint16_t>(0x0720 + col));
    }
    for (int r = 8; r < 13; ++r) {
      for (int col = left; col < left + 12; ++col) {
        put(p, r, col, static_cast<std::uint16_t>(0x7041 + col - left));
      }
    }
    return p;
  };
  terminal.show(with_box(30));
  const Picture picture = with_box(31);
  std::string trace;
  terminal.presenter().set_trace(&trace);
  const std::string bytes = terminal.show(picture);
  terminal.presenter().set_trace(nullptr);
  ASSERT_EQ(terminal.differences(picture), "");
  EXPECT_NE(trace.find("frame: row 8 ("), std::string::npos) << trace;
  EXPECT_NE(trace.find("row 12 columns 30-42 moved right 1"), std::string::npos) << trace;
  EXPECT_NE(trace.find(std::to_string(bytes.size()) + " bytes in all"), std::string::npos) << trace;
  // Every piece's size, added up, is the batch.
  std::size_t pieces = 0;
  for (std::size_t at = trace.find("\n    "); at != std::string::npos;
       at = trace.find("\n    ", at + 1)) {
    const std::size_t space = trace.find(' ', at + 5);
    pieces += std::stoul(trace.substr(space + 1));
  }
  EXPECT_EQ(pieces, bytes.size()) << trace;
  // Nothing more is traced once it is stopped.
  const std::size_t traced = trace.size();
  terminal.show(with_box(30));
  EXPECT_EQ(trace.size(), traced);
}

// A batch cut short in insert mode is ended by the reset the session sends on its way out.
TEST(PresenterModes, TheResetEndsInsertMode) {
  VtermScreen screen(25, 80);
  screen.feed("abcdef\r\x1b[4hXY");
  screen.feed(terminal::kPresenterModesReset);
  screen.feed("\rZ");
  EXPECT_EQ(screen.cell(0, 0).glyph, U'Z');
  EXPECT_EQ(screen.cell(0, 1).glyph, U'Y');
  EXPECT_EQ(screen.cell(0, 2).glyph, U'a');
}

}  // namespace
}  // namespace wendril::test
