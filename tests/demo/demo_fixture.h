// Runs the whole demo in-process on the headless PC and records what the user would have seen.
//
// Every key is typed a little after the previous one (press), so that the demo is always found
// waiting for it: each wait is one frame, the picture that the display showed while the demo waited
// for a key. The bounce is started with bounce_for, which lets the stopping key arrive after
// exactly the given number of steps.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "demo.h"
#include "support/case_name.h"
#include "support/demo_picture.h"
#include "support/screen_fixture.h"
#include "support/temp_dir.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"
#include "wendril/terminal/picture.h"

namespace wendril::test {

// BIOS keyboard words: scan code high, character low.
inline constexpr std::uint16_t kUp = 0x4800;
inline constexpr std::uint16_t kDown = 0x5000;
inline constexpr std::uint16_t kLeft = 0x4B00;
inline constexpr std::uint16_t kRight = 0x4D00;
inline constexpr std::uint16_t kEnter = 0x1C0D;
inline constexpr std::uint16_t kEsc = 0x011B;
inline constexpr std::uint16_t kF1 = 0x3B00;
inline constexpr std::uint16_t kF2 = 0x3C00;
inline constexpr std::uint16_t kAltX = 0x2D00;
inline constexpr std::uint16_t kLetterQ = 0x1071;
inline constexpr std::uint16_t kLetterX = 0x2D78;

using demo::box_cell;
using demo::kBouncing;
using demo::kBoxColumns;
using demo::kBoxRows;
using demo::kHelpError;
using demo::kWelcome;
inline constexpr std::string_view kBiosMessage = demo::kBiosUpdating;
inline constexpr std::string_view kDirectMessage = demo::kDirectUpdating;

using terminal::Picture;

struct Place {
  int row;
  int column;
  friend bool operator==(const Place&, const Place&) = default;
};
inline std::ostream& operator<<(std::ostream& out, const Place& p) {
  return out << "(" << p.row << ", " << p.column << ")";
}

inline void put(Picture& p, int row, int column, std::uint16_t cell) {
  p.cells[static_cast<std::size_t>(row * terminal::kColumns + column)] = cell;
}

// Text in one attribute from (row, column) on.
inline void put_text(Picture& p, int row, int column, std::string_view text, std::uint8_t attr) {
  for (char ch : text) {
    put(p, row, column++, static_cast<std::uint16_t>(attr << 8 | static_cast<std::uint8_t>(ch)));
  }
}

// A screen of blanks in normal video.
inline Picture blank_screen() {
  Picture p;
  p.cells.fill(0x0720);
  return p;
}

// The demo's main screen: the status line with `message`, the pattern and the box at `box`.
inline Picture main_screen(Place box, std::string_view message) {
  return demo::main_picture(box.row, box.column, message);
}

// Where a whole box stands on the screen (its top-left corner), if one does.
inline std::optional<Place> find_box(const Picture& p) {
  for (int row = 0; row + kBoxRows <= terminal::kRows; ++row) {
    for (int column = 0; column + kBoxColumns <= terminal::kColumns; ++column) {
      if (p.at(row, column) != box_cell(0, 0)) continue;
      bool whole = true;
      for (int r = 0; r < kBoxRows && whole; ++r) {
        for (int c = 0; c < kBoxColumns && whole; ++c) {
          whole = p.at(row + r, column + c) == box_cell(r, c);
        }
      }
      if (whole) return Place{row, column};
    }
  }
  return std::nullopt;
}

// The characters of `length` cells from (row, column).
inline std::string text_at(const Picture& p, int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length; ++c) text += static_cast<char>(p.at(row, c) & 0xFF);
  return text;
}

// Up to ten cells where the pictures differ, described; empty when their cells are equal.
inline std::string cell_differences(const Picture& actual, const Picture& expected) {
  std::string out;
  int count = 0;
  for (int r = 0; r < terminal::kRows; ++r) {
    for (int c = 0; c < terminal::kColumns; ++c) {
      if (actual.at(r, c) == expected.at(r, c)) continue;
      if (++count > 10) return out + " ...";
      char line[64];
      std::snprintf(line, sizeof line, " (%d,%d): %04X, expected %04X;", r, c, actual.at(r, c),
                    expected.at(r, c));
      out += line;
    }
  }
  return out;
}

// What the display showed while the demo waited for a key.
struct Frame {
  Picture picture;
  std::size_t stores = 0;  // entries of the store log before this wait
  std::size_t looks = 0;   // looks recorded before this wait
  pc::Counters counters;
};

