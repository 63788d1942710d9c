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

void fill_blank(std::span<DisplayWord> memory) {
  for (DisplayWord& word : memory) publish(word, kBlankCell);
}

// A store of a byte at a byte offset of display memory: its word, with the other byte kept.
void store_byte(std::span<DisplayWord> memory, std::size_t offset, std::uint8_t value) {
  DisplayWord& word = memory[offset / 2];
  const auto kept = static_cast<DisplayWord>(offset % 2 == 0 ? word & 0xFF00 : word & 0x00FF);
  const auto placed = static_cast<DisplayWord>(offset % 2 == 0 ? value : value << 8);
  publish(word, static_cast<DisplayWord>(kept | placed));
}

std::uint8_t byte_at(std::span<const DisplayWord> memory, std::size_t offset) {
  const DisplayWord word = memory[offset / 2];
  return static_cast<std::uint8_t>(offset % 2 == 0 ? word & 0xFF : word >> 8);
}

}  // namespace

constinit Machine the_machine;

void install_default_host() { install_host(make_terminal_host()); }

void request_frame() {
  Machine& m = machine();
  if (m.frame_requested.exchange(true)) return;
  if (m.host) m.host->frame_due();
}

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
  const std::span<detail::DisplayWord> memory = detail::fitted_memory();
  const std::size_t bytes = memory.size() * 2;
  if (offset >= bytes) return;
  bool changed = false;
  // The rows of the cells touched: a word stored across two cells may end one row and begin the
  // next.
  RowMask rows = detail::row_of_cell(offset / 2U);
  if (offset % 2 == 0) {
    changed = memory[offset / 2U] != value;
    detail::publish(memory[offset / 2U], value);
  } else {
    rows |= detail::row_of_cell(offset / 2U + 1U);
    // A word stored across two cells: each byte into its own, the last byte of memory alone.
    const auto low = static_cast<std::uint8_t>(value & 0xFF);
    const auto high = static_cast<std::uint8_t>(value >> 8);
    const bool has_high = offset + 1U < bytes;
    changed = detail::byte_at(memory, offset) != low ||
              (has_high && detail::byte_at(memory, offset + 1U) != high);
    detail::store_byte(memory, offset, low);
    if (has_high) detail::store_byte(memory, offset + 1U, high);
  }
  // Only page 0 is shown, and a store of what it holds already changes nothing.
  if (changed && offset < detail::kPageBytes) detail::display_changed(rows);
  ++machine().counters.cells_stored;
  detail::log_event({StoreEvent::Kind::kStore, offset, value, 1});
}

void poke16_run(std::uint16_t segment, std::uint16_t offset, const std::uint16_t* words,
                std::uint16_t count) {
  detail::ensure_host();
  const std::span<detail::DisplayWord> memory = detail::fitted_memory();
  const std::size_t first = offset / 2U;
  // Whole cells inside the fitted memory are stored here; any other run (an odd offset, one that
  // runs past the end, a segment not answering) is the stores one at a time.
  if (segment != detail::fitted_segment() || offset % 2 != 0 || first + count > memory.size()) {
    for (std::uint16_t i = 0; i < count; ++i) {
      poke16(segment, static_cast<std::uint16_t>(offset + 2U * i), words[i]);
    }
    return;
  }
  detail::Machine& m = machine();
  bool changed = false;
  for (std::size_t i = 0; i < count; ++i) {
    detail::DisplayWord& cell = memory[first + i];
    if (cell == words[i]) continue;
    detail::publish(cell, words[i]);
    changed = true;
  }
  // Every row the run touches, a cell of it changed or not; only page 0 is shown, so a change
  // past it has no row.
  const RowMask rows = detail::rows_of_cells(first, first + count);
  if (changed && rows != 0) detail::display_changed(rows);
  m.counters.cells_stored += count;
  if (m.store_log != nullptr) {
    for (std::uint16_t i = 0; i < count; ++i) {
      detail::log_event(
          {StoreEvent::Kind::kStore, static_cast<std::uint16_t>(offset + 2U * i), words[i], 1});
    }
  }
}

