/*
 * Runs one presenter against several emulated terminals at once and takes apart the bytes it sent.
 * A picture goes through show() to the presenter, and the resulting bytes go to each screen and
 * back to the caller. The caller can then check the screens with differences() and
 * outside_differences(), and the bytes with the counting functions, which rest on
 * control_sequences().
 */
#include "presented_terminal.h"

namespace wendril::test {

namespace {
constexpr std::string_view kAutowrapOff = "\x1b[?7l";
}

PresentedTerminal::PresentedTerminal(terminal::TerminalFeatures features, std::vector<Size> sizes)
    : features_(features), presenter_(features) {
  // Autowrap goes off before the presenter sends a byte, so a character written in the last column
  // leaves the cursor there.
  for (const Size& s : sizes) {
    screens_.push_back(std::make_unique<VtermScreen>(s.rows, s.columns));
    screens_.back()->feed(kAutowrapOff);
  }
}

std::string PresentedTerminal::show(const terminal::Picture& picture) {
  std::string out;
  presenter_.present(picture, out);
  feed(out);
  return out;
}

// The presenter is told nothing of bytes fed from elsewhere; the caller has to invalidate it
// through presenter().
void PresentedTerminal::feed(std::string_view bytes) {
  for (auto& s : screens_) s->feed(bytes);
}

std::string PresentedTerminal::differences(const terminal::Picture& picture) const {
  std::string all;
  for (const auto& s : screens_) {
    const std::string d = compare_screen(*s, picture, features_);
    if (!d.empty()) {
      all += "on the " + std::to_string(s->rows()) + " x " + std::to_string(s->columns()) +
             " terminal:\n" + d;
    }
  }
  return all;
}

std::string outside_differences(const VtermScreen& screen) {
  for (int row = 0; row < screen.rows(); ++row) {
    for (int column = 0; column < screen.columns(); ++column) {
      // Cells inside the picture are left to compare_screen, so an 80 x 25 screen has nothing to
      // check here.
      if (row < terminal::kRows && column < terminal::kColumns) continue;
      if (!(screen.cell(row, column) == TerminalCell{})) {
        return "outside the picture, cell (" + std::to_string(row) + "," + std::to_string(column) +
               ") shows " + to_string(screen.cell(row, column));
      }
    }
  }
  return {};
}

std::vector<ControlSequence> control_sequences(std::string_view bytes) {
  std::vector<ControlSequence> found;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Unsigned, because the bytes of UTF-8 text would be negative in a signed char and pass for
    // controls below 0x20.
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b != 0x1B) {
      if (b < 0x20 || b == 0x7F) {
        found.push_back({ControlSequence::Kind::kControl, {}, {}, static_cast<char>(b)});
      }
      ++i;
      continue;
    }
    // An ESC that ends the stream has no kind yet and is dropped.
    if (i + 1 >= bytes.size()) break;
    if (bytes[i + 1] != '[') {
      found.push_back({ControlSequence::Kind::kEscape, {}, {}, bytes[i + 1]});
      i += 2;
      continue;
    }
    // For example ESC [ 2 blank q gives parameters "2", intermediates " " and final byte 'q'.
    ControlSequence csi{ControlSequence::Kind::kCsi, {}, {}, 0};
    std::size_t j = i + 2;
    while (j < bytes.size() && bytes[j] >= 0x30 && bytes[j] <= 0x3F) csi.parameters += bytes[j++];
    while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x2F)
      csi.intermediates += bytes[j++];
    // A sequence cut off by the end of the stream is still recorded, with final byte 0.
    if (j < bytes.size()) csi.final_byte = bytes[j++];
    found.push_back(csi);
    i = j;
  }
  return found;
}

std::vector<std::string> sgr_parameters(std::string_view bytes) {
  std::vector<std::string> parameters;
  for (const ControlSequence& s : control_sequences(bytes)) {
    if (s.kind != ControlSequence::Kind::kCsi || s.final_byte != 'm') continue;
    std::size_t start = 0;
    while (true) {
      const std::size_t end = s.parameters.find(';', start);
      // Without a further ';' the length is huge and substr cuts it to the rest: "1;31" gives "1"
      // and "31", and no parameters give one "".
      parameters.push_back(s.parameters.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return parameters;
}

namespace {
// A null `parameters` matches any; a pointer to an empty string matches only sequences that have
// none.
int count_csi_matching(std::string_view bytes, char final_byte,
                       const std::string_view* parameters) {
  int n = 0;
  for (const ControlSequence& s : control_sequences(bytes)) {
    if (s.kind == ControlSequence::Kind::kCsi && s.final_byte == final_byte &&
        (parameters == nullptr || s.parameters == *parameters)) {
      ++n;
    }
  }
  return n;
}
}  // namespace

int count_csi(std::string_view bytes, char final_byte) {
  return count_csi_matching(bytes, final_byte, nullptr);
}

int count_csi(std::string_view bytes, char final_byte, std::string_view parameters) {
  return count_csi_matching(bytes, final_byte, &parameters);
}

// Unchecked: the caller keeps row and column inside the picture, as column 80 of row 0 would be
// column 0 of row 1.
void put(terminal::Picture& picture, int row, int column, std::uint16_t cell) {
  picture.cells[static_cast<std::size_t>(row * terminal::kColumns + column)] = cell;
}

void put_text(terminal::Picture& picture, int row, int column, std::string_view text,
              std::uint8_t attribute) {
  for (const char c : text) {
    // The cast keeps a character above 0x7F from spilling into the attribute; 'A' in attribute
    // 0x07 becomes 0x0741.
    put(picture, row, column++,
        static_cast<std::uint16_t>(attribute << 8 | static_cast<std::uint8_t>(c)));
  }
}

}  // namespace wendril::test
