// Steps of the end-to-end tests: wait for a picture, type a key, end the demo. Each wait ends as
// soon as what it waits for shows, and gives up after a deadline long enough for a sanitizer
// build on a busy machine.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "demo_screen.h"
#include "pty_child.h"

namespace wendril::test::e2e {

inline constexpr std::chrono::milliseconds kPatience{10000};
// Output that has paused this long, with the demo asleep and its input read, has settled.
inline constexpr std::chrono::milliseconds kQuiet{30};

// The screen's rows, for failure messages.
std::string dump(const VtermScreen& screen);

// Waits until the terminal shows the main screen `view`, and still shows it once the output has
// settled.
::testing::AssertionResult shows_main(PtyChild& child, const demo::View& view);

// Types `keys`; fails when the demo does not take them.
::testing::AssertionResult type(PtyChild& child, std::string_view keys);

// Whether the help page shows: its first line at row 0 from column 3, and no box.
bool shows_help(const VtermScreen& screen);

// Presses Esc and waits for the demo to end with status 0.
::testing::AssertionResult ends_with_esc(PtyChild& child);

}  // namespace wendril::test::e2e
