// wendril-edit's editor: the file's lines on rows 0-23, a status line on row 24.
//
// The screen follows the buffer with the operations a curses programmer knows: a typed character is
// winsch, Backspace and Del are wdelch, Enter opens a row with winsertln, a joined or deleted line
// closes one with wdeleteln, and the view moves a line at a time with wscrl, so that a refresh
// writes only what changed (and a terminal is sent shifts of what it already shows).
#include "editor.h"

#include <wendril/cp437.h>
#include <wendril/screen.h>

#include <algorithm>
#include <cstdio>

#include "editor_file.h"

namespace wendril::examples {
namespace {

constexpr std::int16_t kTextRows = 24;
constexpr std::size_t kWidth = 80;
// The cursor stays on the screen, so typing stops at 79 characters a line. A longer line read from
// the file keeps every byte; the screen shows its first 80.
constexpr std::size_t kLongestTyped = 79;
constexpr int kEsc = 0x1B;
constexpr int kCtrlY = 0x19;  // delete the line
constexpr int kCtrlBackspace = 0x7F;

// Stores byte `ch` at (row, column) as its glyph. waddch acts on backspace, tab, newline and
// carriage return instead of storing them, so those are stored as cells and the change touched:
// the screen shows every byte of the file as its own character.
void put_glyph(Window* win, std::int16_t row, std::int16_t column, unsigned char ch) {
  if (ch == '\b' || ch == '\t' || ch == '\n' || ch == '\r') {
    win->line[row][column] = static_cast<Cell>(win->attrs | ch);
    touch_region(win, row, column, row, column);
    return;
  }
  mvwaddch(win, row, column, static_cast<Cell>(ch));
}

class Editor {
 public:
  Editor(std::string path, TextBuffer buffer, std::string message)
      : path_(std::move(path)), buffer_(std::move(buffer)), message_(std::move(message)) {}

  void run() {
    text_ = newwin(kTextRows, 0, 0, 0);
    status_ = newwin(1, 0, kTextRows, 0);
    set_window_flag(text_, 1, WF_KEYPAD);
    set_window_flag(status_, 1, WF_LEAVE);
    status_->attrs = attr(BLACK, LIGHTGRAY);  // reverse video, on a monochrome display too
    show_page();
    for (;;) {
      show();
      const int key = wgetch(text_);
      if (key == 0 && pending_key != 0) {
        (void)wgetch(text_);  // an extended key without a key code: nothing to do
        continue;
      }
      message_.clear();
      if (key == kEsc) {
        if (!modified_ || confirm_drop()) return;
        continue;
      }
      act(key);
    }
  }

 private:
  std::vector<std::string>& lines() { return buffer_.lines; }
  std::string& current() { return lines()[line_]; }
  [[nodiscard]] std::int16_t row_of(std::size_t index) const {
    return static_cast<std::int16_t>(static_cast<long>(index) - static_cast<long>(top_));
  }
  [[nodiscard]] static bool on_screen(std::int16_t row) { return row >= 0 && row < kTextRows; }

  void act(int key) {
    switch (key) {
      case KEY_UP:
        if (line_ > 0) go_to(line_ - 1, column_);
        break;
      case KEY_DOWN:
        go_to(line_ + 1, column_);
        break;
      case KEY_LEFT:
        if (column_ > 0) go_to(line_, column_ - 1);
        break;
      case KEY_RIGHT:
        go_to(line_, column_ + 1);
        break;
      case KEY_HOME:
        go_to(line_, 0);
        break;
      case KEY_END:
        go_to(line_, current().size());
        break;
      case KEY_PPAGE:
        go_to(line_ > kTextRows - 1 ? line_ - (kTextRows - 1) : 0, column_);
        break;
      case KEY_NPAGE:
        go_to(line_ + kTextRows - 1, column_);
        break;
      case KEY_F(2):
        save();
        break;
      case KEY_ENTER:
        split_line();
        break;
      case KEY_BACKSPACE:
      case kCtrlBackspace:
        backspace();
        break;
      case KEY_DC:
        delete_character();
        break;
      case kCtrlY:
        delete_line();
        break;
      default:
        if (key >= 0x20 && key <= 0xFF) insert_character(static_cast<unsigned char>(key));
        break;
    }
  }

  // The line of the file on a row of the text window, or a blank row past its end.
  void show_row(std::int16_t row) {
    const std::size_t index = top_ + static_cast<std::size_t>(row);
    const std::string empty;
    const std::string& text = index < lines().size() ? lines()[index] : empty;
    const std::size_t shown = std::min(text.size(), kWidth);
    for (std::size_t c = 0; c < shown; ++c) {
      put_glyph(text_, row, static_cast<std::int16_t>(c), static_cast<unsigned char>(text[c]));
    }
    if (shown < kWidth) {
      wmove(text_, row, static_cast<std::int16_t>(shown));
      wclrtoeol(text_);
    }
  }

