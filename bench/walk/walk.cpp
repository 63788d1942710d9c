// demo_walk: what the demo costs in a terminal, measured the way a user runs it.
//
// The reference workload: the demo in an 80 x 25 pseudo-terminal, TERM=xterm-256color, nothing
// answering its capability queries, and the box walked from its start by a fixed script of 200
// cursor keys (16 of them refused at the edges), each key typed once the output has settled.
// libvterm reads everything the demo writes, so each picture is checked and the least a terminal
// could be sent for it is known: the glyph floor, the UTF-8 bytes of the glyphs of the cells whose
// glyph or attributes changed. Figures:
//   bytes per key over the walk, and the start-up picture against its glyph floor;
//   the 200 keys typed in one burst: the bytes from the first key to the settled picture;
//   instructions per key (callgrind): (I2000 - I200) / 1800, I2000 walking the script ten times;
//   CPU of the bounce at its paced rate (user + system time over ten seconds);
//   peak resident memory of the demo.
// Each is printed beside its target. Exit status 1 when a measurement could not be made (the
// demo did not start, a picture was wrong); a missed target is reported, not an error.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo_screen.h"
#include "pty_child.h"
#include "vterm_screen.h"

namespace {

using namespace wendril::test;
namespace terminal = wendril::terminal;
using demo::Move;
using demo::View;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kValgrind = WENDRIL_VALGRIND;

// Targets.
constexpr double kMostBytesPerKey = 50.0;
constexpr double kMostBytesPerKeyWithMargins = 22.0;
constexpr double kMostStartupRatio = 1.1;
constexpr double kMostBurstBytes = 8000.0;
constexpr double kMostInstructionsPerKey = 12000.0;
constexpr double kMostBounceCpuPercent = 1.0;
constexpr double kMostPeakRssMib = 3.0;

// Waits. The settle rule (quiet, the demo asleep, its input read) makes a short quiet enough; the
// deadlines only bound a run that has gone wrong.
constexpr milliseconds kQuiet{10};
constexpr milliseconds kDeadline{10000};
constexpr milliseconds kValgrindDeadline{120000};
constexpr milliseconds kBounceWarmUp{1000};
constexpr milliseconds kBounceWindow{10000};
constexpr int kCallgrindRepeats = 10;

// The walk: Up x6, Right x70, Down x25, Left x71, Up x19, Down x4, Right x5.
std::vector<Move> reference_walk() {
  const std::pair<Move, int> legs[] = {{Move::kUp, 6},    {Move::kRight, 70}, {Move::kDown, 25},
                                       {Move::kLeft, 71}, {Move::kUp, 19},    {Move::kDown, 4},
                                       {Move::kRight, 5}};
  std::vector<Move> walk;
  for (const auto& [move, times] : legs)
    walk.insert(walk.end(), static_cast<std::size_t>(times), move);
  return walk;
}

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

using Cells = std::vector<TerminalCell>;

Cells cells_of(const VtermScreen& screen) {
  Cells cells;
  for (int row = 0; row < screen.rows(); ++row) {
    for (int column = 0; column < screen.columns(); ++column)
      cells.push_back(screen.cell(row, column));
  }
  return cells;
}

std::size_t utf8_length(char32_t c) {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < 0x10000) return 3;
  return 4;
}

// The least a terminal can be sent to go from one screen to the other: the glyphs of the cells
// that changed in glyph or attributes, in UTF-8.
std::size_t glyph_floor(const Cells& before, const Cells& after) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (!(before[i] == after[i])) bytes += utf8_length(after[i].glyph);
  }
  return bytes;
}

void settle(PtyChild& child, milliseconds deadline) {
  if (!child.settle(kQuiet, deadline)) fail("the demo's output did not settle");
}

void expect_main(PtyChild& child, const View& view, milliseconds deadline) {
  const auto shown = [&] { return demo::check_main(child.screen(), view).empty(); };
  if (!child.pump_until(shown, deadline)) {
    fail("wrong picture: box wanted at (" + std::to_string(view.box_row) + "," +
         std::to_string(view.box_column) + ")\n" + demo::check_main(child.screen(), view));
  }
  settle(child, deadline);
  if (!shown()) fail("the picture changed after it had shown");
}

void end_demo(PtyChild& child, milliseconds deadline) {
  if (!child.write(demo::kKeyEsc)) fail("Esc not taken");
  const ExitStatus status = child.wait_exit(deadline);
  if (!status.exited || status.code != 0) fail("after Esc the demo " + status.describe());
}

struct WalkResult {
  std::size_t keys = 0;
  std::size_t refused = 0;
  std::uint64_t bytes = 0;
  std::uint64_t floor = 0;
};

