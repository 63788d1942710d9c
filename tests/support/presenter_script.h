// The presenter fuzzer's input read as a script: two bytes of terminal features, then operations
// that change the picture (cells, rectangles, text, whole screens, and what moves: a rectangle
// moved, rows scrolled, cells inserted or deleted in a row), present it, or make the terminal's
// content unknown. The fuzzer checks every picture presented in libvterm; the corpus replay test
// keeps the bytes, so that a change to the presenter that should send the same bytes is shown to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "wendril/terminal/picture.h"
#include "wendril/terminal/presenter.h"

namespace wendril::test {

// What the script's presenter writes to, and what is told each picture it presented.
class ScriptTerminal {
 public:
  virtual ~ScriptTerminal() = default;
  // Before anything else: the features the presenter was made with, and whether it was told the
  // terminal is exactly 80 x 25.
  virtual void start(const terminal::TerminalFeatures& features, bool exact_size) = 0;
  // Bytes something other than the presenter wrote; the presenter was then told the terminal's
  // content is unknown.
  virtual void foreign(std::string_view bytes) = 0;
  // `bytes` presented `picture`; `again` is what presenting the same picture once more sent.
  virtual void presented(const terminal::Picture& picture, const std::string& bytes,
                         const std::string& again) = 0;
};

// Plays the script `data` to its end (or 256 operations), presenting once more at the end.
void play_presenter_script(const std::uint8_t* data, std::size_t size, ScriptTerminal& terminal);

}  // namespace wendril::test
