// The machine's one instance: display memory, the fitted adapter, the cursor, the keyboard buffer,
// the counters and the host in charge.
#include "machine.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <utility>

namespace wendril::pc {
namespace detail {
namespace {

// The adapter's usual cursor at power-on: the two bottom scan lines of its character cell.
struct PowerOnCursor {
  std::uint8_t mode;
  std::uint8_t start;
  std::uint8_t end;
};
constexpr std::array<PowerOnCursor, 2> kPowerOnCursors = {{
    {terminal::kModeColour, 6, 7},        // 8 scan lines per cell
    {terminal::kModeMonochrome, 11, 12},  // 14 scan lines per cell
}};

std::uint8_t fitted_mode(std::uint8_t mode) {
  return mode == terminal::kModeMonochrome ? terminal::kModeMonochrome : terminal::kModeColour;
}

std::uint16_t fitted_segment() {
  return machine().mode == terminal::kModeMonochrome ? kMonochromeSegment : kColourSegment;
}

void fill_blank(std::span<std::uint8_t> memory) {
  for (std::size_t i = 0; i + 1 < memory.size(); i += 2) {
    memory[i] = kBlankCell & 0xFF;
    memory[i + 1] = kBlankCell >> 8;
  }
}

}  // namespace

constinit Machine the_machine;

void install_default_host() { install_host(make_terminal_host()); }

}  // namespace detail

using detail::machine;

bool KeyBuffer::push(std::uint16_t word) {
  if (full()) return false;
  words_[(head_ + count_) % kCapacity] = word;
  ++count_;
  return true;
}

std::uint16_t KeyBuffer::pop() {
  if (empty()) return 0;
  const std::uint16_t word = words_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return word;
}

void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  detail::ensure_host();
  if (segment != detail::fitted_segment()) return;
  const std::span<std::uint8_t> memory = detail::fitted_memory();
  if (offset >= memory.size()) return;
  const auto low = static_cast<std::uint8_t>(value & 0xFF);
  const auto high = static_cast<std::uint8_t>(value >> 8);
  const bool has_high = offset + 1U < memory.size();
  // Only page 0 is shown, and a store of what it holds already changes nothing.
  if (offset < detail::kPageBytes &&
      (memory[offset] != low || (has_high && memory[offset + 1U] != high))) {
    detail::display_changed();
  }
  memory[offset] = low;
  if (has_high) memory[offset + 1U] = high;
  ++machine().counters.cells_stored;
  detail::log_event({StoreEvent::Kind::kStore, offset, value, 1});
}

std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) {
  detail::ensure_host();
  if (segment != detail::fitted_segment()) return 0xFFFF;
  const std::span<std::uint8_t> memory = detail::fitted_memory();
  if (offset >= memory.size()) return 0xFFFF;
  const std::uint8_t high = offset + 1U < memory.size() ? memory[offset + 1U] : 0xFF;
  return static_cast<std::uint16_t>(high << 8 | memory[offset]);
}

void set_video_mode(std::uint8_t mode) {
  const std::uint8_t fitted = detail::fitted_mode(mode);
  if (fitted != machine().mode) detail::display_changed();
  machine().mode = fitted;
}

std::uint8_t video_mode() { return machine().mode; }

void install_host(std::unique_ptr<Host> host) { machine().host = std::move(host); }

Host& host() {
  detail::ensure_host();
  return *machine().host;
}

bool host_installed() { return machine().host != nullptr; }

// A program that has not used the display or the keyboard yet has taken nothing: no host is
// started only to give its terminal back.
void give_back_console() {
  if (machine().host != nullptr) machine().host->give_back();
}

terminal::Picture snapshot() {
  terminal::Picture picture;
  snapshot_into(picture);
  return picture;
}

void snapshot_into(terminal::Picture& picture) {
  const detail::Machine& m = machine();
  static_assert(sizeof picture.cells == detail::kPageBytes);
  const std::span<const std::uint8_t> page = detail::fitted_memory().first(detail::kPageBytes);
  if constexpr (std::endian::native == std::endian::little) {
    // Display memory holds little-endian words, as the cells are held here.
    std::memcpy(picture.cells.data(), page.data(), page.size());
  } else {
    for (int i = 0; i < terminal::kCells; ++i) {
      picture.cells[static_cast<std::size_t>(i)] = detail::screen_cell(i);
    }
  }
  picture.mode = m.mode;
  picture.cursor_row = m.cursor_row;
  picture.cursor_column = m.cursor_column;
  picture.cursor_start = m.cursor_start;
  picture.cursor_end = m.cursor_end;
}

const Counters& counters() { return machine().counters; }

void reset_counters() { machine().counters = Counters{}; }

void set_store_log(std::vector<StoreEvent>* log) { machine().store_log = log; }

void power_on(std::uint8_t mode) {
  detail::Machine& m = machine();
  m.mode = detail::fitted_mode(mode);
  detail::fill_blank(m.colour_memory);
  detail::fill_blank(m.monochrome_memory);
  const auto cursor =
      std::find_if(detail::kPowerOnCursors.begin(), detail::kPowerOnCursors.end(),
                   [&](const detail::PowerOnCursor& c) { return c.mode == m.mode; });
  m.cursor_start = cursor->start;
  m.cursor_end = cursor->end;
  m.cursor_row = 0;
  m.cursor_column = 0;
  m.other_pages = {};
  m.keys.clear();
  m.mouse = detail::MouseDriver{};
  m.dos_held_scan = 0;
  m.counters = Counters{};
  m.store_log = nullptr;
  detail::display_changed();
}

std::uint64_t display_generation() { return machine().display_generation; }

}  // namespace wendril::pc
