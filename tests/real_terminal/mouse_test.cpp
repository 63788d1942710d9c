// The mouse in real emulators: wendril-menu in xterm and urxvt, clicked with xdotool as a user
// clicks, chooses the item clicked; a click closes the pop-up; a click on Quit ends it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "real_terminal.h"

namespace wendril::test::x11 {
namespace {

constexpr int kMenuTop = 7;       // the screen row of the first item
constexpr int kClickColumn = 36;  // inside every item's row
constexpr int kBorder = 2;        // both emulators' internal border, in pixels

class MouseInEmulator : public RealTerminalTest, public ::testing::WithParamInterface<Emulator> {
 protected:
  // Clicks the left button on the middle of a text cell of the window at the display's corner,
  // whose cells are its size less the border, shared out.
  void click(int row, int column) {
    const std::string geometry = display_->xdotool(
        {"search", "--onlyvisible", "--class", GetParam() == Emulator::kXterm ? "XTerm" : "URxvt",
         "getwindowgeometry", "--shell"});
    int width = 0;
    int height = 0;
    std::istringstream lines(geometry);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("WIDTH=")) width = std::stoi(line.substr(6));
      if (line.starts_with("HEIGHT=")) height = std::stoi(line.substr(7));
    }
    ASSERT_GT(width, 0) << geometry;
    const int cell_width = (width - 2 * kBorder) / 80;
    const int cell_height = (height - 2 * kBorder) / 25;
    display_->xdotool({"mousemove", std::to_string(kBorder + column * cell_width + cell_width / 2),
                       std::to_string(kBorder + row * cell_height + cell_height / 2), "click",
                       "1"});
  }
};

TEST_P(MouseInEmulator, AClickChoosesTheItemClicked) {
  TerminalOptions options;
  options.program = WENDRIL_MENU_PATH;
  options.term = default_term(GetParam());
  std::unique_ptr<TerminalWindow> window = open(GetParam(), options);
  const auto row_has = [](int row, const std::string& text) {
    return [=](const ScreenDump& dump) {
      return dump.row_text(row).find(text) != std::string::npos ? std::string()
                                                                : "row " + dump.row_text(row);
    };
  };
  ASSERT_TRUE(shows(*window, row_has(kMenuTop + 2, "Print"))) << "the menu";
  click(kMenuTop + 2, kClickColumn);
  ASSERT_TRUE(shows(*window, row_has(12, "You chose: Print"))) << "the pop-up";
  click(12, 40);
  ASSERT_TRUE(shows(*window, [](const ScreenDump& dump) {
    return dump.row_text(12).find("You chose") == std::string::npos ? std::string()
                                                                    : "row 12: the pop-up";
  })) << "the pop-up closed by a click";
  click(kMenuTop + 4, kClickColumn);  // Quit
  EXPECT_TRUE(closes(*window));
}

INSTANTIATE_TEST_SUITE_P(Emulators, MouseInEmulator,
                         ::testing::Values(Emulator::kXterm, Emulator::kUrxvt),
                         [](const ::testing::TestParamInfo<Emulator>& param) {
                           return emulator_name(param.param);
                         });

}  // namespace
}  // namespace wendril::test::x11
