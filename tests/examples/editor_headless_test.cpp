// wendril-edit's editor run in-process on the headless PC: at every wait for a key the display is
// read (the file's rows, the status line, the cursor) and the next keys typed; the file is read
// back at the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor.h"
#include "support/library_reset.h"
#include "support/temp_dir.h"
#include "wendril/headless_host.h"

namespace wendril::test {
namespace {

namespace keys = pc::keys;

constexpr std::uint16_t kCtrlY = keys::ctrl('y');

struct Screen {
  std::vector<std::string> rows;  // from row 0, as display_row gives them
  std::string status;             // found in row 24
  int cursor_row, cursor_column;
};

// One wait for a key: what the display must show, then what the user types.
struct Step {
  Screen shown;
  std::function<void(pc::HeadlessHost&)> type;
};

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::reset_library();
    host_ = &pc::install_headless();
  }

  // Runs the editor on `path` through the steps; every step must be reached and no more waits
  // come. Returns the editor's exit status.
  int edit(const std::string& path, const std::vector<Step>& steps) {
    host_->on_wait([&](pc::HeadlessHost& host) {
      const std::size_t at = host.waits() - 1;
      if (at >= steps.size()) {
        ADD_FAILURE() << "a wait for a key after the last step";
        throw pc::ScriptExhausted();
      }
      const Screen& want = steps[at].shown;
      SCOPED_TRACE("step " + std::to_string(at + 1));
      for (std::size_t r = 0; r < want.rows.size(); ++r) {
        EXPECT_EQ(pc::display_row(static_cast<int>(r)), want.rows[r]) << "row " << r;
      }
      EXPECT_NE(pc::display_row(24).find(want.status), std::string::npos)
          << "status line: " << pc::display_row(24) << "\nwanted in it: " << want.status;
      EXPECT_EQ(pc::snapshot().cursor_row, want.cursor_row);
      EXPECT_EQ(pc::snapshot().cursor_column, want.cursor_column);
      steps[at].type(host);
    });
    const int status = examples::run_editor(path);
    EXPECT_EQ(host_->waits(), steps.size());
    return status;
  }

  pc::HeadlessHost& host() { return *host_; }
  TempDir dir_{"wendril-edit"};

 private:
  pc::HeadlessHost* host_ = nullptr;
};

TEST_F(EditorTest, InsertsAndDeletesCharactersAndLinesAndSaves) {
  const std::string path = dir_.write("text", "alpha\nbeta\ngamma\n").string();
  const std::vector<Step> steps = {
      {{{"alpha", "beta", "gamma", ""}, "line 1/3 col 1", 0, 0},
       [](pc::HeadlessHost& h) {
         h.type({keys::kEnd});
         h.type_text("!");
         h.type({keys::kDown, keys::kEnter});  // beta's column 5 is held to its end, 4
         h.type_text("new");
         h.type({keys::kUp, keys::kHome, keys::kDelete, keys::f(2)});
       }},
      {{{"alpha!", "eta", "new", "gamma", ""}, "saved, 4 lines", 1, 0},
       [](pc::HeadlessHost& h) {
         h.type({kCtrlY, keys::kBackspace});
       }},
      // Ctrl-Y took "eta"; Backspace at the start of "new" joined it to the line above.
      {{{"alpha!new", "gamma", ""}, "line 1/2 col 7 modified", 0, 6},
       [](pc::HeadlessHost& h) { h.type(keys::kEsc); }},
      {{{"alpha!new"}, "Drop the changes? y/n", 0, 6},
       [](pc::HeadlessHost& h) { h.type_text("n"); }},
      {{{"alpha!new"}, "kept", 0, 6},
       [](pc::HeadlessHost& h) {
         h.type({keys::f(2), keys::kEsc});
       }},
  };
  EXPECT_EQ(edit(path, steps), 0);
  EXPECT_EQ(read_file(path), "alpha!new\ngamma\n");
}

TEST_F(EditorTest, EscWithChangesDropsThemOnlyWithY) {
  const std::string path = dir_.write("text", "one\n").string();
  const std::vector<Step> steps = {
      {{{"one"}, "line 1/1", 0, 0},
       [](pc::HeadlessHost& h) {
         h.type_text("x");
         h.type(keys::kEsc);
       }},
      {{{"xone"}, "Drop the changes? y/n", 0, 1}, [](pc::HeadlessHost& h) { h.type_text("y"); }},
  };
  EXPECT_EQ(edit(path, steps), 0);
  EXPECT_EQ(read_file(path), "one\n");
}

