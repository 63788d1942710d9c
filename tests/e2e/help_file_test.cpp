// The help page from files that are not what the demo ships: F1 must show what can be shown, or
// say on the status line that it cannot, and the demo goes on either way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "demo_screen.h"
#include "e2e_support.h"
#include "pty_child.h"
#include "temp_dir.h"

namespace wendril::test::e2e {
namespace {

namespace fs = std::filesystem;
using demo::Move;
using demo::View;

constexpr std::string_view kHelpFile = "wendril.hlp";
// Who the demo runs as where a file must be unreadable and the tests run as root, whom no
// permission bit stops.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// A folder of its own for one run, holding the help file under test; removed at the end.
class HelpFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Another user must be able to come in and run the demo here.
    fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
  }

  fs::path help_path() const { return folder_.path() / kHelpFile; }

  void write_help(const std::string& bytes) {
    std::ofstream(help_path(), std::ios::binary) << bytes;
  }

  PtyOptions options() const {
    PtyOptions o = demo::demo_options();
    o.cwd = folder_.path().string();
    return o;
  }

  // Starts the demo, presses F1 and waits until `shown` holds.
  ::testing::AssertionResult press_f1(PtyChild& child, const std::function<bool()>& shown) {
    if (auto started = shows_main(child, View{}); !started) return started;
    if (auto typed = type(child, demo::kKeyF1); !typed) return typed;
    return shows(
        child, [&](const VtermScreen&) { return shown(); }, "the screen after F1");
  }

  TempDir folder_{"wendril-help"};
};

// Whether the screen shows a help page whose rows read `rows` from column 3 on, and blanks
// everywhere else.
bool shows_page(const VtermScreen& screen, const std::vector<std::string>& rows) {
  for (int row = 0; row < screen.rows(); ++row) {
    std::string want = std::string(3, ' ');
    if (static_cast<std::size_t>(row) < rows.size()) want += rows[static_cast<std::size_t>(row)];
    want.resize(static_cast<std::size_t>(screen.columns()), ' ');
    if (screen.row_text(row) != want) return false;
  }
  return true;
}

// A page that cannot be set up is said so on the status line, with the box still where it was.
void expect_error_then_blank_page(PtyChild& child) {
  View view;
  view.status = demo::kHelpError;
  EXPECT_TRUE(shows_main(child, view));
  // Both help windows were made before the file failed: F1 now shows the blank page.
  ASSERT_TRUE(type(child, demo::kKeyF1));
  EXPECT_TRUE(child.pump_until([&] { return shows_page(child.screen(), {}); }, kPatience))
      << dump(child.screen());
  ASSERT_TRUE(type(child, demo::kKeyDown));
  EXPECT_TRUE(shows_main(child, view)) << "the key that left the page did not move the box";
  EXPECT_TRUE(ends_with_esc(child));
}

TEST_F(HelpFile, ThatIsADirectory) {
  fs::create_directory(help_path());
  PtyChild child(options());
  ASSERT_TRUE(
      press_f1(child, [&] { return demo::status_text(child.screen()) == demo::kHelpError; }));
  expect_error_then_blank_page(child);
}

TEST_F(HelpFile, ThatCannotBeRead) {
  write_help("Hello\n");
  fs::permissions(help_path(), fs::perms::none);
  PtyOptions o = options();
  if (::geteuid() == 0) {
    o.uid = kNobody;
    o.gid = kNogroup;
  }
  PtyChild child(o);
  ASSERT_TRUE(
      press_f1(child, [&] { return demo::status_text(child.screen()) == demo::kHelpError; }));
  expect_error_then_blank_page(child);
}

// Text files the page shows as far as it can: one without a final new line, and one of several
// megabytes, of which the page takes the first rows and reads no further.
TEST_F(HelpFile, WithoutAFinalNewLine) {
  write_help("Hello");
  PtyChild child(options());
  ASSERT_TRUE(press_f1(child, [&] { return shows_page(child.screen(), {"Hello"}); }));
  ASSERT_TRUE(type(child, "x"));
  EXPECT_TRUE(shows_main(child, View{}));
  EXPECT_TRUE(ends_with_esc(child));
}

