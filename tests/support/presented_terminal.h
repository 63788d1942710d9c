// A presenter writing into libvterm terminals set up as the terminal host sets up the real one
// (autowrap off), and a reader for the control sequences in what it wrote.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "blank_picture.h"
#include "picture_check.h"
#include "vterm_screen.h"
#include "wendril/terminal/picture.h"
#include "wendril/terminal/presenter.h"

namespace wendril::test {

struct Size {
  int rows;
  int columns;
};

class PresentedTerminal {
 public:
  // One terminal of each size is fed the same bytes. A terminal wider than 80 columns moves its
  // cursor past column 80 where an 80-column one pins it, so together they catch any move that
  // counts on where the cursor stands after the last column was written.
  explicit PresentedTerminal(terminal::TerminalFeatures features,
                             std::vector<Size> sizes = {{25, 80}});

  // Presents the picture, feeds the bytes to every terminal and returns them.
  std::string show(const terminal::Picture& picture);
  // Feeds bytes from elsewhere (what another program left on the screen).
  void feed(std::string_view bytes);

  // Empty when every terminal shows the picture, else what differs.
  [[nodiscard]] std::string differences(const terminal::Picture& picture) const;

  [[nodiscard]] terminal::Presenter& presenter() { return presenter_; }
  [[nodiscard]] const terminal::TerminalFeatures& features() const { return features_; }
  [[nodiscard]] VtermScreen& screen(std::size_t i = 0) { return *screens_[i]; }

 private:
  terminal::TerminalFeatures features_;
  terminal::Presenter presenter_;
  std::vector<std::unique_ptr<VtermScreen>> screens_;
};

// Where a terminal larger than the picture shows anything but the cleared screen: empty where
// nothing beside or below the picture was touched.
std::string outside_differences(const VtermScreen& screen);

// A terminal that says nothing of itself but how many colours it takes.
inline terminal::TerminalFeatures with_colour(terminal::ColourDepth depth) {
  terminal::TerminalFeatures features;
  features.colour = depth;
  return features;
}

// One control sequence found in a byte stream.
struct ControlSequence {
  enum class Kind : std::uint8_t { kCsi, kEscape, kControl };
  Kind kind;
  std::string parameters;     // CSI: parameter bytes, private marker included ("?25")
  std::string intermediates;  // CSI: intermediate bytes (" " in DECSCUSR)
  char final_byte;            // CSI and escape: the final byte; control: the byte itself
};

// The control sequences of a byte stream in order; text is skipped.
std::vector<ControlSequence> control_sequences(std::string_view bytes);

// The SGR parameters of the stream, each sequence split at ';' ("" stands for 0).
std::vector<std::string> sgr_parameters(std::string_view bytes);

// How many CSI sequences with this final byte the stream has; with parameters given, only those
// with exactly these parameters.
int count_csi(std::string_view bytes, char final_byte);
int count_csi(std::string_view bytes, char final_byte, std::string_view parameters);

void put(terminal::Picture& picture, int row, int column, std::uint16_t cell);
void put_text(terminal::Picture& picture, int row, int column, std::string_view text,
              std::uint8_t attribute);

}  // namespace wendril::test
