// The demo on both machines: the same key scripts typed into the DOS demo in DOSBox (WENDRIL.COM,
// whose runtime dumps the display at exit) and into the Linux demo on the stand-in PC must leave
// the same display memory and cursor. A bounce runs until a key comes, so how many steps it made
// in DOSBox depends on time: the stand-in is given each count in turn, and one of them must give
// DOSBox's picture. The count found also shows the pacing (about 60 steps a second).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "demo.h"
#include "dosbox.h"
#include "support/library_reset.h"
#include "typed_key.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"

namespace wendril::test {
namespace {

using namespace std::chrono_literals;

constexpr TypedKey kF1{"F1", "\x1bOP"};
constexpr TypedKey kF2{"F2", "\x1bOQ"};
constexpr TypedKey kF3{"F3", "\x1bOR"};
constexpr TypedKey kHome{"Home", "\x1b[H"};
constexpr TypedKey kAltX{"alt+x", "\x1bx"};
constexpr TypedKey kLetterA{"a", "a"};
constexpr TypedKey kLetterB{"b", "b"};
constexpr TypedKey kLetterC{"c", "c"};
constexpr TypedKey kLetterX{"x", "x"};

// Keys typed one after another, or a bounce: Enter, and `stop` after `run`.
struct Step {
  std::vector<TypedKey> keys;
  std::optional<TypedKey> stop;
  std::chrono::milliseconds run{0};
};

Step keys(std::vector<TypedKey> k) { return {std::move(k), std::nullopt, 0ms}; }
Step repeat(const TypedKey& key, int times) {
  return {std::vector<TypedKey>(static_cast<std::size_t>(times), key), std::nullopt, 0ms};
}
Step bounce(const TypedKey& stop, std::chrono::milliseconds run) { return {{}, stop, run}; }

struct Script {
  const char* name;
  std::vector<Step> steps;  // the last key of the last step ends the demo
};
void PrintTo(const Script& script, std::ostream* out) { *out << script.name; }

std::vector<Script> scripts() {
  return {
      {"every_edge",
       {repeat(kUp, 6), repeat(kLeft, 6), repeat(kRight, 70), repeat(kDown, 22), keys({kEsc})}},
      {"f2_twice", {keys({kF2, kDown, kRight, kF2, kDown, kDown, kLetterX})}},
      {"help_and_back", {keys({kDown, kF1}), keys({kSpace, kRight, kF1}), keys({kEsc, kAltX})}},
      {"plain_bounce", {keys({kRight}), bounce(kLetterA, 500ms), keys({kHome})}},
      // The first run is stopped at once; the second, random one, after a while.
      {"random_bounce", {bounce(kLetterB, 0ms), bounce(kLetterC, 700ms), keys({kF3})}},
  };
}

// What a run in DOSBox left: the display, and for each bounce the most time it can have run
// (from just before its Enter was typed to just after its stopping key was).
struct DosBoxRun {
  DisplayDump dump;
  std::vector<std::chrono::duration<double>> bounce_times;
};

// The demo on DOSBox, the script typed.
DosBoxRun run_in_dosbox(const Script& script) {
  DosBoxRun run;
  DosBox dosbox({.keyboard = true});
  dosbox.copy_in(dos_program_folder() / "WENDRIL.COM", "WENDRIL.COM");
  dosbox.copy_in(dos_program_folder() / "WENDRIL.HLP", "WENDRIL.HLP");
  dosbox.start({"set WENDRIL_DUMP=C:\\DUMP.BIN", "echo.> STARTED", "WENDRIL.COM"});
  // Keys typed while DOSBox still starts up are lost: type once the demo is about to run.
  if (!dosbox.wait_for_file("STARTED", 20s)) {
    throw std::runtime_error("DOSBox did not come to the demo\n" + dosbox.log());
  }
  std::this_thread::sleep_for(200ms);
  for (const Step& step : script.steps) {
    if (step.stop) {
      const auto start = std::chrono::steady_clock::now();
      dosbox.type({kEnter.xdotool});
      std::this_thread::sleep_for(step.run);
      dosbox.type({step.stop->xdotool});
      run.bounce_times.emplace_back(std::chrono::steady_clock::now() - start);
      // The bounce throws away what is typed until its flush: wait for it.
      std::this_thread::sleep_for(300ms);
    } else {
      std::vector<std::string> names;
      for (const TypedKey& k : step.keys) names.emplace_back(k.xdotool);
      dosbox.type(names, 30ms);
      std::this_thread::sleep_for(150ms);
    }
  }
  if (!dosbox.wait_for_exit(20s)) throw std::runtime_error("the demo did not end\n" + dosbox.log());
  if (!parse_dump(dosbox.read("DUMP.BIN"), run.dump)) {
    throw std::runtime_error("no display dump from the demo\n" + dosbox.log());
  }
  return run;
}

// The Linux demo on the stand-in PC with the same script, each bounce stopped after the given
// number of steps; the display it left.
terminal::Picture run_on_the_stand_in(const Script& script, const std::vector<int>& steps) {
  // Keys this many keyboard calls apart always find the demo waiting for them.
  constexpr std::uint64_t kKeyApart = 4;
  reset_library();
  pc::HeadlessHost& host = pc::install_headless(3);
  std::size_t bounce = 0;
  for (const Step& step : script.steps) {
    if (step.stop) {
      host.pause(kKeyApart);
      host.type(stored_word(kEnter));
      // The Enter is read at its own time; the key test after step n comes n + 1 calls later.
      host.pause(static_cast<std::uint64_t>(steps[bounce++]) + 1);
      host.type(stored_word(*step.stop));
      continue;
    }
    for (const TypedKey& k : step.keys) {
      host.pause(kKeyApart);
      host.type(stored_word(k));
    }
  }
  demo::run_demo(demo::DemoOptions{std::chrono::nanoseconds::zero(), WENDRIL_DEMO_HELP_FILE});
  return pc::snapshot();
}

bool same_display(const DisplayDump& dump, const terminal::Picture& picture) {
  for (std::size_t i = 0; i < dump.cells.size(); ++i) {
    if (dump.cells[i] != picture.cells[i]) return false;
  }
  return dump.cursor_row == picture.cursor_row && dump.cursor_column == picture.cursor_column &&
         ((dump.cursor_start & 0x20) == 0) == picture.cursor_visible();
}

std::string differences(const DisplayDump& dump, const terminal::Picture& picture) {
  std::string out;
  int shown = 0;
  for (std::size_t i = 0; i < dump.cells.size() && shown < 12; ++i) {
    if (dump.cells[i] == picture.cells[i]) continue;
    ++shown;
    char line[80];
    std::snprintf(line, sizeof line, "  (%zu,%zu): DOSBox %04X, stand-in %04X\n", i / 80, i % 80,
                  dump.cells[i], picture.cells[i]);
    out += line;
  }
  char cursor[96];
  std::snprintf(cursor, sizeof cursor,
                "  cursor: DOSBox (%d,%d) shape %02X-%02X, stand-in (%d,%d)\n", dump.cursor_row,
                dump.cursor_column, dump.cursor_start, dump.cursor_end, picture.cursor_row,
                picture.cursor_column);
  return out + cursor;
}

// The demo paces its bounce at 60 steps a second of the PC's clock, and DOSBox's clock never runs
// ahead of real time, so a bounce that lasted at most `t` made at most t x 60 steps (and one
// more: the first comes at once).
constexpr double kStepsPerSecond = 60.0;
std::vector<int> most_steps(const DosBoxRun& run) {
  std::vector<int> most;
  for (const auto& t : run.bounce_times) {
    most.push_back(static_cast<int>(t.count() * kStepsPerSecond) + 1);
  }
  return most;
}

// Calls `each` with every combination of step counts up to `most`, until it returns true.
bool any_steps(const std::vector<int>& most, std::vector<int>& steps,
               const std::function<bool(const std::vector<int>&)>& each) {
  if (steps.size() == most.size()) return each(steps);
  for (int n = 0; n <= most[steps.size()]; ++n) {
    steps.push_back(n);
    if (any_steps(most, steps, each)) return true;
    steps.pop_back();
  }
  return false;
}

class DosBoxDemo : public ::testing::TestWithParam<Script> {};

TEST_P(DosBoxDemo, LeavesTheDisplayTheStandInLeaves) {
  const Script& script = GetParam();
  const DosBoxRun run = run_in_dosbox(script);
  EXPECT_EQ(run.dump.mode, 3);

  // A count above the most means the bounce ran faster than its pace: no count finds it then.
  const std::vector<int> most = most_steps(run);
  std::vector<int> steps;
  const bool found = any_steps(most, steps, [&](const std::vector<int>& candidate) {
    return same_display(run.dump, run_on_the_stand_in(script, candidate));
  });
  ASSERT_TRUE(found) << "no bounce count up to 60 a second gives DOSBox's picture; against the "
                        "stand-in with the most:\n"
                     << differences(run.dump, run_on_the_stand_in(script, most));
  std::size_t bounce = 0;
  for (const Step& step : script.steps) {
    if (!step.stop) continue;
    const int made = steps[bounce];
    RecordProperty("bounce_" + std::to_string(bounce + 1) + "_steps", made);
    // Nor much slower: a wait on the BIOS's 18.2 Hz tick alone would make under 20 a second.
    const auto least =
        static_cast<int>(std::chrono::duration<double>(step.run).count() * kStepsPerSecond * 0.4);
    EXPECT_GE(made, least) << "bounce " << bounce + 1 << " of " << step.run.count() << " ms";
    ++bounce;
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, DosBoxDemo, ::testing::ValuesIn(scripts()),
                         [](const ::testing::TestParamInfo<Script>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace wendril::test