std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) {
  detail::ensure_host();
  if (segment != detail::fitted_segment()) return 0xFFFF;
  const std::span<const detail::DisplayWord> memory = detail::fitted_memory();
  const std::size_t bytes = memory.size() * 2;
  if (offset >= bytes) return 0xFFFF;
  if (offset % 2 == 0) return memory[offset / 2U];
  const std::uint8_t high = offset + 1U < bytes ? detail::byte_at(memory, offset + 1U) : 0xFF;
  return static_cast<std::uint16_t>(high << 8 | detail::byte_at(memory, offset));
}

void set_video_mode(std::uint8_t mode) {
  const std::uint8_t fitted = detail::fitted_mode(mode);
  const bool changed = fitted != machine().mode;
  detail::publish(machine().mode, fitted);
  if (changed) detail::display_changed();
}

std::uint8_t video_mode() { return machine().mode; }

void install_host(std::unique_ptr<Host> host) {
  detail::Machine& m = machine();
  m.host = std::move(host);
  // The new host has shown nothing yet: the display as it stands is its first frame.
  m.frame_requested.store(false);
  detail::request_frame();
}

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

std::uint64_t begin_frame() {
  detail::Machine& m = machine();
  m.frame_requested.store(false);
  return m.display_generation.load();
}

namespace {

// The picture's mode and cursor, each read with `read`: plainly on the program's own thread (the
// one writer), as a relaxed atomic load on any other.
template <typename Read>
std::span<const detail::DisplayWord> take_fields(terminal::Picture& picture, Read read) {
  const detail::Machine& m = machine();
  picture.mode = read(m.mode);
  picture.cursor_row = read(m.cursor_row);
  picture.cursor_column = read(m.cursor_column);
  picture.cursor_start = read(m.cursor_start);
  picture.cursor_end = read(m.cursor_end);
  return detail::memory_of(picture.mode).first(picture.cells.size());
}

}  // namespace

void snapshot_concurrently(terminal::Picture& picture, RowMask rows) {
  const std::span<const detail::DisplayWord> page =
      take_fields(picture, [](const auto& field) { return detail::read_published(field); });
  for (RowMask left = rows & kAllRows; left != 0; left &= left - 1) {
    const std::size_t start = std::size_t(std::countr_zero(left)) * detail::kScreenColumns;
    for (std::size_t i = start; i < start + detail::kScreenColumns; ++i) {
      picture.cells[i] = detail::read_published(page[i]);
    }
  }
}

void snapshot_into(terminal::Picture& picture, RowMask rows) {
  static_assert(sizeof picture.cells == detail::kPageBytes);
  // Copies the compiler makes block moves: the program's own thread takes a picture often.
  const std::span<const detail::DisplayWord> page =
      take_fields(picture, [](const auto& field) { return field; });
  if ((rows & kAllRows) == kAllRows) {
    std::copy_n(page.begin(), page.size(), picture.cells.begin());
    return;
  }
  for (RowMask left = rows & kAllRows; left != 0; left &= left - 1) {
    const std::size_t start = std::size_t(std::countr_zero(left)) * detail::kScreenColumns;
    std::copy_n(page.begin() + static_cast<std::ptrdiff_t>(start), detail::kScreenColumns,
                picture.cells.begin() + static_cast<std::ptrdiff_t>(start));
  }
}

RowMask take_changed_rows() {
  return machine().changed_rows.exchange(0, std::memory_order_acq_rel);
}

const Counters& counters() { return machine().counters; }

void reset_counters() { machine().counters = Counters{}; }

void set_store_log(std::vector<StoreEvent>* log) { machine().store_log = log; }

void power_on(std::uint8_t mode) {
  detail::Machine& m = machine();
  detail::publish(m.mode, detail::fitted_mode(mode));
  detail::fill_blank(m.colour_memory);
  detail::fill_blank(m.monochrome_memory);
  const auto cursor =
      std::find_if(detail::kPowerOnCursors.begin(), detail::kPowerOnCursors.end(),
                   [&](const detail::PowerOnCursor& c) { return c.mode == m.mode; });
  detail::publish(m.cursor_start, cursor->start);
  detail::publish(m.cursor_end, cursor->end);
  detail::publish(m.cursor_row, std::uint8_t{0});
  detail::publish(m.cursor_column, std::uint8_t{0});
  m.other_pages = {};
  m.keys.clear();
  m.mouse = detail::MouseDriver{};
  m.dos_held_scan = 0;
  m.counters = Counters{};
  m.store_log = nullptr;
  detail::display_changed();
}

std::uint64_t display_generation() { return machine().display_generation.load(); }

}  // namespace wendril::pc
