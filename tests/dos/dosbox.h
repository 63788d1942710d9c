// DOSBox as the test PC: a run in a scratch folder of its own, mounted as drive C:, with a
// generated configuration whose start-up runs the given DOS commands and then leaves DOSBox.
// Without keys it runs headless on SDL's dummy video driver; with keys it gets an Xvfb display of
// its own, and xdotool types into its window. Every failure to start what a run needs (DOSBox,
// Xvfb, xdotool, the window) is an error the test reports: nothing is skipped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "../support/x_display.h"

namespace wendril::test {

// The DOS programs built for the tests and the demo (WENDRIL.COM, PROBE.COM, ...).
std::filesystem::path dos_program_folder();

class DosBox {
 public:
  struct Options {
    bool keyboard = false;  // an Xvfb display and a window to type into
  };
  explicit DosBox(Options options);
  ~DosBox();
  DosBox(const DosBox&) = delete;
  DosBox& operator=(const DosBox&) = delete;

  // The folder that DOS sees as C:\ .
  [[nodiscard]] const std::filesystem::path& drive() const { return drive_; }
  // Copies a file onto drive C: under its DOS name.
  void copy_in(const std::filesystem::path& from, const std::string& dos_name);
  // Starts DOSBox running `commands` on drive C:, then "exit". The exit status of the last
  // program goes to STATUS.TXT ("0" or "1" for any other). Throws when DOSBox or the display
  // cannot be started or the window does not appear.
  void start(const std::vector<std::string>& commands);
  // Types keys (xdotool key names, such as "Up", "shift+F3", "alt+x") into the window, `gap`
  // apart.
  void type(const std::vector<std::string>& keys,
            std::chrono::milliseconds gap = std::chrono::milliseconds(40));
  // The mouse, in the window (which a display gets, as for keys), whose text cells are 8 x 16
  // pixels: the X pointer put on the middle of a cell; moved by whole cells, a cell at a time
  // (DOSBox, once it has the mouse, moves its pointer by how far the X pointer goes); an X button
  // (1 left, 2 middle, 3 right) pressed or released where the pointer is.
  void move_mouse(int row, int column);
  void move_mouse_by(int rows, int columns);
  void mouse_button(int button, bool down);
  // Waits until the file `name` exists on drive C:; false after `timeout`.
  bool wait_for_file(const std::string& name, std::chrono::milliseconds timeout);
  // Waits for DOSBox to end; false (and DOSBox killed) after `timeout`.
  bool wait_for_exit(std::chrono::milliseconds timeout);
  // A file of drive C:, whole; empty when there is none.
  [[nodiscard]] std::string read(const std::string& name) const;
  // The window as a PNG file (ImageMagick's import), for pictures of a run.
  void screenshot(const std::filesystem::path& png);
  // DOSBox's own output, for a failure message.
  [[nodiscard]] std::string log() const;

 private:
  // Whether DOSBox still runs (it is reaped when it has ended).
  bool running();
  // Waits for DOSBox's window; false when DOSBox ended without one.
  bool find_window();

  Options options_;
  test::TempDir scratch_;
  std::filesystem::path drive_;
  std::optional<VirtualDisplay> display_;  // declared before DOSBox, so ended after it
  std::optional<Process> dosbox_;
  std::string window_;
};

// The display memory and cursor that the DOS runtime writes at exit when WENDRIL_DUMP names a
// file.
struct DisplayDump {
  std::uint8_t mode = 0;
  int cursor_row = 0;
  int cursor_column = 0;
  std::uint8_t cursor_start = 0;
  std::uint8_t cursor_end = 0;
  std::size_t heap_peak = 0;
  std::size_t stack_peak = 0;
  std::size_t heap_capacity = 0;
  std::size_t stack_reserve = 0;
  std::vector<std::uint16_t> cells;  // 2,000
};
// Reads a dump; false when `bytes` is not one.
bool parse_dump(const std::string& bytes, DisplayDump& dump);

}  // namespace wendril::test
