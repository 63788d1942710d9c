#include "dosbox.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "eventually.h"
#include "run_command.h"

namespace wendril::test {
namespace {

namespace fs = std::filesystem;

// High cycles so that a run takes a second or two; no sound devices, no joystick; the US
// keyboard whatever the machine's locale, as the key tables expect.
constexpr const char* kDosBox = "/usr/bin/dosbox";

constexpr const char* kConfiguration = R"([sdl]
fullscreen=false
output=surface
autolock=false
[dosbox]
machine=svga_s3
memsize=4
[render]
frameskip=0
[cpu]
core=normal
cputype=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[joystick]
joysticktype=none
[dos]
keyboardlayout=none
[autoexec]
)";

}  // namespace

fs::path dos_program_folder() { return WENDRIL_DOS_PROGRAMS; }

DosBox::DosBox(Options options)
    : options_(options), scratch_("wendril-dosbox"), drive_(scratch_.path() / "drive_c") {
  fs::create_directories(drive_);
}

// The scratch folder goes after this, once nothing runs in it any more.
DosBox::~DosBox() {
  dosbox_.reset();
  display_.reset();
}

void DosBox::copy_in(const fs::path& from, const std::string& dos_name) {
  fs::copy_file(from, drive_ / dos_name, fs::copy_options::overwrite_existing);
}

bool DosBox::find_window() {
  const auto found = [&] {
    const CommandResult search = run_command({"/usr/bin/xdotool", "search", "--class", "dosbox"},
                                             display_->environment(), kPatience);
    std::istringstream lines(search.output);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) window_ = line;
    }
    // DOSBox that could not open the display ends, or stops with its error.
    return !window_.empty() || !running() || log().find("Exit to error") != std::string::npos;
  };
  if (!eventually(found, kPatience)) {
    throw std::runtime_error("the DOSBox window did not appear on " + display_->name() + "\n" +
                             log());
  }
  if (!window_.empty()) return true;
  dosbox_.reset();
  return false;
}

void DosBox::start(const std::vector<std::string>& commands) {
  std::ofstream conf(scratch_.path() / "dosbox.conf");
  conf << kConfiguration;
  conf << "mount c \"" << drive_.string() << "\"\nc:\n";
  for (const std::string& c : commands) conf << c << "\n";
  conf << "if errorlevel 1 echo 1> STATUS.TXT\n";
  conf << "if not errorlevel 1 echo 0> STATUS.TXT\n";
  conf << "exit\n";
  conf.close();

  // DOSBox keeps its user settings under HOME: a HOME of the run's own keeps runs apart.
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + scratch_.path().string(),
                                          "SDL_AUDIODRIVER=dummy"};
  // With a display, only X11: SDL would otherwise fall back to drawing in text on standard output
  // when it cannot open the display.
  environment.push_back(options_.keyboard ? "SDL_VIDEODRIVER=x11" : "SDL_VIDEODRIVER=dummy");
  // Should DOSBox still fail to open its display, a fresh server is tried.
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    std::vector<std::string> run_environment = environment;
    if (options_.keyboard) {
      display_.emplace(scratch_.path().string());
      run_environment.push_back("DISPLAY=" + display_->name());
    }
    dosbox_.emplace(
        std::vector<std::string>{kDosBox, "-conf", (scratch_.path() / "dosbox.conf").string(),
                                 "-noconsole"},
        run_environment, scratch_.path().string(), (scratch_.path() / "dosbox.log").string());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (dosbox_->not_executed()) {
      dosbox_.reset();
      throw std::runtime_error("DOSBox cannot be run (is the dosbox package installed?)");
    }
    if (!options_.keyboard || find_window()) return;
    display_.reset();
    if (attempt == kAttempts) {
      throw std::runtime_error("DOSBox could not open an X display\n" + log() + "\nXvfb:\n" +
                               test::read_file(scratch_.path() / "xvfb.log"));
    }
  }
}

