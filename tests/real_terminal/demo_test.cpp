// The demo as a user runs it in a real emulator: the start picture cell by cell with the colours
// the emulator shows, the box moved with the cursor keys, the help page and back, the output
// switch, and the end on a key that closes the window.
#include "demo_screen.h"
#include "real_terminal.h"
#include "screen_dump.h"

namespace wendril::test::x11 {
namespace {

using terminal::ColourDepth;

struct DemoCase {
  const char* name;
  Emulator emulator;
  std::vector<std::string> env;
  ColourDepth depth;
};

class DemoInEmulator : public RealTerminalTest, public ::testing::WithParamInterface<DemoCase> {
 protected:
  std::unique_ptr<TerminalWindow> open_demo() {
    TerminalOptions options;
    options.program = demo::demo_program();
    options.cwd = demo::demo_folder();
    options.term = default_term(GetParam().emulator);
    options.env = GetParam().env;
    return open(GetParam().emulator, options);
  }

  ::testing::AssertionResult shows_main(TerminalWindow& window, const demo::View& view) {
    return shows(window, [&](const ScreenDump& dump) {
      return compare_dump(dump, demo::main_picture(view), GetParam().depth);
    });
  }
};

TEST_P(DemoInEmulator, StartsMovesShowsHelpAndEnds) {
  auto window = open_demo();
  demo::View view;
  ASSERT_TRUE(shows_main(*window, view)) << "the start picture";

  window->type({"Down", "Down", "Right", "Right", "Right", "Up"});
  view.box_row += 1;
  view.box_column += 3;
  ASSERT_TRUE(shows_main(*window, view)) << "after the moves";

  window->type({"F1"});
  const std::string first_line = demo::help_first_line(demo::demo_folder() + "/wendril.hlp");
  ASSERT_TRUE(shows(*window, [&](const ScreenDump& dump) {
    const std::string row = dump.row_text(0);
    return row.substr(0, 3 + first_line.size()) == "   " + first_line ? "" : "row 0: " + row;
  })) << "the help page";
  window->type({"space"});
  ASSERT_TRUE(shows_main(*window, view)) << "back from the help page";

  window->type({"F2"});
  view.status = std::string(demo::kBiosUpdating);
  ASSERT_TRUE(shows_main(*window, view)) << "the output switch";

  window->type({"Escape"});
  EXPECT_TRUE(closes(*window)) << "Esc ends the demo";
}

// The box walked into every edge, each picture read back from the emulator: the shifts the
// presenter sends (cells deleted and inserted, insert mode, and in xterm, which reports left and
// right margins, rectangles scrolled inside a region and margins kept set from move to move, and
// columns deleted inside a region round the box's rows) must show right in each.
TEST_P(DemoInEmulator, EveryPictureOfAWalkIsRight) {
  auto window = open_demo();
  demo::View view;
  ASSERT_TRUE(shows_main(*window, view)) << "the start picture";
  int step = 0;
  for (const demo::Leg& leg : demo::kEdgeWalk) {
    const std::string key(demo::key_name(leg.move));
    for (int i = 0; i < leg.times; ++i, ++step) {
      window->type({key});
      demo::apply(view, leg.move);
      ASSERT_TRUE(shows_main(*window, view)) << "after key " << step << " (" << key << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    RealTerminals, DemoInEmulator,
    ::testing::Values(DemoCase{"xterm", Emulator::kXterm, {}, ColourDepth::kPalette256},
                      DemoCase{"xterm_truecolour",
                               Emulator::kXterm,
                               {"COLORTERM=truecolor"},
                               ColourDepth::kTrueColour},
                      DemoCase{"urxvt", Emulator::kUrxvt, {}, ColourDepth::kPalette256}),
    [](const ::testing::TestParamInfo<DemoCase>& param) { return param.param.name; });

}  // namespace
}  // namespace wendril::test::x11
