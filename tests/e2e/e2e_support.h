// Steps of the end-to-end tests beyond those of any program in a pseudo-terminal (pty_steps.h):
// wait for the demo's main screen or its help page, end the demo.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "demo_screen.h"
#include "pty_child.h"
#include "pty_steps.h"

namespace wendril::test::e2e {

// Waits until the terminal shows the main screen `view`, and still shows it once the output has
// settled.
::testing::AssertionResult shows_main(PtyChild& child, const demo::View& view);

// Whether the help page shows: its first line at row 0 from column 3, and no box.
bool shows_help(const VtermScreen& screen);

// Presses Esc and waits for the demo to end with status 0.
::testing::AssertionResult ends_with_esc(PtyChild& child);

}  // namespace wendril::test::e2e
