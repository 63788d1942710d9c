#include "wendril/terminal/presenter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "frame.h"
#include "painter.h"
#include "plan_choice.h"
#include "plans.h"
#include "wendril/terminal/controls.h"

namespace wendril::terminal {
namespace {

using namespace drawing;
using namespace controls;

// DECSCUSR values: steady block and steady underline.
constexpr int kBlockCursor = 2;
constexpr int kUnderlineCursor = 4;

// Scan lines of a character cell: the colour adapter's 8 x 8 cell, the monochrome 9 x 14.
constexpr int kColourCellLines = 8;
constexpr int kMonoCellLines = 14;
constexpr std::uint8_t kScanLineMask = 0x1F;

// The cursor shape a BIOS shape stands for: a block when it covers more than half of the
// cell's scan lines. A start line below the end line wraps round the bottom of the cell.
int cursor_style_for(const Picture& picture) {
  const int lines = picture.mode == kModeMonochrome ? kMonoCellLines : kColourCellLines;
  const int start = picture.cursor_start & kScanLineMask;
  const int end = picture.cursor_end & kScanLineMask;
  const auto covered_between = [lines](int from, int to) {
    return std::max(0, std::min(to, lines - 1) - from + 1);
  };
  const int covered = start <= end ? covered_between(start, end)
                                   : covered_between(start, lines - 1) + covered_between(0, end);
  return covered * 2 > lines ? kBlockCursor : kUnderlineCursor;
}

// Step 1, find the changes: the looks of the picture's cells that differ from the picture
// before (all of them when `all`), and per row where they differ from what the terminal shows.
// Only the rows of `candidates` are looked at, unless `all`: the others are as before.
RowSet find_changes(const Picture& picture, bool all, RowSet candidates, Picture& last,
                    Looks& target, const Looks& shown, Spans& spans) {
  const AttributeLooks& looks = attribute_looks(picture.mode);
  constexpr std::size_t kRowBytes = sizeof(std::uint16_t) * kColumns;
  RowSet changed = 0;
  for (RowSet left = all ? kEveryRow : candidates & kEveryRow; left != 0; left &= left - 1) {
    const int row = std::countr_zero(left);
    const std::size_t start = slot(row, 0);
    // Most frames change a few rows: two rows at a time are passed over where neither changed.
    if (!all && row % 2 == 0 && (left & row_bit(row + 1)) != 0 &&
        std::memcmp(&picture.cells[start], &last.cells[start], 2 * kRowBytes) == 0) {
      left &= ~row_bit(row + 1);
      continue;
    }
    const std::uint16_t* now = &picture.cells[start];
    std::uint16_t* was = &last.cells[start];
    Look* row_target = &target[start];
    const Look* row_shown = &shown[start];
    Span span;
    if (all) {
      for (int c = 0; c < kColumns; ++c) {
        row_target[c] = look_from(looks, now[c]);
        if (row_target[c] != row_shown[c]) span.add(c);
      }
    } else {
      // Most frames change a few cells of two thousand, side by side: four cells at a time are
      // passed over from either end of the row, then each cell between is compared.
      constexpr int kCellsPerWord = sizeof(std::uint64_t) / sizeof(std::uint16_t);
      static_assert(kColumns % kCellsPerWord == 0);
      const auto same_word = [now, was](int c) {
        std::uint64_t now_word = 0;
        std::uint64_t was_word = 0;
        std::memcpy(&now_word, now + c, sizeof now_word);
        std::memcpy(&was_word, was + c, sizeof was_word);
        return now_word == was_word;
      };
      int from = 0;
      while (from < kColumns && same_word(from)) from += kCellsPerWord;
      if (from == kColumns) continue;
      int end = kColumns;
      while (same_word(end - kCellsPerWord)) end -= kCellsPerWord;
      for (int k = from; k < end; ++k) {
        if (now[k] == was[k]) continue;
        row_target[k] = look_from(looks, now[k]);
        if (row_target[k] != row_shown[k]) span.add(k);
      }
    }
    std::memcpy(was, now, kRowBytes);
    spans[static_cast<std::size_t>(row)] = span;
    if (!span.empty()) changed |= row_bit(row);
  }
  return changed;
}

void trace_changes(std::string& trace, RowSet changed, const Looks& target, const Looks& shown) {
  trace += "frame:";
  if (changed == 0) trace += " no cell changed";
  for (int row = 0; row < kRows; ++row) {
    if ((changed & row_bit(row)) == 0) continue;
    int cells = 0;
    for (int c = 0; c < kColumns; ++c) cells += target[slot(row, c)] != shown[slot(row, c)];
    trace += " row " + std::to_string(row) + " (" + std::to_string(cells) + " cells)";
  }
  trace += '\n';
}

}  // namespace

struct PresenterMemory {
  Glyphs glyphs;  // what draws each PC character, as the constructor was given it
  Looks shown;    // what the terminal shows, as far as the presenter knows
  Looks target;   // what it must show: the last picture's looks
  Spans spans;
  PlanWork plan_work;
};

Presenter::Presenter(TerminalFeatures features, const GlyphBytes& glyphs)
    : features_(features), memory_(std::make_unique<PresenterMemory>()) {
  memory_->glyphs = glyph_table(glyphs);
  memory_->shown.fill(kClearedLook);
  memory_->target.fill(kClearedLook);
}
Presenter::~Presenter() = default;
Presenter::Presenter(Presenter&&) noexcept = default;
Presenter& Presenter::operator=(Presenter&&) noexcept = default;

void Presenter::invalidate() {
  valid_ = false;
  cursor_row_ = -1;
  cursor_column_ = -1;
  cursor_visible_ = -1;
  cursor_style_ = -1;
  modes_ = PresenterModes{};
}

void Presenter::set_terminal_size(int rows, int columns) {
  exact_width_ = columns == kColumns;
  exact_height_ = rows == kRows;
}

void Presenter::present(const Picture& picture, std::string& out) {
  present(picture, kEveryRow, out);
}

void Presenter::present(const Picture& picture, std::uint32_t rows, std::string& out) {
  // The memory of what the terminal shows changes before the bytes are out: should appending
  // them fail, what the terminal shows is unknown.
  struct UnknownOnFailure {
    Presenter* presenter;
    ~UnknownOnFailure() {
      if (presenter != nullptr) presenter->invalidate();
    }
  } unknown_on_failure{this};
  PresenterMemory& memory = *memory_;
  const std::size_t batch_start = out.size();
  if (features_.synchronized_update) out.append(kBeginUpdate);
  const std::size_t content_start = out.size();

  PenAndCursor start{unpack(pen_), CursorPlace{cursor_row_, cursor_column_}, modes_};
  if (!valid_) {
    // Clear with the pen reset, so the screen outside the picture keeps the terminal's own
    // colours; cells that need an explicit colour are painted below. The modes that move where
    // drawing lands are put as the presenter needs them first.
    out.append(kPresenterModesReset);
    out.append(kResetPen);
    out.append(kEraseScreen);
    memory.shown.fill(kClearedLook);
    start = PenAndCursor{Style{}, CursorPlace{}, PresenterModes{}};
  }
  // Every look depends on the video mode: a new mode or an unknown screen takes every row anew.
  const bool all = !valid_ || picture.mode != shown_picture_.mode;
  const RowSet changed =
      find_changes(picture, all, rows, shown_picture_, memory.target, memory.shown, memory.spans);
  if (trace_ != nullptr) trace_changes(*trace_, changed, memory.target, memory.shown);

  // A cursor placed off the screen shows nowhere, as on the adapter.
  const bool cursor_on = picture.cursor_on_screen();
  if (!cursor_on && cursor_visible_ != 0) {
    ByteSink sink(out, features_.colour, trace_);
    sink.control(kHideCursor);
  }

  Frame frame{&memory.target, &memory.glyphs, &features_,    changed,
              &memory.spans,  exact_width_,   exact_height_, !valid_};
  // Step 2, find the shifts.
  const Plan shifts = find_shifts(frame, memory.shown, start);
  // Steps 3 and 4, plan and paint: with the shifts (then every cell they did not supply) or
  // without, whichever the painter prices cheaper.
  PenAndCursor painted =
      paint_cheapest(frame, memory.shown, start, shifts, memory.plan_work, out, trace_);

  // Step 5, place the cursor.
  if (cursor_on) {
    if (trace_ != nullptr) *trace_ += "  cursor\n";
    ByteSink sink(out, features_.colour, trace_);
    if (painted.cursor != CursorPlace{picture.cursor_row, picture.cursor_column}) {
      Painter<ByteSink> painter(frame, memory.shown, painted, sink);
      painter.place_cursor(picture.cursor_row, picture.cursor_column);
      painted.cursor = painter.cursor();
    }
    const int style = cursor_style_for(picture);
    if (features_.cursor_shape && style != cursor_style_) {
      EscapeBuffer shape;
      shape.add("\x1b[");
      shape.add_number(style);
      shape.add(" q");
      sink.control(shape.view());
      cursor_style_ = style;
    }
    if (cursor_visible_ != 1) sink.control(kShowCursor);
  }

  if (out.size() == content_start) {
    out.resize(batch_start);
  } else if (features_.synchronized_update) {
    out.append(kEndUpdate);
  }
  if (trace_ != nullptr) {
    *trace_ += "  " + std::to_string(out.size() - batch_start) + " bytes in all\n";
  }

  shown_picture_.mode = picture.mode;
  shown_picture_.cursor_row = picture.cursor_row;
  shown_picture_.cursor_column = picture.cursor_column;
  shown_picture_.cursor_start = picture.cursor_start;
  shown_picture_.cursor_end = picture.cursor_end;
  pen_ = pack(painted.pen);
  cursor_row_ = painted.cursor.row;
  cursor_column_ = painted.cursor.column;
  cursor_visible_ = cursor_on ? 1 : 0;
  modes_ = painted.modes;
  valid_ = true;
  unknown_on_failure.presenter = nullptr;
}

}  // namespace wendril::terminal