// Types the walk `repeats` times, each key after the output has settled, checking each picture.
WalkResult walk(PtyChild& child, View& view, int repeats, milliseconds deadline) {
  WalkResult result;
  const std::vector<Move> script = reference_walk();
  for (int r = 0; r < repeats; ++r) {
    for (const Move move : script) {
      const Cells before = cells_of(child.screen());
      const std::uint64_t bytes_before = child.bytes_read();
      if (!demo::apply(view, move)) ++result.refused;
      if (!child.write(demo::key_of(move))) fail("a key was not taken");
      expect_main(child, view, deadline);
      result.bytes += child.bytes_read() - bytes_before;
      result.floor += glyph_floor(before, cells_of(child.screen()));
      ++result.keys;
    }
  }
  return result;
}

struct Figures {
  std::optional<WalkResult> walk;
  std::uint64_t startup_bytes = 0;
  std::uint64_t startup_floor = 0;
  std::optional<std::uint64_t> burst_bytes;
  std::optional<double> instructions_per_key;
  std::string instructions_note;
  std::optional<double> bounce_cpu_percent;
  std::optional<long> peak_rss_kib;
  std::optional<double> replayed_bytes_per_key;
  std::optional<double> margins_bytes_per_key;
};

void note_peak(Figures& figures, const PtyChild& child) {
  if (const auto kib = child.peak_rss_kib()) {
    figures.peak_rss_kib = std::max(figures.peak_rss_kib.value_or(0), *kib);
  }
}

// The start-up picture and the walk, key by key.
void measure_walk(Figures& figures) {
  PtyChild child(demo::demo_options());
  const Cells blank = cells_of(child.screen());
  View view;
  expect_main(child, view, kDeadline);
  figures.startup_bytes = child.bytes_read();
  figures.startup_floor = glyph_floor(blank, cells_of(child.screen()));
  figures.walk = walk(child, view, 1, kDeadline);
  note_peak(figures, child);
  end_demo(child, kDeadline);
}

// The same keys in one burst, from the start picture.
void measure_burst(Figures& figures) {
  PtyChild child(demo::demo_options());
  View view;
  expect_main(child, view, kDeadline);
  std::string burst;
  for (const Move move : reference_walk()) {
    demo::apply(view, move);
    burst += demo::key_of(move);
  }
  const std::uint64_t before = child.bytes_read();
  if (!child.write(burst)) fail("the burst was not taken");
  expect_main(child, view, kDeadline);
  figures.burst_bytes = child.bytes_read() - before;
  end_demo(child, kDeadline);
}

std::optional<std::uint64_t> callgrind_total(const std::filesystem::path& out_file) {
  std::ifstream in(out_file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("summary:", 0) == 0) return std::stoull(line.substr(8));
  }
  return std::nullopt;
}

// Instructions of a whole run of the demo under callgrind that walks the script `repeats` times.
std::uint64_t instructions_of_run(const std::filesystem::path& folder, int repeats) {
  const std::filesystem::path out = folder / ("callgrind." + std::to_string(repeats));
  PtyOptions options = demo::demo_options();
  options.args = {"--tool=callgrind", "--callgrind-out-file=" + out.string(),
                  "--log-file=" + (folder / "valgrind.log").string(), options.program};
  options.program = std::string(kValgrind);
  PtyChild child(options);
  View view;
  expect_main(child, view, kValgrindDeadline);
  walk(child, view, repeats, kValgrindDeadline);
  end_demo(child, kValgrindDeadline);
  const auto total = callgrind_total(out);
  if (!total) fail("no summary in " + out.string());
  return *total;
}

void measure_instructions(Figures& figures) {
  if (::access(std::string(kValgrind).c_str(), X_OK) != 0) {
    fail("valgrind cannot be run (install the valgrind package): " + std::string(kValgrind));
  }
  char folder_name[] = "/tmp/wendril-callgrind-XXXXXX";
  if (::mkdtemp(folder_name) == nullptr) fail("no temporary folder");
  const std::filesystem::path folder = folder_name;
  try {
    const std::uint64_t once = instructions_of_run(folder, 1);
    const std::uint64_t ten = instructions_of_run(folder, kCallgrindRepeats);
    const auto keys = static_cast<double>(reference_walk().size());
    figures.instructions_per_key =
        (static_cast<double>(ten) - static_cast<double>(once)) / ((kCallgrindRepeats - 1) * keys);
    figures.instructions_note = "I200 " + std::to_string(once) + ", I2000 " + std::to_string(ten);
  } catch (...) {
    std::filesystem::remove_all(folder);
    throw;
  }
  // Kept on request, for reading where the instructions go (callgrind_annotate).
  if (std::getenv("WENDRIL_WALK_KEEP_CALLGRIND") != nullptr) {
    figures.instructions_note += ", profiles in " + folder.string();
    return;
  }
  std::filesystem::remove_all(folder);
}

