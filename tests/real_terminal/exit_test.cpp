// What a real emulator shows and does once the demo has ended: the user's screen as it was, the
// cursor after it, nothing of the demo's picture left.
#include <string>

#include "demo_screen.h"
#include "real_terminal.h"
#include "screen_dump.h"

namespace wendril::test::x11 {
namespace {

class AfterTheDemo : public RealTerminalTest, public ::testing::WithParamInterface<Emulator> {
 protected:
  // The demo started from a shell that writes a line before and after it, then waits.
  std::unique_ptr<TerminalWindow> open_demo_in_shell(std::vector<std::string> resources = {}) {
    TerminalOptions options;
    options.program = "/bin/sh";
    options.args = {"-c",
                    "printf 'before the demo\\n'; \"$0\"; printf 'after the demo\\n'; sleep 60",
                    demo::demo_program()};
    options.cwd = demo::demo_folder();
    options.term = default_term(GetParam());
    options.resources = std::move(resources);
    return open(GetParam(), options);
  }
};

TEST_P(AfterTheDemo, TheScreenIsAsItWasWithTheCursorAfterIt) {
  auto window = open_demo_in_shell();
  ASSERT_TRUE(shows(*window, [](const ScreenDump& dump) {
    return dump.row_text(0).starts_with("  <Enter>") ? "" : "row 0: " + dump.row_text(0);
  })) << "the demo";
  window->type({"Escape"});
  EXPECT_TRUE(shows(*window, [](const ScreenDump& dump) {
    std::string rows;
    for (int row = 0; row < 25; ++row) rows += dump.row_text(row) + "\n";
    const bool as_before = dump.row_text(0).starts_with("before the demo") &&
                           dump.row_text(1).starts_with("after the demo") &&
                           rows.find("Quillmoor") == std::string::npos;
    return as_before ? "" : "the screen:\n" + rows;
  }));
}

INSTANTIATE_TEST_SUITE_P(RealTerminals, AfterTheDemo,
                         ::testing::Values(Emulator::kXterm, Emulator::kUrxvt),
                         [](const ::testing::TestParamInfo<Emulator>& param) {
                           return emulator_name(param.param);
                         });

}  // namespace
}  // namespace wendril::test::x11
