/*
 * Wraps a libvterm terminal so that tests can compare what it shows. Bytes given to feed change
 * libvterm's own screen, which cell and row_text read on demand. Cursor looks, mouse mode and the
 * terminal's answers come the other way, through callbacks that store them in the object while
 * libvterm works. The callbacks hold a pointer to the object, so it must stay where it was built.
 */
#include "vterm_screen.h"

#include <vterm.h>

#include <cstdio>
#include <string>
#include <utility>

namespace wendril::test {

struct VtermCallbacks {
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VtermScreen*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        self->cursor_visible_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORBLINK:
        self->cursor_blink_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        // Setting the shape it already has counts too. The constructor's reset also reports a
        // shape, which counting_ keeps out of the total.
        if (self->counting_) ++self->shape_changes_;
        self->cursor_shape_ =
            value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorShape::kUnderline
            : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::kBarLeft
                                                               : CursorShape::kBlock;
        break;
      case VTERM_PROP_MOUSE:
        self->mouse_reporting_ = value->number;
        break;
      default:
        break;
    }
    return 1;
  }
  static void output(const char* bytes, std::size_t length, void* user) {
    static_cast<VtermScreen*>(user)->output_.append(bytes, length);
  }
};

namespace {

// libvterm marks the right half of a double-width glyph this way.
constexpr std::uint32_t kWideContinuation = 0xFFFFFFFFU;

// The default test comes first because a default colour also carries an ordinary index or RGB
// value, and would otherwise pass for an explicit one. Foreground and background have separate
// default flags.
TerminalColour colour_of(const VTermColor& c, bool background) {
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) {
    return TerminalColour::default_colour();
  }
  if (VTERM_COLOR_IS_INDEXED(&c)) return TerminalColour::indexed(c.indexed.idx);
  return TerminalColour::rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

}  // namespace

// Each byte after the first carries six bits under the mark 10. U+20AC takes the three-byte
// branch: 0x20AC >> 12 is 2, giving E2, then 82 and AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string to_string(const TerminalColour& colour) {
  char text[16];
  switch (colour.kind) {
    case TerminalColour::Kind::kDefault:
      return "default";
    case TerminalColour::Kind::kIndexed:
      std::snprintf(text, sizeof text, "index %d", colour.index);
      return text;
    case TerminalColour::Kind::kRgb:
      std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.red, colour.green, colour.blue);
      return text;
  }
  return "?";
}

// For failure messages: a bold A in palette colour 1 reads "U+0041 fg index 1 bg default bold".
// Width shows only when it is not 1.
std::string to_string(const TerminalCell& cell) {
  char glyph[16];
  std::snprintf(glyph, sizeof glyph, "U+%04X", static_cast<unsigned>(cell.glyph));
  std::string text = std::string(glyph) + " fg " + to_string(cell.fg) + " bg " + to_string(cell.bg);
  if (cell.width != 1) text += " width " + std::to_string(cell.width);
  if (cell.bold) text += " bold";
  if (cell.underline) text += " underline";
  if (cell.reverse) text += " reverse";
  if (cell.blink) text += " blink";
  return text;
}

// Lets two ways of drawing the same sight compare equal: palette colour 1 on 4 with reverse
// becomes plain 4 on 1. If either colour is the default, the cell comes back unchanged.
TerminalCell resolve_reverse(TerminalCell cell) {
  if (cell.reverse && cell.fg.kind != TerminalColour::Kind::kDefault &&
      cell.bg.kind != TerminalColour::Kind::kDefault) {
    std::swap(cell.fg, cell.bg);
    cell.reverse = false;
  }
  return cell;
}

// The order matters: UTF-8 is chosen before the reset that puts it into effect, the callbacks are
// connected so that the reset's cursor properties reach the fields, and counting starts last.
VtermScreen::VtermScreen(int rows, int columns) : rows_(rows), columns_(columns) {
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  connect();
  vterm_screen_reset(screen_, 1);
  counting_ = true;
}

VtermScreen::~VtermScreen() { vterm_free(vterm_); }

void VtermScreen::connect() {
  // libvterm keeps the pointer to this table rather than a copy, so the table must outlive the
  // terminal. Entries left null are simply not called.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &VtermCallbacks::settermprop;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_output_set_callback(vterm_, &VtermCallbacks::output, this);
}

void VtermScreen::set_utf8(bool utf8) {
  vterm_set_utf8(vterm_, utf8 ? 1 : 0);
  // libvterm picks its character decoding when it is reset.
  vterm_screen_reset(screen_, 1);
}

void VtermScreen::feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void VtermScreen::enable_alternate_screen() { vterm_screen_enable_altscreen(screen_, 1); }

void VtermScreen::resize(int rows, int columns) {
  // cell and row_text take their bounds from these two, so they must change together with
  // libvterm's size.
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
  vterm_screen_flush_damage(screen_);
}

TerminalCell VtermScreen::cell(int row, int column) const {
  TerminalCell result;
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return result;
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
  if (c.chars[0] == kWideContinuation) {
    result.glyph = kContinuation;
    result.width = 0;
  } else {
    // libvterm stores 0 for an erased cell. Only the first code point is taken, so combining marks
    // that follow it in the cell are left out.
    result.glyph = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
    result.width = c.width;
  }
  result.fg = colour_of(c.fg, false);
  result.bg = colour_of(c.bg, true);
  result.bold = c.attrs.bold != 0;
  result.underline = c.attrs.underline != 0;
  result.reverse = c.attrs.reverse != 0;
  result.blink = c.attrs.blink != 0;
  return result;
}

std::string VtermScreen::row_text(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    const TerminalCell c = cell(row, column);
    if (c.glyph != kContinuation) append_utf8(text, c.glyph);
  }
  return text;
}

TerminalColour VtermScreen::palette_rgb(std::uint8_t index) const {
  VTermColor colour;
  vterm_color_indexed(&colour, index);
  // Turns the indexed colour into RGB in place; before this call its rgb fields hold nothing
  // meaningful.
  vterm_screen_convert_color_to_rgb(screen_, &colour);
  return TerminalColour::rgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

int VtermScreen::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row;
}

int VtermScreen::cursor_column() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col;
}

std::string VtermScreen::take_output() {
  // The swap leaves output_ empty, so each answer is handed out once.
  std::string taken;
  taken.swap(output_);
  return taken;
}

}  // namespace wendril::test