// The walk's pictures presented straight to a presenter with the features and the size a silent
// xterm-256color gets, each checked in libvterm: with them as they are (which should come near the
// walk's own figure) and with left and right margins, which the demo uses only where the terminal
// answers that it has them.
double replayed_walk(bool margins) {
  terminal::TerminalFeatures features = demo::xterm_features();
  features.repeat_character = true;  // an xterm that answers nothing is taken to repeat
  features.left_right_margins = margins;
  features.column_editing = margins;
  terminal::Presenter presenter(features);
  // The walk's terminal is 80 x 25, and the session tells its presenter so.
  presenter.set_terminal_size(terminal::kRows, terminal::kColumns);
  // WENDRIL_WALK_TRACE=1 prints every frame's account (what changed, the plans, each piece sent).
  std::string trace;
  const bool tracing = std::getenv("WENDRIL_WALK_TRACE") != nullptr;
  VtermScreen screen(terminal::kRows, terminal::kColumns);
  screen.feed("\x1b[?7l");
  View view;
  std::string out;
  presenter.present(demo::main_picture(view), out);
  screen.feed(out);
  std::uint64_t bytes = 0;
  const std::vector<Move> keys = reference_walk();
  if (tracing) presenter.set_trace(&trace);
  for (const Move move : keys) {
    demo::apply(view, move);
    out.clear();
    presenter.present(demo::main_picture(view), out);
    if (tracing) {
      std::fprintf(stderr, "%s", trace.c_str());
      trace.clear();
    }
    screen.feed(out);
    bytes += out.size();
    const std::string wrong = demo::check_main(screen, view);
    if (!wrong.empty()) fail("the replayed walk shows a wrong picture:\n" + wrong);
  }
  return static_cast<double>(bytes) / static_cast<double>(keys.size());
}

void measure_replay(Figures& figures) {
  figures.replayed_bytes_per_key = replayed_walk(false);
  figures.margins_bytes_per_key = replayed_walk(true);
}

// The bounce at its paced rate, after the help page has been shown once (its windows are then
// part of the demo's memory).
void measure_bounce(Figures& figures) {
  PtyChild child(demo::demo_options());
  View view;
  expect_main(child, view, kDeadline);
  if (!child.write(demo::kKeyF1) || !child.write(demo::kKeyUp)) fail("keys not taken");
  expect_main(child, view, kDeadline);
  if (!child.write(demo::kKeyEnter)) fail("Enter not taken");
  if (!child.pump_until([&] { return demo::status_text(child.screen()) == demo::kBouncing; },
                        kDeadline)) {
    fail("the bounce did not start");
  }
  child.pump_for(kBounceWarmUp);
  const auto cpu_before = child.cpu_time();
  const Clock::time_point start = Clock::now();
  const auto place_before = demo::find_box(child.screen());
  child.pump_for(kBounceWindow);
  const auto cpu_after = child.cpu_time();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!cpu_before || !cpu_after) fail("no CPU time in /proc");
  if (demo::find_box(child.screen()) == place_before) fail("the box did not move while bouncing");
  figures.bounce_cpu_percent =
      100.0 * std::chrono::duration<double>(*cpu_after - *cpu_before).count() / seconds;
  note_peak(figures, child);
  if (!child.write("q")) fail("the key to stop the bounce was not taken");
  if (!child.pump_until([&] { return demo::status_text(child.screen()) == demo::kWelcome; },
                        kDeadline)) {
    fail("the bounce did not stop");
  }
  settle(child, kDeadline);
  end_demo(child, kDeadline);
}

struct Row {
  std::string what;
  std::string measured;
  std::string target;
  std::string result;  // pass, MISS, or why it was not measured
};

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

Row compare(std::string what, double measured, double most, int decimals, const std::string& unit) {
  return {
      std::move(what), fixed(measured, decimals) + unit, "<= " + fixed(most, decimals) + unit,
      measured <= most ? "pass" : "MISS by " + fixed(100.0 * (measured / most - 1.0), 1) + " %"};
}

