// The terminal's mouse reports, which say what changed, as the driver's, which say what is held:
// the buttons in the driver's order, held from report to report, and the wheel's steps.
#include <gtest/gtest.h>

#include <vector>

#include "terminal_mouse.h"

namespace wendril::pc::testing {
namespace {

using Kind = terminal::MouseReport::Kind;

struct Step {
  terminal::MouseReport report;
  MouseReport driver;
};

TEST(TerminalMouse, ReportsBecomeTheButtonsHeldAndTheWheel) {
  const std::vector<Step> steps = {
      {{Kind::kPress, 0, 3, 4}, {.buttons = 0x01, .row = 3, .column = 4}},
      {{Kind::kMotion, 0, 5, 6}, {.buttons = 0x01, .row = 5, .column = 6}},
      {{Kind::kPress, 2, 5, 6}, {.buttons = 0x03, .row = 5, .column = 6}},  // right
      {{Kind::kPress, 1, 5, 6}, {.buttons = 0x07, .row = 5, .column = 6}},  // middle
      {{Kind::kRelease, 0, 7, 8}, {.buttons = 0x06, .row = 7, .column = 8}},
      {{Kind::kWheelDown, 0, 7, 8}, {.buttons = 0x06, .row = 7, .column = 8, .wheel = 1}},
      {{Kind::kWheelUp, 0, 7, 9}, {.buttons = 0x06, .row = 7, .column = 9, .wheel = -1}},
      {{Kind::kRelease, 2, 7, 9}, {.buttons = 0x04, .row = 7, .column = 9}},
      {{Kind::kRelease, 1, 7, 9}, {.buttons = 0x00, .row = 7, .column = 9}},
      {{Kind::kMotion, 3, 0, 0}, {.buttons = 0x00, .row = 0, .column = 0}},
      {{Kind::kRelease, 0, 0, 0}, {.buttons = 0x00, .row = 0, .column = 0}},  // none was held
  };
  detail::TerminalMouse mouse;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(mouse.to_driver(steps[i].report), steps[i].driver) << "step " << i;
  }
}

}  // namespace
}  // namespace wendril::pc::testing
