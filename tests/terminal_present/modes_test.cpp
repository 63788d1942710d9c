// The modes a batch leaves set (insert mode, the scrolling region, the margins, origin mode) are
// exactly those the presenter records: read back from the bytes of every batch of long runs of
// moving pictures, in every set-up of the shifts. A mode left set that the presenter did not
// record would send the next frame's glyphs, moves or line shifts astray.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <string_view>

#include "case_name.h"
#include "demo_picture.h"
#include "presented_terminal.h"
#include "shift_scenes.h"

namespace wendril::test {
namespace {

using terminal::ColourDepth;
using terminal::kModeColour;
using terminal::kModeMonochrome;
using terminal::Picture;
using terminal::PresenterModes;
using terminal::TerminalFeatures;

// The modes as a terminal holds them, followed through the control sequences it is sent.
struct HeldModes {
  bool insert = false;
  bool origin = false;
  bool margin_mode = false;
  std::string region;   // the scrolling region's parameters as last set; "" the whole screen
  std::string margins;  // the left and right margins' parameters as last set; "" the whole width

  void follow(std::string_view bytes) {
    for (const ControlSequence& s : control_sequences(bytes)) {
      if (s.kind != ControlSequence::Kind::kCsi || !s.intermediates.empty()) continue;
      const bool set = s.final_byte == 'h';
      if (s.final_byte == 'h' || s.final_byte == 'l') {
        if (s.parameters == "4") insert = set;
        if (s.parameters == "?6") origin = set;
        if (s.parameters == "?69") {
          margin_mode = set;
          margins.clear();  // DECLRMM resets the margins either way
        }
      } else if (s.final_byte == 'r') {
        region = s.parameters;
      } else if (s.final_byte == 's' && margin_mode) {
        margins = s.parameters;
      }
    }
  }
  // Whether these are the modes `recorded` stands for (the rest put back).
  [[nodiscard]] bool are(PresenterModes recorded) const {
    const auto parameters = [](int first, int last) {
      return last < 0 ? std::string() : std::to_string(first + 1) + ";" + std::to_string(last + 1);
    };
    return insert == recorded.insert &&
           region == parameters(recorded.region_top, recorded.region_bottom) && !origin &&
           margin_mode == recorded.margin_mode &&
           margins == parameters(recorded.margin_left, recorded.margin_right);
  }
};

std::ostream& operator<<(std::ostream& os, const HeldModes& m) {
  return os << "insert " << m.insert << ", origin " << m.origin << ", margin mode " << m.margin_mode
            << ", region \"" << m.region << "\", margins \"" << m.margins << '"';
}

struct ModesCase {
  const char* name;
  std::uint8_t mode;
  bool margins;
  bool exact_size;
  bool background_erase;
  unsigned seed;
};

constexpr std::array<ModesCase, 5> kModesCases = {{
    {"colour", kModeColour, false, false, true, 11},
    {"colour_exact_size", kModeColour, false, true, true, 12},
    {"colour_margins", kModeColour, true, false, true, 13},
    {"mono_margins_exact_size", kModeMonochrome, true, true, true, 14},
    {"no_background_erase", kModeColour, false, true, false, 15},
}};

void PrintTo(const ModesCase& c, std::ostream* os) { *os << c.name; }

constexpr int kWalkFramesInInsertMode = 20;

class PresenterModesKept : public ::testing::TestWithParam<ModesCase> {};

// Rows of text with a box over them whose left edge is at `left`: walked sideways, its rows are
// shifted in insert mode.
Picture box_over_text(int left) {
  Picture p = blank_picture();
  for (int r = 0; r < terminal::kRows; ++r) {
    for (int col = 0; col < terminal::kColumns; ++col) {
      put(p, r, col, static_cast<std::uint16_t>(0x0700 | ('a' + (r * 7 + col) % 26)));
    }
  }
  for (int r = 6; r < 11; ++r) {
    for (int col = left; col < left + 12; ++col) {
      put(p, r, col, static_cast<std::uint16_t>(0x1F41 + col - left));
    }
  }
  return p;
}

constexpr int kDemoWalkStart = 250;
constexpr int kDemoLeg = 12;

// The demo's screen with its box `step` moves into a walk down, right and up.
Picture demo_walked(int step) {
  const int down = std::min(step, kDemoLeg);
  const int right = std::clamp(step - kDemoLeg, 0, kDemoLeg);
  const int up = std::max(step - 2 * kDemoLeg, 0);
  return demo::main_picture(5 + down - up, 20 + right, demo::kWelcome);
}

TEST_P(PresenterModesKept, EveryBatchLeavesTheModesThePresenterRecords) {
  const ModesCase& c = GetParam();
  TerminalFeatures features;
  features.left_right_margins = c.margins;
  features.column_editing = c.margins;
  features.background_erase = c.background_erase;
  PresentedTerminal terminal(features);
  if (c.exact_size) terminal.presenter().set_terminal_size(terminal::kRows, terminal::kColumns);
  ShiftScenes scenes(c.seed);
  HeldModes held;
  int frames_left_in_insert_mode = 0;
  int frames_left_with_a_region = 0;
  for (int frame = 0; frame < 400; ++frame) {
    scenes.change();
    // A stretch of the run walks a box right and back, between the scenes' random changes.
    constexpr int kWalkStart = 150;
    constexpr int kWalkSteps = 30;
    const int step = frame - kWalkStart;
    // Later the demo's box goes down, right and up over its pattern rows: moved up and down,
    // its rows are scrolled in a region kept set between batches.
    const int demo_step = frame - kDemoWalkStart;
    Picture picture = step >= 0 && step < 2 * kWalkSteps
                          ? box_over_text(20 + (step < kWalkSteps ? step : 2 * kWalkSteps - step))
                      : demo_step >= 0 && demo_step < 3 * kDemoLeg ? demo_walked(demo_step)
                                                                   : scenes.picture();
    picture.mode = c.mode;
    // Now and then the terminal is taken to show something unknown, as after a resume: the
    // modes are forgotten and put back by the repaint, wherever the frame before left them.
    if (frame % 97 == 96) {
      terminal.presenter().invalidate();
      ASSERT_EQ(terminal.presenter().modes(), PresenterModes{});
    }
    std::string trace;
    terminal.presenter().set_trace(&trace);
    held.follow(terminal.show(picture));
    terminal.presenter().set_trace(nullptr);
    ASSERT_TRUE(held.are(terminal.presenter().modes()))
        << "frame " << frame << ": the terminal holds " << held;
    ASSERT_EQ(terminal.differences(picture), "") << "frame " << frame << "\n" << trace;
    frames_left_in_insert_mode += held.insert ? 1 : 0;
    frames_left_with_a_region += held.region.empty() ? 0 : 1;
  }
  // The box walked sideways leaves batches in insert mode, kept for the next.
  EXPECT_GT(frames_left_in_insert_mode, kWalkFramesInInsertMode);
  // The demo's box moved up and down leaves the region round its rows set (with margins it
  // goes as a rectangle scrolled inside them, which takes them away again).
  if (!c.margins) {
    EXPECT_GT(frames_left_with_a_region, kDemoLeg);
  }
}

INSTANTIATE_TEST_SUITE_P(Setups, PresenterModesKept, ::testing::ValuesIn(kModesCases),
                         wendril::test::CaseName{});

// What a repaint (and the session's leave string, which sends the same) puts back covers every
// mode the presenter may leave set.
TEST(PresenterModesReset, PutsBackEveryModeABatchMayLeave) {
  HeldModes held;
  held.follow("\x1b[4h\x1b[?69h\x1b[3;9s\x1b[2;25r");
  held.follow(terminal::kPresenterModesReset);
  EXPECT_TRUE(held.are(PresenterModes{})) << held;
}

}  // namespace
}  // namespace wendril::test
