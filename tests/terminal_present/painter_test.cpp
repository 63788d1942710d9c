// The painter takes again the approaches logged for a frame of the same shape, but only where
// they still fit: an approach that would write through cells its pens do not draw, or reach
// outside the row, is worked out afresh, so a stale log can cost bytes but never the picture.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"
#include "painter.h"

namespace wendril::terminal::drawing {
namespace {

constexpr int kRow = 5;

// Row 5 holds a run of text in one colour (columns 2-9, unchanged) and, just right of it, the
// cells to draw in another (columns 10-19, pending).
class PainterLog : public ::testing::Test {
 protected:
  PainterLog() {
    const AttributeLooks& looks = attribute_looks(kModeColour);
    target_.fill(look_from(looks, 0x0720));
    std::vector<int> pending;
    for (int c = 2; c < 10; ++c) target_[slot(kRow * kColumns + c)] = look_from(looks, 0x1E41);
    for (int c = 10; c < 20; ++c) {
      const int cell = kRow * kColumns + c;
      target_[slot(cell)] = look_from(looks, static_cast<std::uint16_t>(0x7030 + c));
      frame_.pending.add(cell);
      pending.push_back(cell);
    }
    find_work(target_, glyphs(), pending, frame_.pending, work_);
  }

  // What painting the one segment writes, from the start of the row in the plain pen.
  std::string paint(const ApproachLog* replay, ApproachLog* record = nullptr) {
    std::string out;
    Painter painter(frame_, work_, Style{}, CursorPlace{kRow, 0}, out, replay, record);
    painter.draw_segment(work_.segments[0], nullptr);
    return out;
  }

  TerminalFeatures features_;
  std::array<Look, kCells> target_{};
  PenChoices pen_choices_;
  Approaches approaches_;
  LeastChanges least_changes_;
  Frame frame_{&target_, &glyphs(), &features_, {}, &pen_choices_, &approaches_, &least_changes_};
  Work work_;
};

TEST_F(PainterLog, ATakenApproachIsLoggedAndTakenAgain) {
  ApproachLog log;
  const std::string fresh = paint(nullptr, &log);
  ASSERT_EQ(log.count, 1U);
  EXPECT_EQ(paint(&log), fresh);
}

TEST_F(PainterLog, AnApproachThatDoesNotFitIsWorkedOutAfresh) {
  const std::string fresh = paint(nullptr);
  struct Case {
    const char* name;
    std::uint8_t lead;   // how far left of the cell the cursor would move
    std::uint8_t split;  // where the pen would change, as far left of the cell
  };
  const std::array<Case, 4> kCases = {{
      {"through cells that neither pen draws", 4, 0},
      {"the pen changing before the cells it draws", 4, 4},
      {"left of the row", 12, 0},
      {"a change of pen outside the cells written through", 2, 3},
  }};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ApproachLog log;
    log.count = 1;
    log.lead[0] = c.lead;
    log.split[0] = c.split;
    EXPECT_EQ(paint(&log), fresh);
  }
}

}  // namespace
}  // namespace wendril::terminal::drawing