TEST_F(HelpFile, OfSeveralMegabytes) {
  std::string text;
  std::vector<std::string> rows;
  for (int line = 0; text.size() < 5'000'000; ++line) {
    const std::string row = "line " + std::to_string(line) + " of a help file that goes on and on";
    if (rows.size() < 25) rows.push_back(row);
    text += row + "\n";
  }
  write_help(text);
  PtyChild child(options());
  ASSERT_TRUE(press_f1(child, [&] { return shows_page(child.screen(), rows); }));
  ASSERT_TRUE(type(child, demo::kKeyF1));
  EXPECT_TRUE(shows_main(child, View{})) << "F1 on the help page only leaves it";
  EXPECT_TRUE(ends_with_esc(child));
}

// Random bytes: whatever they make of the page, leaving it gives the main screen back whole.
TEST_F(HelpFile, OfRandomBytes) {
  std::mt19937 random(7);
  std::string bytes(64 * 1024, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  write_help(bytes);
  PtyChild child(options());
  ASSERT_TRUE(press_f1(child, [&] { return !demo::check_main(child.screen(), View{}).empty(); }));
  ASSERT_TRUE(type(child, demo::kKeyUp));
  EXPECT_TRUE(shows_main(child, View{}));
  EXPECT_TRUE(ends_with_esc(child));
}

// A FIFO as the help file, with no writer: opened and waited on, it would hang the demo. F1 says
// at once that the page cannot be set up, the keys go on working, and Ctrl-C ends the demo.
TEST_F(HelpFile, ThatIsAFifo) {
  ASSERT_EQ(::mkfifo(help_path().c_str(), 0644), 0);
  PtyChild child(options());
  ASSERT_TRUE(
      press_f1(child, [&] { return demo::status_text(child.screen()) == demo::kHelpError; }));
  View view;
  view.status = demo::kHelpError;
  ASSERT_TRUE(type(child, demo::kKeyRight));
  demo::apply(view, Move::kRight);
  EXPECT_TRUE(shows_main(child, view));
  ASSERT_TRUE(child.write("\x03"));
  EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(130));
}

// The help file is swapped for a FIFO and back as fast as the machine can while the demo opens
// it: whichever it finds, F1 shows the page or the error at once, never waits on the FIFO.
TEST_F(HelpFile, SwappedForAFifoWhileItIsOpened) {
  write_help("Hello\n");
  const fs::path other = folder_.path() / "other";
  ASSERT_EQ(::mkfifo(other.c_str(), 0644), 0);
  std::atomic<bool> stop{false};
  // One system call a swap: the two names trade places.
  std::thread swapper([&] {
    while (!stop)
      ::renameat2(AT_FDCWD, other.c_str(), AT_FDCWD, help_path().c_str(), RENAME_EXCHANGE);
  });
  constexpr int kRuns = 12;
  int errors = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    PtyChild child(options());
    ASSERT_TRUE(shows_main(child, View{}));
    ASSERT_TRUE(type(child, demo::kKeyF1));
    bool error = false;
    const bool answered = child.pump_until(
        [&] {
          error = demo::status_text(child.screen()) == demo::kHelpError;
          return error || shows_page(child.screen(), {"Hello"});
        },
        kPatience);
    ASSERT_TRUE(answered) << "F1 is still waiting:\n" << dump(child.screen());
    errors += error ? 1 : 0;
    if (!error) {
      ASSERT_TRUE(type(child, "x"));
    }
    EXPECT_TRUE(ends_with_esc(child));
  }
  stop = true;
  swapper.join();
  RecordProperty("runs_that_found_the_fifo", errors);
}

}  // namespace
}  // namespace wendril::test::e2e