// What the display showed at a keyboard call that did not wait (the bounce's key tests).
struct Look {
  std::optional<Place> box;  // where a whole box stood
  std::string status;        // the characters of row 0
};

// A headless host that records a frame whenever the program waits for a key and, when asked, a
// look at every keyboard call that did not wait.
class RecordingHost final : public pc::Host {
 public:
  void service_keyboard(pc::KeyBuffer& buffer, bool block) override {
    if (block) {
      if (before_wait) before_wait(waits.size());
      waits.push_back(
          {pc::snapshot(), log != nullptr ? log->size() : 0, looks.size(), pc::counters()});
    } else if (record_looks) {
      const Picture now = pc::snapshot();
      looks.push_back({find_box(now), text_at(now, 0, 0, terminal::kColumns)});
    }
    script.service_keyboard(buffer, block);
  }
  void discard_typeahead() override { script.discard_typeahead(); }
  void break_program() override { script.break_program(); }

  pc::HeadlessHost script;
  std::vector<Frame> waits;
  std::vector<Look> looks;
  bool record_looks = false;
  const std::vector<pc::StoreEvent>* log = nullptr;
  // Called with the index of a wait before its frame is taken: the moment to change the world
  // while the demo waits (rewrite a file, read a counter).
  std::function<void(std::size_t)> before_wait;
};

class DemoTest : public ::testing::Test {
 protected:
  // Keys typed this many keyboard calls apart always find the demo waiting for them: between two
  // reads the demo makes at most two more calls (the scan code of an extended key; after a bounce,
  // the flush, which would throw away a key that came with it).
  static constexpr std::uint64_t kKeyApart = 4;

  void SetUp() override { power_on(3); }
  void TearDown() override { pc::set_store_log(nullptr); }

  // A fresh library on a freshly powered-on PC with an empty script: a new run of the program.
  void power_on(std::uint8_t mode) {
    pc::set_store_log(nullptr);
    reset_library();
    auto host = std::make_unique<RecordingHost>();
    host_ = host.get();
    pc::install_host(std::move(host));
    pc::power_on(mode);
    presses_ = 0;
  }

  RecordingHost& host() { return *host_; }
  pc::HeadlessHost& script() { return host_->script; }
  const std::vector<Frame>& waits() const { return host_->waits; }

  // Logs every cell output from now on.
  void log_stores() {
    log_.clear();
    pc::set_store_log(&log_);
    host_->log = &log_;
  }
  const std::vector<pc::StoreEvent>& stores() const { return log_; }

  // Types `word` `times` times, each after the demo has started waiting for it. Returns the index
  // of the wait that takes the first of them.
  std::size_t press(std::uint16_t word, int times = 1) {
    const std::size_t first = presses_;
    for (int i = 0; i < times; ++i) {
      script().pause(kKeyApart);
      script().type(word);
      ++presses_;
    }
    return first;
  }

  // Enter, then `stop` once the box has made `steps` steps. Returns the index of the wait that
  // takes the Enter.
  std::size_t bounce_for(int steps, std::uint16_t stop = kLetterQ) {
    const std::size_t enter = press(kEnter);
    // The Enter is read at its own time; the key test after step n comes n + 1 calls later.
    script().pause(static_cast<std::uint64_t>(steps) + 1);
    script().type(stop);
    return enter;
  }

  // The looks of the bounce started at wait `enter`: its key tests and, last, its flush.
  std::vector<Look> bounce_looks(std::size_t enter) const {
    const auto& looks = host_->looks;
    const std::size_t end = enter + 1 < waits().size() ? waits()[enter + 1].looks : looks.size();
    return {looks.begin() + static_cast<std::ptrdiff_t>(waits()[enter].looks),
            looks.begin() + static_cast<std::ptrdiff_t>(end)};
  }

  // Where the box stood after each step of the bounce started at wait `enter`. The first key test
  // comes after the bounce's status line, whose update has erased the box; the last call is the
  // flush, after the last step.
  std::vector<std::optional<Place>> bounce_path(std::size_t enter) const {
    const std::vector<Look> looks = bounce_looks(enter);
    std::vector<std::optional<Place>> path;
    for (std::size_t i = 1; i + 1 < looks.size(); ++i) path.push_back(looks[i].box);
    return path;
  }

  int run() { return wendril::demo::run_demo(options_); }

  wendril::demo::DemoOptions options_{std::chrono::nanoseconds::zero(), WENDRIL_DEMO_HELP_FILE};

 private:
  RecordingHost* host_ = nullptr;
  std::vector<pc::StoreEvent> log_;
  std::size_t presses_ = 0;
};

}  // namespace wendril::test