  void show_page() {
    for (std::int16_t row = 0; row < kTextRows; ++row) show_row(row);
  }

  // Where the cursor stands, the file's name in what room is left, and the keys (or a message).
  void show_status() {
    constexpr std::int16_t kRightColumn = 46;  // the keys' 33 characters end in column 78
    werase(status_);
    mvwprintw(status_, 0, 1, "line %zu/%zu col %zu%s  ", line_ + 1, lines().size(), column_ + 1,
              modified_ ? " modified" : "");
    write_name(status_, path_, kRightColumn - 1 - status_->curx);
    if (message_.empty()) {
      mvwaddstr(status_, 0, kRightColumn, "F2 save  Esc quit  ^Y delete line");
    } else {
      write_at(status_, 0, kRightColumn, message_.c_str());
    }
  }

  // Status first, text last: the cursor goes where the text window's is. getch does not refresh,
  // so this comes before every key.
  void show() {
    show_status();
    wnoutrefresh(status_);
    wmove(text_, row_of(line_), static_cast<std::int16_t>(column_));
    wnoutrefresh(text_);
    doupdate();
  }

  // A file's name is UTF-8 on Linux: each character as its code page 437 cell ('?' where the code
  // page has none). A name longer than the room keeps its end, where the file's own name is,
  // after a '<'.
  static void write_name(Window* win, const std::string& name, int room) {
    std::vector<std::size_t> starts;  // where each character begins
    for (const char* p = name.c_str(); *p != '\0';) {
      starts.push_back(static_cast<std::size_t>(p - name.c_str()));
      (void)utf8_to_cp437(p);
    }
    if (room <= 0) return;
    const auto count = static_cast<int>(starts.size());
    if (count <= room) {
      waddstr_utf8(win, name.c_str());
      return;
    }
    const int kept = room - 1;  // after the '<'
    waddch(win, '<');
    if (kept > 0) waddstr_utf8(win, name.c_str() + starts[static_cast<std::size_t>(count - kept)]);
  }

  static void write_at(Window* win, std::int16_t y, std::int16_t x, const char* text) {
    if (wmove(win, y, x) == OK) waddnstr(win, text, static_cast<int>(kWidth) - x);
  }

  // Moves the view by a line (wscrl) or, further, to a new page, so that line_ is on the screen.
  void keep_in_view() {
    const std::int16_t row = row_of(line_);
    if (on_screen(row)) return;
    if (row == -1 || row == kTextRows) {
      const int lines_up = row < 0 ? -1 : 1;
      set_window_flag(text_, 1, WF_SCROLL);
      wscrl(text_, lines_up);
      set_window_flag(text_, 0, WF_SCROLL);
      top_ = lines_up < 0 ? top_ - 1 : top_ + 1;
      show_row(lines_up < 0 ? 0 : kTextRows - 1);
      return;
    }
    top_ = row < 0 ? line_ : line_ - (kTextRows - 1);
    show_page();
  }

  // The cursor to a line and column, each held to what there is.
  void go_to(std::size_t line, std::size_t column) {
    line_ = std::min(line, lines().size() - 1);
    column_ = std::min({column, current().size(), kLongestTyped});
    keep_in_view();
  }

  void changed() { modified_ = true; }

  // Column 79 of a line longer than the screen, after a cell of it moved.
  void show_last_column(std::int16_t row) {
    const std::string& text = current();
    if (text.size() >= kWidth) {
      put_glyph(text_, row, static_cast<std::int16_t>(kWidth - 1),
                static_cast<unsigned char>(text[kWidth - 1]));
    }
  }

  void insert_character(unsigned char ch) {
    if (current().size() >= kLongestTyped) {
      beep();
      return;
    }
    current().insert(column_, 1, static_cast<char>(ch));
    wmove(text_, row_of(line_), static_cast<std::int16_t>(column_));
    winsch(text_, ch);
    ++column_;
    changed();
  }

  // The line below joins this one; its row closes up, and the row that comes in at the bottom is
  // drawn.
  void join_next_line() {
    current() += lines()[line_ + 1];
    lines().erase(lines().begin() + static_cast<std::ptrdiff_t>(line_ + 1));
    const auto below = static_cast<std::int16_t>(row_of(line_) + 1);
    if (on_screen(below)) {
      wmove(text_, below, 0);
      wdeleteln(text_);
      show_row(kTextRows - 1);
    }
    show_row(row_of(line_));
    changed();
  }

