#include "wendril/terminal/presenter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frame.h"
#include "plan_memory.h"
#include "plans.h"

namespace wendril::terminal {
namespace {

using namespace drawing;

constexpr std::string_view kClearScreen = "\x1b[m\x1b[2J";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[?2026l";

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

}  // namespace

struct PresenterWorkspace {
  Glyphs glyphs;  // what draws each PC character, as the constructor was given it
  std::array<int, kCells> pending;
  Work work;
  std::array<std::size_t, kCells> nearest_order;
};

Presenter::Presenter(TerminalFeatures features, const GlyphBytes& glyphs)
    : features_(features),
      memory_(std::make_unique<PresenterMemory>()),
      workspace_(std::make_unique<PresenterWorkspace>()) {
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    Glyph& g = workspace_->glyphs[i];
    g.size = static_cast<std::uint8_t>(std::min(glyphs[i].size(), g.bytes.size()));
    std::copy_n(glyphs[i].begin(), g.size, g.bytes.begin());
  }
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
}

void Presenter::present(const Picture& picture, std::string& out) {
  // After a present the terminal shows every cell as that picture asked, so only cells the
  // picture changed since can need drawing, unless the terminal's content is unknown or the
  // video mode (and with it every attribute's look) changed. Every plan ends with the terminal
  // showing the picture, so shown_ becomes the target here, and the cells where it differed
  // from what the terminal showed are the pending ones.
  const AttributeLooks& looks = attribute_looks(picture.mode);
  // shown_ changes before the bytes are out: should appending them fail, what the terminal shows
  // is unknown.
  struct UnknownOnFailure {
    Presenter* presenter;
    ~UnknownOnFailure() {
      if (presenter != nullptr) presenter->invalidate();
    }
  } unknown_on_failure{this};
  memory_->approaches.begin_frame();
  Frame frame{&shown_,
              &workspace_->glyphs,
              &features_,
              {},
              &memory_->pen_choices,
              &memory_->approaches,
              &memory_->least_changes};
  std::array<int, kCells>& pending = workspace_->pending;
  std::size_t pending_count = 0;
  const auto take = [&](int cell, Look before) {
    const Look look = look_from(looks, picture.cells[slot(cell)]);
    shown_[slot(cell)] = look;
    if (look != before) {
      frame.pending.add(cell);
      pending[pending_count++] = cell;
    }
  };
  if (valid_ && picture.mode == shown_picture_.mode) {
    // Most frames change a few cells of two thousand: whole rows are compared first.
    constexpr std::size_t kRowBytes = sizeof(std::uint16_t) * kColumns;
    for (int row_start = 0; row_start < kCells; row_start += kColumns) {
      const std::uint16_t* now = &picture.cells[slot(row_start)];
      const std::uint16_t* was = &shown_picture_.cells[slot(row_start)];
      if (std::memcmp(now, was, kRowBytes) == 0) continue;
      // Then four cells at a time.
      constexpr int kCellsPerWord = sizeof(std::uint64_t) / sizeof(std::uint16_t);
      static_assert(kColumns % kCellsPerWord == 0);
      for (int c = 0; c < kColumns; c += kCellsPerWord) {
        std::uint64_t now_word = 0;
        std::uint64_t was_word = 0;
        std::memcpy(&now_word, now + c, sizeof now_word);
        std::memcpy(&was_word, was + c, sizeof was_word);
        if (now_word == was_word) continue;
        for (int k = c; k < c + kCellsPerWord; ++k) {
          if (now[k] != was[k]) take(row_start + k, shown_[slot(row_start + k)]);
        }
      }
      std::memcpy(&shown_picture_.cells[slot(row_start)], now, kRowBytes);
    }
  } else {
    for (int cell = 0; cell < kCells; ++cell)
      take(cell, valid_ ? shown_[slot(cell)] : kClearedLook);
    shown_picture_.cells = picture.cells;
  }

  std::string& batch = out;
  const std::size_t batch_start = out.size();
  if (features_.synchronized_update) batch.append(kBeginUpdate);
  const std::size_t content_start = batch.size();
  Style start_pen{};
  CursorPlace start_cursor{};
  if (valid_) {
    start_pen = unpack(pen_);
    start_cursor = CursorPlace{cursor_row_, cursor_column_};
  } else {
    // Clear with the pen reset, so the screen outside the picture keeps the terminal's own
    // colours; cells that need an explicit colour are painted below.
    batch.append(kClearScreen);
  }

  // A cursor placed off the screen shows nowhere, as on the adapter.
  const bool cursor_on =
      picture.cursor_visible() && picture.cursor_row < kRows && picture.cursor_column < kColumns;
  if (!cursor_on && cursor_visible_ != 0) batch.append(kHideCursor);

  Work& work = workspace_->work;
  find_work(shown_, *frame.glyphs, {pending.data(), pending_count}, frame.pending, work);
  const CursorPlace final_cursor{picture.cursor_row, picture.cursor_column};
  // A frame shaped like one shortly before is drawn in the order chosen for that one.
  const CursorPlace* cursor_at_end = cursor_on ? &final_cursor : nullptr;
  std::array<std::size_t, kCells>& nearest_order = workspace_->nearest_order;
  const std::optional<Shape> frame_shape =
      valid_ ? shape_of(frame, work, start_pen, start_cursor, cursor_at_end) : std::nullopt;
  const PlanMemory::Entry* known = frame_shape ? memory_->plans.find(*frame_shape) : nullptr;
  Choice plan;
  PlanMemory::Entry* kept = nullptr;
  if (known != nullptr) {
    plan = known->choice;
    if (plan.plan != Plan::kNearestFirst) find_orders(work);
    for (std::size_t k = 0; k < work.segment_count; ++k) nearest_order[k] = known->nearest_order[k];
  } else {
    find_orders(work);
    find_floors(frame, work);
    plan = choose_plan(frame, work, start_pen, start_cursor, cursor_at_end, nearest_order);
    if (frame_shape)
      kept = &memory_->plans.keep(*frame_shape, plan, nearest_order, work.segment_count);
  }
  const Painted painted =
      paint_plan(frame, work, start_pen, start_cursor, cursor_at_end, plan, nearest_order, batch,
                 known != nullptr ? &known->approaches : nullptr,
                 kept != nullptr ? &kept->approaches : nullptr);
  if (cursor_on) {
    const int style = cursor_style_for(picture);
    if (features_.cursor_shape && style != cursor_style_) {
      EscapeBuffer shape;
      shape.add("\x1b[");
      shape.add_number(style);
      shape.add(" q");
      shape.append_to(batch);
      cursor_style_ = style;
    }
    if (cursor_visible_ != 1) batch.append(kShowCursor);
  }

  if (batch.size() == content_start) {
    batch.resize(batch_start);
  } else if (features_.synchronized_update) {
    batch.append(kEndUpdate);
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
  valid_ = true;
  unknown_on_failure.presenter = nullptr;
}

}  // namespace wendril::terminal
