// The stand-in's mouse driver against a real one: the mouse probes run in DOSBox, with a user
// played by xdotool on its window, and on the stand-in PC, with the cells the pointer landed on in
// DOSBox given as mouse reports, must leave the same registers after every int 33h call, but where
// DOSBox departs from the Microsoft driver (docs/dosbox.md).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dosbox.h"
#include "mouse_probes.h"
#include "register_bytes.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"

namespace wendril::test {
namespace {

using namespace std::chrono_literals;

struct Record {
  std::string name;
  pc::Regs after;
};

struct Cell {
  int row, column;
};

// The user's steps given as mouse reports: on the cells in `landed` (one a step after the hello)
// where there are any, else on the cells the user aimed at.
class StandInPc final : public probes::MouseProbeMachine {
 public:
  explicit StandInPc(std::vector<Cell> landed = {}) : landed_(std::move(landed)) {}
  void user(int index, const probes::MouseStep& step) override {
    steps.push_back(step);
    Cell at{step.row, step.column};
    const auto n = static_cast<std::size_t>(index);
    if (index > 0 && n <= landed_.size()) at = landed_[n - 1];
    pc::feed_mouse({.buttons = step.buttons, .row = at.row, .column = at.column});
  }
  void record(const char* name, const pc::Regs& after) override {
    records.push_back({name, after});
  }
  std::vector<Record> records;
  std::vector<probes::MouseStep> steps;

