#include "dosbox.h"

#include "eventually.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace wendril::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Starts `argv` with `environment` added, its output to `log` (or kept when empty). `extra_fd`,
// when not -1, is passed on as descriptor 3.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const fs::path& log, int extra_fd = -1) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setpgid(0, 0);
    for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
    if (!log.empty()) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
      }
    }
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    if (extra_fd >= 0 && extra_fd != 3) {
      ::dup2(extra_fd, 3);
      ::close(extra_fd);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Runs a command to its end and returns what it wrote on standard output.
std::string capture(const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment, int* status = nullptr) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
    ::dup2(pipe_fds[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    ::close(pipe_fds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int wait_status = 0;
  ::waitpid(pid, &wait_status, 0);
  if (status != nullptr) *status = wait_status;
  return out;
}

// Ends a process started by spawn: asked to end first (an X server then takes its lock file and
// socket away, which a killed one leaves behind for the next server to trip over), killed when it
// has not ended within a second.
void stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(-pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

// High cycles so that a run takes a second or two; no sound devices, no joystick; the US
// keyboard whatever the machine's locale, as the key tables expect.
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
  stop(dosbox_);
  stop(xvfb_);
}

void DosBox::copy_in(const fs::path& from, const std::string& dos_name) {
  fs::copy_file(from, drive_ / dos_name, fs::copy_options::overwrite_existing);
}

void DosBox::start_display() {
  // Display numbers from a range of this run's own, away from the low ones that other programs
  // take (an X server there, left without its lock file, would take this run's clients); Xvfb
  // refuses a number already in use, and the next one is tried.
  static std::atomic<int> tries{0};
  for (int attempt = 0; attempt < 40; ++attempt) {
    const int number = 300 + (::getpid() * 17 + tries.fetch_add(1) * 7) % 3000;
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    // -noreset: an X server resets when its last client leaves, and refuses clients while it
    // does; SDL opens the display once to look and at once again to use it, so without it DOSBox
    // finds the display gone now and then.
    xvfb_ = spawn({"Xvfb", ":" + std::to_string(number), "-displayfd", "3", "-screen", "0",
                   "800x600x24", "-nolisten", "tcp", "-noreset"},
                  {}, scratch_.path() / "xvfb.log", pipe_fds[1]);
    ::close(pipe_fds[1]);
    std::string said;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline && said.find('\n') == std::string::npos) {
      pollfd p{pipe_fds[0], POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) {
        char buffer[32];
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n <= 0) break;  // the server ended: the number is taken
        said.append(buffer, static_cast<std::size_t>(n));
      }
    }
    ::close(pipe_fds[0]);
    if (said.find('\n') != std::string::npos) {
      display_ = ":" + std::to_string(number);
      // The server has said it is ready; wait until it answers a client too.
      for (int i = 0; i < 100; ++i) {
        int status = 0;
        capture({"xdotool", "getdisplaygeometry"}, {"DISPLAY=" + display_}, &status);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
          throw std::runtime_error("xdotool cannot be run (is the xdotool package installed?)");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    stop(xvfb_);
  }
  throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
}

bool DosBox::find_window() {
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  while (Clock::now() < deadline) {
    int status = 0;
    const std::string found =
        capture({"xdotool", "search", "--class", "dosbox"}, {"DISPLAY=" + display_}, &status);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
      throw std::runtime_error("xdotool cannot be run (is the xdotool package installed?)");
    }
    std::istringstream lines(found);
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty()) window_ = line;
    }
    if (!window_.empty()) return true;
    // DOSBox that could not open the display ends, or stops with its error.
    if (!running() || log().find("Exit to error") != std::string::npos) {
      stop(dosbox_);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  throw std::runtime_error("the DOSBox window did not appear on " + display_ + "\n" + log());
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
  std::vector<std::string> environment = {"HOME=" + scratch_.path().string(),
                                          "SDL_AUDIODRIVER=dummy"};
  // With a display, only X11: SDL would otherwise fall back to drawing in text on standard output
  // when it cannot open the display.
  environment.push_back(options_.keyboard ? "SDL_VIDEODRIVER=x11" : "SDL_VIDEODRIVER=dummy");
  // Should DOSBox still fail to open its display, a fresh server is tried.
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    std::vector<std::string> run_environment = environment;
    if (options_.keyboard) {
      start_display();
      run_environment.push_back("DISPLAY=" + display_);
    }
    dosbox_ = spawn({"dosbox", "-conf", (scratch_.path() / "dosbox.conf").string(), "-noconsole"},
                    run_environment, scratch_.path() / "dosbox.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int status = 0;
    if (::waitpid(dosbox_, &status, WNOHANG) == dosbox_ && WIFEXITED(status) &&
        WEXITSTATUS(status) == 127) {
      dosbox_ = -1;
      throw std::runtime_error("DOSBox cannot be run (is the dosbox package installed?)");
    }
    if (!options_.keyboard || find_window()) return;
    stop(xvfb_);
    if (attempt == kAttempts) {
      throw std::runtime_error("DOSBox could not open an X display\n" + log() + "\nXvfb:\n" +
                               test::read_file(scratch_.path() / "xvfb.log"));
    }
  }
}

void DosBox::type(const std::vector<std::string>& keys, std::chrono::milliseconds gap) {
  if (window_.empty()) throw std::runtime_error("no DOSBox window to type into");
  std::vector<std::string> argv = {"xdotool", "key",     "--window",
                                   window_,   "--delay", std::to_string(gap.count())};
  argv.insert(argv.end(), keys.begin(), keys.end());
  int status = 0;
  capture(argv, {"DISPLAY=" + display_}, &status);
  // The last key may end the program and DOSBox with it, and the window goes while xdotool
  // finishes: that is no failure to type.
  if ((!WIFEXITED(status) || WEXITSTATUS(status) != 0) && running()) {
    throw std::runtime_error("xdotool could not type into the DOSBox window\n" + log());
  }
}

void DosBox::move_mouse(int row, int column) {
  if (window_.empty()) throw std::runtime_error("no DOSBox window to move the mouse in");
  int status = 0;
  capture({"xdotool", "mousemove", "--window", window_, "--sync", std::to_string(column * 8 + 4),
           std::to_string(row * 16 + 8)},
          {"DISPLAY=" + display_}, &status);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("xdotool could not move the mouse\n" + log());
  }
}

void DosBox::move_mouse_by(int rows, int columns) {
  if (window_.empty()) throw std::runtime_error("no DOSBox window to move the mouse in");
  auto one_way = [](int n) { return n > 0 ? 1 : (n < 0 ? -1 : 0); };
  while (rows != 0 || columns != 0) {
    const int down = one_way(rows);
    const int across = one_way(columns);
    int status = 0;
    capture({"xdotool", "mousemove_relative", "--sync", "--", std::to_string(across * 8),
             std::to_string(down * 16)},
            {"DISPLAY=" + display_}, &status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      throw std::runtime_error("xdotool could not move the mouse\n" + log());
    }
    rows -= down;
    columns -= across;
  }
}

void DosBox::mouse_button(int button, bool down) {
  if (window_.empty()) throw std::runtime_error("no DOSBox window to click in");
  int status = 0;
  capture({"xdotool", down ? "mousedown" : "mouseup", std::to_string(button)},
          {"DISPLAY=" + display_}, &status);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("xdotool could not press a mouse button\n" + log());
  }
}

bool DosBox::running() {
  if (dosbox_ <= 0) return false;
  // Give DOSBox a moment to end after the window went.
  for (int i = 0; i < 50; ++i) {
    int status = 0;
    if (::waitpid(dosbox_, &status, WNOHANG) == dosbox_) {
      dosbox_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool DosBox::wait_for_file(const std::string& name, std::chrono::milliseconds timeout) {
  return eventually([&] { return fs::exists(drive_ / name); }, timeout);
}

bool DosBox::wait_for_exit(std::chrono::milliseconds timeout) {
  const auto ended = [&] {
    if (dosbox_ <= 0) return true;
    int status = 0;
    if (::waitpid(dosbox_, &status, WNOHANG) != dosbox_) return false;
    dosbox_ = -1;
    return true;
  };
  if (eventually(ended, timeout)) return true;
  stop(dosbox_);
  return false;
}

std::string DosBox::read(const std::string& name) const { return test::read_file(drive_ / name); }

void DosBox::screenshot(const fs::path& png) {
  int status = 0;
  capture({"import", "-window", window_, png.string()}, {"DISPLAY=" + display_}, &status);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("import could not take a picture of the DOSBox window");
  }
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