  void backspace() {
    if (column_ > 0) {
      --column_;
      current().erase(column_, 1);
      wmove(text_, row_of(line_), static_cast<std::int16_t>(column_));
      wdelch(text_);
      show_last_column(row_of(line_));
      changed();
      return;
    }
    if (line_ == 0) return;
    // The line joins the one above: from the one above, as Del at its end does.
    const std::size_t joint = lines()[line_ - 1].size();
    --line_;
    keep_in_view();
    join_next_line();
    column_ = std::min(joint, kLongestTyped);
  }

  void delete_character() {
    if (column_ < current().size()) {
      current().erase(column_, 1);
      wmove(text_, row_of(line_), static_cast<std::int16_t>(column_));
      wdelch(text_);
      show_last_column(row_of(line_));
      changed();
    } else if (line_ + 1 < lines().size()) {
      join_next_line();
    }
  }

  // Enter: the rest of the line goes to a new line below, on a row opened for it.
  void split_line() {
    const std::string rest = current().substr(column_);
    current().erase(column_);
    lines().insert(lines().begin() + static_cast<std::ptrdiff_t>(line_ + 1), rest);
    show_row(row_of(line_));
    const auto below = static_cast<std::int16_t>(row_of(line_) + 1);
    if (on_screen(below)) {
      wmove(text_, below, 0);
      winsertln(text_);
      show_row(below);
    }
    changed();
    go_to(line_ + 1, 0);
  }

  void delete_line() {
    changed();
    if (lines().size() == 1) {
      current().clear();
      show_row(0);
      go_to(0, 0);
      return;
    }
    lines().erase(lines().begin() + static_cast<std::ptrdiff_t>(line_));
    wmove(text_, row_of(line_), 0);
    wdeleteln(text_);
    show_row(kTextRows - 1);
    go_to(line_, column_);
  }

  void save() {
    std::string error;
    if (!save_text(path_, buffer_, error)) {
      message_ = "not saved: " + error;
      beep();
      return;
    }
    modified_ = false;
    message_ = "saved, " + std::to_string(lines().size()) + " lines";
  }

  // Esc with changes not saved: asks on the status line; only y drops them.
  bool confirm_drop() {
    message_ = "Drop the changes? y/n";
    show();
    int key = wgetch(text_);
    if (key == 0 && pending_key != 0) key = wgetch(text_);
    if (key == 'y' || key == 'Y') return true;
    message_ = "kept";
    return false;
  }

  std::string path_;
  TextBuffer buffer_;
  std::string message_;
  bool modified_ = false;
  std::size_t top_ = 0;     // the line on row 0
  std::size_t line_ = 0;    // the cursor's line
  std::size_t column_ = 0;  // the cursor's column
  Window* text_ = nullptr;
  Window* status_ = nullptr;
};

}  // namespace

bool load_text(const std::string& path, TextBuffer& buffer, bool& is_new, std::string& error) {
  const FileKind kind = file_kind(path.c_str());
  is_new = kind == FileKind::kMissing;
  buffer = TextBuffer{};
  if (is_new) return true;
  if (kind != FileKind::kRegular) {
    error = "not a regular file";
    return false;
  }
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    error = "cannot be read";
    return false;
  }
  std::string content;
  char block[512];
  for (std::size_t got = 0; (got = std::fread(block, 1, sizeof block, in)) > 0;) {
    content.append(block, got);
  }
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    error = "cannot be read";
    return false;
  }
  buffer.lines.clear();
  std::size_t start = 0;
  for (std::size_t end = content.find('\n'); end != std::string::npos;
       end = content.find('\n', start)) {
    buffer.lines.push_back(content.substr(start, end - start));
    start = end + 1;
  }
  // What follows the last line end is a last line without one (nothing, for a file that ends
  // with a line end, or for an empty file).
  buffer.final_newline = !content.empty() && start == content.size();
  if (start < content.size() || buffer.lines.empty()) buffer.lines.push_back(content.substr(start));
  return true;
}

bool save_text(const std::string& path, const TextBuffer& buffer, std::string& error) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  bool written = out != nullptr;
  for (std::size_t i = 0; written && i < buffer.lines.size(); ++i) {
    const std::string& line = buffer.lines[i];
    written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
    if (written && (i + 1 < buffer.lines.size() || buffer.final_newline)) {
      written = std::fputc('\n', out) != EOF;
    }
  }
  if (out != nullptr && std::fclose(out) != 0) written = false;
  if (!written) {
    error = "cannot write the file";
    return false;
  }
  return true;
}

int run_editor(const std::string& path) {
  TextBuffer buffer;
  bool is_new = false;
  std::string error;
  if (!load_text(path, buffer, is_new, error)) {
    std::fprintf(stderr, "wendril-edit: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  initscr();
  Editor(path, std::move(buffer), is_new ? "new file" : "").run();
  endwin();
  return 0;
}

}  // namespace wendril::examples