 private:
  std::vector<Cell> landed_;
};

std::string describe(const pc::Regs& r) {
  char text[64];
  std::snprintf(text, sizeof text, "AX=%04X BX=%04X CX=%04X DX=%04X", r.ax(), r.bx(), r.cx(),
                r.dx());
  return text;
}

pc::Regs regs_at(const std::string& bytes, std::size_t index) {
  return probes::registers_from(reinterpret_cast<const std::uint8_t*>(bytes.data()) +
                                index * probes::kRegisterBytes);
}

bool same(const pc::Regs& a, const pc::Regs& b) {
  return a.ax() == b.ax() && a.bx() == b.bx() && a.cx() == b.cx() && a.dx() == b.dx();
}

// Where DOSBox departs from the driver. Places: in text modes the driver gives only the corners of
// cells (multiples of 8); DOSBox 0.74 gives the place as it has it. The text pointer: the driver
// shows new masks at once; DOSBox only once the pointer next moves.
bool reports_a_place(const std::string& name) {
  return name.starts_with("03h") || name.starts_with("05h") || name.starts_with("06h");
}
bool shows_new_masks(const std::string& name) {
  return name == "the new pointer" || name == "an arrow";
}
pc::Regs at_cell_corners(pc::Regs r) {
  r.set_cx(static_cast<std::uint16_t>(r.cx() & 0xFFF8));
  r.set_dx(static_cast<std::uint16_t>(r.dx() & 0xFFF8));
  return r;
}

// X's buttons for the driver's bits: left 1, right 3, middle 2.
constexpr int kXButtons[] = {1, 3, 2};

void play_the_user(DosBox& dosbox, const std::vector<probes::MouseStep>& steps) {
  std::uint8_t held = 0;
  int row = 0;
  int column = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const probes::MouseStep& step = steps[i];
    ASSERT_TRUE(dosbox.wait_for_file("STEP" + std::to_string(i), 30s))
        << "MOUSE.COM did not come to step " << i << "\n"
        << dosbox.log();
    if (step.hello) {
      // DOSBox follows the X pointer only once a click in its window has given it the mouse.
      dosbox.move_mouse(step.row, step.column);
      dosbox.mouse_button(1, true);
      dosbox.mouse_button(1, false);
    } else {
      dosbox.move_mouse_by(step.row - row, step.column - column);
      for (int button = 0; button < 3; ++button) {
        const auto bit = static_cast<std::uint8_t>(1U << button);
        if ((held & bit) != (step.buttons & bit)) {
          dosbox.mouse_button(kXButtons[button], (step.buttons & bit) != 0);
        }
      }
      held = step.buttons;
    }
    row = step.row;
    column = step.column;
  }
}

TEST(DosBoxMouse, EveryServiceLeavesWhatTheDriverLeaves) {
  // A first run on the stand-in names the calls and the user's steps.
  pc::install_headless();
  StandInPc rehearsal;
  probes::run_mouse_probes(rehearsal);

  DosBox dosbox({.keyboard = true});
  dosbox.copy_in(dos_program_folder() / "MOUSE.COM", "MOUSE.COM");
  dosbox.start({"MOUSE.COM"});
  play_the_user(dosbox, rehearsal.steps);
  ASSERT_TRUE(dosbox.wait_for_exit(60s)) << "DOSBox did not end\n" << dosbox.log();
  ASSERT_EQ(dosbox.read("STATUS.TXT").substr(0, 1), "0") << dosbox.log();
  const std::string real = dosbox.read("MOUSE.OUT");
  ASSERT_EQ(real.size(), rehearsal.records.size() * probes::kRegisterBytes)
      << "MOUSE.COM made other calls";

  std::vector<Cell> landed;
  for (std::size_t i = 0; i < rehearsal.records.size(); ++i) {
    if (rehearsal.records[i].name != probes::kLanded) continue;
    const pc::Regs r = regs_at(real, i);
    landed.push_back({r.dx() / 8, r.cx() / 8});
  }
  pc::install_headless();
  StandInPc stand_in(landed);
  probes::run_mouse_probes(stand_in);
  ASSERT_EQ(stand_in.records.size(), rehearsal.records.size());

  std::string differences;
  int departures = 0;
  for (std::size_t i = 0; i < stand_in.records.size(); ++i) {
    const Record& got = stand_in.records[i];
    pc::Regs want = regs_at(real, i);
    if (shows_new_masks(got.name)) {
      // DOSBox still shows the pointer as it was drawn before.
      departures += same(want, regs_at(real, i - 2)) ? 1 : 0;
      continue;
    }
    if (reports_a_place(got.name)) {
      departures += same(want, at_cell_corners(want)) ? 0 : 1;
      want = at_cell_corners(want);
    }
    if (same(want, got.after)) continue;
    differences += "  #" + std::to_string(i) + " " + got.name + ": DOSBox " + describe(want) +
                   ", stand-in " + describe(got.after) + "\n";
  }
  EXPECT_TRUE(differences.empty()) << differences;
  EXPECT_GT(departures, 2) << "DOSBox no longer departs from the driver as docs/dosbox.md says: "
                              "it now does what the driver does, and the departures can go";
}

// The library's mouse, built with the DOS kit, on DOSBox's driver: a WF_MOUSE window's wgetch
// gives KEY_MOUSE for the clicks and getmouse their events, at the pointer's place after the
// reset (the middle of the screen), and keys as keys.
TEST(DosBoxMouse, TheLibraryReadsClicksOnThePcsOwnDriver) {
  DosBox dosbox({.keyboard = true});
  dosbox.copy_in(dos_program_folder() / "MOUSEKEY.COM", "MOUSEKEY.COM");
  dosbox.start({"MOUSEKEY.COM"});
  ASSERT_TRUE(dosbox.wait_for_file("READY", 30s)) << dosbox.log();
  dosbox.mouse_button(1, true);
  dosbox.mouse_button(1, false);
  std::this_thread::sleep_for(300ms);
  dosbox.mouse_button(3, true);
  dosbox.mouse_button(3, false);
  std::this_thread::sleep_for(300ms);
  dosbox.type({"a", "q"});
  ASSERT_TRUE(dosbox.wait_for_exit(60s)) << "DOSBox did not end\n" << dosbox.log();
  ASSERT_EQ(dosbox.read("STATUS.TXT").substr(0, 1), "0") << dosbox.log();
  EXPECT_EQ(dosbox.read("MOUSEKEY.OUT"),
            "mouse_on 3\r\n"
            "event 1 12 40 1\r\n"
            "event 1 12 40 0\r\n"
            "event 2 12 40 1\r\n"
            "event 2 12 40 0\r\n"
            "key 97\r\n");
}

}  // namespace
}  // namespace wendril::test
