// The queries the session sends at open, and the wait for their answers. Internal to the session.
#pragma once

#include <chrono>
#include <string>

#include "wendril/terminal/replies.h"

namespace wendril::terminal {

// The queries, in one write: `utf8` adds the test of REP (its bytes would be C1 controls
// elsewhere), `cursor_shape` the question of the cursor's style.
[[nodiscard]] std::string query_string(bool utf8, bool cursor_shape);

// Reads the answers to the queries until the DA1 reply or `timeout`. Other bytes stay in
// `bytes`: keys the user typed while the program started.
void read_replies(std::chrono::milliseconds timeout, std::string& bytes, TerminalReplies& replies);

}  // namespace wendril::terminal
