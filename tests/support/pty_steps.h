// Steps of a test that runs a program in a pseudo-terminal read by libvterm: a row as the user sees
// it, the whole screen for a failure message, and a wait for what should show. Each wait ends as
// soon as what it waits for shows and still shows once the output has settled, and gives up after
// a deadline long enough for a sanitizer build on a busy machine.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "eventually.h"
#include "pty_child.h"
#include "vterm_screen.h"

namespace wendril::test {

// Output that has paused this long, with the program asleep and its input read, has settled.
inline constexpr std::chrono::milliseconds kStepQuiet{30};

// Row `r` as the terminal shows it (UTF-8), without the blanks at its end.
inline std::string shown_row(const VtermScreen& screen, int r) {
  std::string text = screen.row_text(r);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

inline std::string dump(const VtermScreen& screen) {
  std::string text;
  for (int r = 0; r < screen.rows(); ++r) text += "|" + screen.row_text(r) + "|\n";
  return text;
}

// Waits until `shown` holds for the terminal's screen, and still holds once the output has
// settled; the failure names `what` and shows the screen.
inline ::testing::AssertionResult shows(PtyChild& child,
                                        const std::function<bool(const VtermScreen&)>& shown,
                                        std::string_view what) {
  const auto check = [&] { return shown(child.screen()); };
  if (child.pump_until(check, kPatience) && child.settle(kStepQuiet, kPatience) && check()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "wanted " << what << ":\n" << dump(child.screen());
}

// Waits until row `r` starts with `text`.
inline ::testing::AssertionResult shows_row(PtyChild& child, int r, std::string_view text) {
  return shows(
      child, [&](const VtermScreen& s) { return shown_row(s, r).starts_with(text); },
      "row " + std::to_string(r) + " starting \"" + std::string(text) + "\"");
}

// Types `keys`; fails when the program does not take them.
inline ::testing::AssertionResult type(PtyChild& child, std::string_view keys) {
  if (child.write(keys, true, kPatience)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the program took no input";
}

// How often `part` occurs in `text`.
inline int occurrences(std::string_view text, std::string_view part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

}  // namespace wendril::test
