// The editor of wendril-edit, apart from its main, so that a test can run it on the headless PC.
#pragma once

#include <string>
#include <vector>

namespace wendril::examples {

// A text file as lines of bytes (code page 437 characters), without their line ends.
struct TextBuffer {
  std::vector<std::string> lines{std::string()};  // never empty
  bool final_newline = true;                      // the file ends with a line end
};

// Reads the file; false with `error` set when it cannot be read. A file that does not exist yet is
// an empty buffer (and `is_new` says so).
bool load_text(const std::string& path, TextBuffer& buffer, bool& is_new, std::string& error);
// Writes the buffer to the file, every byte as it was read; false with `error` set on failure.
bool save_text(const std::string& path, const TextBuffer& buffer, std::string& error);

// Edits the file on the screen until the user quits: initscr, the editing, endwin. Returns the
// program's exit status: 0, or 1 when the file cannot be read (said on standard error, before the
// screen is taken).
int run_editor(const std::string& path);

}  // namespace wendril::examples