// Runs one measurement; on failure, notes why in `errors` and carries on with the others.
template <typename Measure>
void attempt(const char* name, Measure measure, Figures& figures,
             std::vector<std::string>& errors) {
  try {
    measure(figures);
  } catch (const std::exception& e) {
    errors.push_back(std::string(name) + ": " + e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --replay measures only the presenter's replay of the walk: a second, not a minute.
  const bool replay_only = argc > 1 && std::string_view(argv[1]) == "--replay";
  std::printf("== demo_walk (%s, from %s)\n", demo::demo_program().c_str(),
              demo::demo_folder().c_str());
  std::fflush(stdout);
  Figures figures;
  std::vector<std::string> errors;
  if (!replay_only) attempt("walk", measure_walk, figures, errors);
  attempt("replay", measure_replay, figures, errors);
  if (!replay_only) {
    attempt("burst", measure_burst, figures, errors);
    attempt("callgrind", measure_instructions, figures, errors);
    attempt("bounce", measure_bounce, figures, errors);
  }

  std::vector<Row> rows;
  const Row not_measured{"", "-", "", "not measured"};
  if (figures.walk) {
    const WalkResult& w = *figures.walk;
    const double keys = static_cast<double>(w.keys);
    rows.push_back(compare("bytes per key, walk", static_cast<double>(w.bytes) / keys,
                           kMostBytesPerKey, 1, ""));
    rows.push_back({"glyph floor per key, walk", fixed(static_cast<double>(w.floor) / keys, 1),
                    "(the least possible)",
                    std::to_string(w.keys) + " keys, " + std::to_string(w.refused) + " refused"});
    const double ratio =
        static_cast<double>(figures.startup_bytes) / static_cast<double>(figures.startup_floor);
    Row startup = compare("start-up bytes / glyph floor", ratio, kMostStartupRatio, 2, "");
    startup.measured += " (" + std::to_string(figures.startup_bytes) + " / " +
                        std::to_string(figures.startup_floor) + ")";
    rows.push_back(startup);
  } else {
    for (const char* what : {"bytes per key, walk", "start-up bytes / glyph floor"}) {
      Row row = not_measured;
      row.what = what;
      rows.push_back(row);
    }
  }
  if (figures.replayed_bytes_per_key && figures.margins_bytes_per_key) {
    rows.push_back({"bytes per key, replayed", fixed(*figures.replayed_bytes_per_key, 1),
                    "(the walk's pictures)", "presenter alone, checked in libvterm"});
    rows.push_back(compare("bytes per key, margins", *figures.margins_bytes_per_key,
                           kMostBytesPerKeyWithMargins, 1, ""));
  }
  if (figures.burst_bytes) {
    Row burst = compare("burst of 200 keys, bytes", static_cast<double>(*figures.burst_bytes),
                        kMostBurstBytes, 0, "");
    burst.result += ", picture right";
    rows.push_back(burst);
  } else {
    Row row = not_measured;
    row.what = "burst of 200 keys, bytes";
    rows.push_back(row);
  }
  if (figures.instructions_per_key) {
    rows.push_back(compare("instructions per key", *figures.instructions_per_key,
                           kMostInstructionsPerKey, 0, ""));
  } else {
    Row row = not_measured;
    row.what = "instructions per key";
    if (!figures.instructions_note.empty()) row.result += ": " + figures.instructions_note;
    rows.push_back(row);
  }
  if (figures.bounce_cpu_percent) {
    rows.push_back(compare("bounce CPU, one core", *figures.bounce_cpu_percent,
                           kMostBounceCpuPercent, 2, " %"));
  } else {
    Row row = not_measured;
    row.what = "bounce CPU, one core";
    rows.push_back(row);
  }
  if (figures.peak_rss_kib) {
    rows.push_back(compare("peak resident memory",
                           static_cast<double>(*figures.peak_rss_kib) / 1024.0, kMostPeakRssMib, 2,
                           " MiB"));
  } else {
    Row row = not_measured;
    row.what = "peak resident memory";
    rows.push_back(row);
  }

  std::printf("%-30s %-22s %-22s %s\n", "figure", "measured", "target", "result");
  for (const Row& row : rows) {
    std::printf("%-30s %-22s %-22s %s\n", row.what.c_str(), row.measured.c_str(),
                row.target.c_str(), row.result.c_str());
  }
  if (figures.instructions_per_key)
    std::printf("callgrind: %s\n", figures.instructions_note.c_str());
  int missed = 0;
  for (const Row& row : rows) missed += row.result.rfind("MISS", 0) == 0 ? 1 : 0;
  std::printf("%d target(s) missed\n", missed);
  for (const std::string& error : errors) std::fprintf(stderr, "demo_walk: %s\n", error.c_str());
  return errors.empty() ? 0 : 1;
}