TEST_F(EditorTest, ANewFileIsMadeAtTheFirstSave) {
  // A name with a character code page 437 has not; the path is longer than the room, so the
  // status line keeps its end.
  const std::string path = (dir_.path() / "n\xE2\x82\xACw.txt").string();
  const std::vector<Step> steps = {
      {{{""}, "new file", 0, 0},
       [](pc::HeadlessHost& h) {
         const std::string status = pc::display_row(24);
         EXPECT_NE(status.find("<"), std::string::npos) << status;
         EXPECT_NE(status.find("/n?w.txt new file"), std::string::npos) << status;
         h.type_text("hello\nworld");
         h.type({keys::alt('x'), keys::f(2)});  // Alt-x has no key code: it types nothing
       }},
      {{{"hello", "world"}, "saved, 2 lines", 1, 5},
       [](pc::HeadlessHost& h) { h.type(keys::kEsc); }},
  };
  EXPECT_EQ(edit(path, steps), 0);
  EXPECT_EQ(read_file(path), "hello\nworld\n");
}

// "line 01" ... "line 60".
std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += "line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\n";
  }
  return text;
}

TEST_F(EditorTest, TheViewMovesALineAtATimeWithTheDisplaysRows) {
  const std::string path = dir_.write("text", numbered_lines(60)).string();
  const std::vector<Step> steps = {
      {{{"line 01"}, "line 1/60", 0, 0},
       [&](pc::HeadlessHost& h) {
         for (int i = 0; i < 30; ++i) h.type(keys::kDown);
         pc::reset_counters();
       }},
      // Line 31 on the bottom row: the view moved down seven times, each a scroll of the display.
      {{{"line 08"}, "line 31/60", 23, 0},
       [&](pc::HeadlessHost& h) {
         EXPECT_EQ(pc::counters().scrolls, 7U);
         EXPECT_EQ(pc::display_row(23), "line 31");
         for (int i = 0; i < 24; ++i) h.type(keys::kUp);
       }},
      {{{"line 07", "line 08"}, "line 7/60", 0, 0},
       [&](pc::HeadlessHost& h) {
         EXPECT_EQ(pc::display_row(23), "line 30");
         h.type({keys::kPageDown, keys::kPageDown, keys::kEnd});
       }},
      {{{"line 30"}, "line 53/60", 23, 7},
       [&](pc::HeadlessHost& h) {
         h.type(keys::kEnter);  // on the bottom row: the view moves on to the new line
         h.type_text("+");
       }},
      {{{"line 31"}, "line 54/61", 23, 1},
       [&](pc::HeadlessHost& h) {
         EXPECT_EQ(pc::display_row(22), "line 53");
         EXPECT_EQ(pc::display_row(23), "+");
         h.type({keys::kCtrlPageDown});  // no such key here: nothing moves
         h.type({keys::kEsc});
       }},
      {{{"line 31"}, "Drop the changes? y/n", 23, 1},
       [](pc::HeadlessHost& h) { h.type_text("y"); }},
  };
  EXPECT_EQ(edit(path, steps), 0);
  EXPECT_EQ(read_file(path), numbered_lines(60));
}

// Bytes that waddch acts on are shown as their glyphs and kept; a line longer than the screen
// keeps its bytes, shows its first 80, and takes no more typing.
TEST_F(EditorTest, EveryByteIsKeptAndLongLinesAreNotCut) {
  const std::string long_line = std::string(70, '-') + "0123456789abcdefghij";  // 90 bytes
  const std::string path = dir_.write("text", "a\tb\r\n" + long_line).string();
  const std::vector<Step> steps = {
      {{{"a\tb\r", long_line.substr(0, 80)}, "line 1/2", 0, 0},
       [](pc::HeadlessHost& h) {
         h.type({keys::kDown});
         h.type_text("x");  // refused with a beep: the line is longer than typing may make one
         h.type({keys::kDelete});
       }},
      {{{"a\tb\r", long_line.substr(1, 80)}, "line 2/2 col 1 modified", 1, 0},
       [](pc::HeadlessHost& h) {
         EXPECT_EQ(pc::counters().bells, 1U);
         h.type({keys::f(2), keys::kEsc});
       }},
  };
  EXPECT_EQ(edit(path, steps), 0);
  // No line end after the last line, as the file had none.
  EXPECT_EQ(read_file(path), "a\tb\r\n" + long_line.substr(1));
}

TEST_F(EditorTest, WhatIsNoRegularFileIsRefusedBeforeTheScreenIsTaken) {
  EXPECT_EQ(examples::run_editor(dir_.path().string()), 1);
  EXPECT_EQ(host().waits(), 0U);
}

}  // namespace
}  // namespace wendril::test