void DosBox::type(const std::vector<std::string>& keys, std::chrono::milliseconds gap) {
  if (window_.empty()) throw std::runtime_error("no DOSBox window to type into");
  std::vector<std::string> args = {"key", "--window", window_, "--delay",
                                   std::to_string(gap.count())};
  args.insert(args.end(), keys.begin(), keys.end());
  // The last key may end the program and DOSBox with it, and the window goes while xdotool
  // finishes: that is no failure to type.
  if (!display_->try_xdotool(args) && running()) {
    throw std::runtime_error("xdotool could not type into the DOSBox window\n" + log());
  }
}

void DosBox::move_mouse(int row, int column) {
  if (window_.empty()) throw std::runtime_error("no DOSBox window to move the mouse in");
  if (!display_->try_xdotool({"mousemove", "--window", window_, "--sync",
                              std::to_string(column * 8 + 4), std::to_string(row * 16 + 8)})) {
    throw std::runtime_error("xdotool could not move the mouse\n" + log());
  }
}

void DosBox::move_mouse_by(int rows, int columns) {
  if (window_.empty()) throw std::runtime_error("no DOSBox window to move the mouse in");
  auto one_way = [](int n) { return n > 0 ? 1 : (n < 0 ? -1 : 0); };
  while (rows != 0 || columns != 0) {
    const int down = one_way(rows);
    const int across = one_way(columns);
    if (!display_->try_xdotool({"mousemove_relative", "--sync", "--", std::to_string(across * 8),
                                std::to_string(down * 16)})) {
      throw std::runtime_error("xdotool could not move the mouse\n" + log());
    }
    rows -= down;
    columns -= across;
  }
}

void DosBox::mouse_button(int button, bool down) {
  if (window_.empty()) throw std::runtime_error("no DOSBox window to click in");
  if (!display_->try_xdotool({down ? "mousedown" : "mouseup", std::to_string(button)})) {
    throw std::runtime_error("xdotool could not press a mouse button\n" + log());
  }
}

bool DosBox::running() {
  if (!dosbox_) return false;
  // Give DOSBox a moment to end after the window went.
  if (eventually([&] { return !dosbox_->running(); }, std::chrono::milliseconds(500))) {
    return false;
  }
  return true;
}

bool DosBox::wait_for_file(const std::string& name, std::chrono::milliseconds timeout) {
  return eventually([&] { return fs::exists(drive_ / name); }, timeout);
}

bool DosBox::wait_for_exit(std::chrono::milliseconds timeout) {
  if (!dosbox_ || eventually([&] { return !dosbox_->running(); }, timeout)) return true;
  dosbox_.reset();  // ended with its group
  return false;
}

std::string DosBox::read(const std::string& name) const { return test::read_file(drive_ / name); }

void DosBox::screenshot(const fs::path& png) {
  const CommandResult taken = run_command({"/usr/bin/import", "-window", window_, png.string()},
                                          display_->environment(), kPatience);
  if (!taken.ok()) throw std::runtime_error("import could not take a picture of the DOSBox window");
}

std::string DosBox::log() const { return test::read_file(scratch_.path() / "dosbox.log"); }

bool parse_dump(const std::string& bytes, DisplayDump& dump) {
  constexpr std::size_t kHeader = 20;
  constexpr std::size_t kCells = 2000;
  if (bytes.size() != kHeader + 2 * kCells || bytes.compare(0, 4, "WDMP") != 0) return false;
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  auto word = [&](std::size_t i) { return static_cast<std::uint16_t>(byte(i) | byte(i + 1) << 8); };
  dump.mode = byte(4);
  dump.cursor_row = byte(5);
  dump.cursor_column = byte(6);
  dump.cursor_start = byte(7);
  dump.cursor_end = byte(8);
  dump.heap_peak = word(10);
  dump.stack_peak = word(12);
  dump.heap_capacity = word(14);
  dump.stack_reserve = word(16);
  dump.cells.resize(kCells);
  for (std::size_t i = 0; i < kCells; ++i) dump.cells[i] = word(kHeader + 2 * i);
  return true;
}

}  // namespace wendril::test
