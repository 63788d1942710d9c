/*
 * Turns what the pseudo-terminal child shows or how it ends into test assertions. The waits feed
 * the child's output to its screen and judge that screen through the demo model; a failure carries
 * the screen or the exit status with it.
 */
#include "e2e_support.h"

namespace wendril::test::e2e {

::testing::AssertionResult shows_main(PtyChild& child, const demo::View& view) {
  const auto shown = [&] { return demo::check_main(child.screen(), view).empty(); };
  // The picture may match in passing while output is still coming, so it is checked again once the
  // terminal is quiet.
  if (child.pump_until(shown, kPatience) && child.settle(kStepQuiet, kPatience) && shown()) {
    return ::testing::AssertionSuccess();
  }
  if (!child.running()) {
    return ::testing::AssertionFailure()
           << "the demo has " << child.wait_exit(kPatience).describe() << ", leaving:\n"
           << dump(child.screen());
  }
  return ::testing::AssertionFailure()
         << "wanted the box at (" << view.box_row << "," << view.box_column << ") under \""
         << view.status << "\":\n"
         << demo::check_main(child.screen(), view) << dump(child.screen());
}

bool shows_help(const VtermScreen& screen) {
  // Read from the file once, at the first call, since this runs over and over inside waits.
  static const std::string first_line = demo::help_first_line(demo::demo_folder() + "/wendril.hlp");
  return screen.row_text(0).substr(0, 3 + first_line.size()) == "   " + first_line &&
         !demo::find_box(screen);
}

::testing::AssertionResult ends_with_esc(PtyChild& child) {
  if (!child.write(demo::kKeyEsc)) return ::testing::AssertionFailure() << "Esc not taken";
  const ExitStatus status = child.wait_exit(kPatience);
  if (status.exited && status.code == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "after Esc the demo " << status.describe();
}

}  // namespace wendril::test::e2e
