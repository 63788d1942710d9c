// The input is a presenter script (presenter_script.h). After every present, libvterm terminals of
// 80 x 25 and 100 x 30 (only the first where the presenter is told the terminal is 80 x 25) must
// show the picture exactly, and presenting it again must send nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "picture_check.h"
#include "presenter_script.h"
#include "vterm_screen.h"
#include "wendril/terminal/picture.h"
#include "wendril/terminal/presenter.h"

namespace {

using wendril::terminal::Picture;
using wendril::terminal::TerminalFeatures;
using wendril::test::VtermScreen;

class CheckedTerminals final : public wendril::test::ScriptTerminal {
 public:
  void start(const TerminalFeatures& features, bool exact_size) override {
    features_ = features;
    exact_size_ = exact_size;
    feed("\x1b[?7l");  // as the host sets it up
  }
  void foreign(std::string_view bytes) override { feed(bytes); }
  void presented(const Picture& picture, const std::string& bytes,
                 const std::string& again) override {
    feed(bytes);
    for (const VtermScreen* s : {&narrow_, &wide_}) {
      if (exact_size_ && s == &wide_) continue;
      const std::string differences = wendril::test::compare_screen(*s, picture, features_);
      if (!differences.empty()) {
        std::fprintf(stderr, "%d x %d terminal differs:\n%s", s->rows(), s->columns(),
                     differences.c_str());
        std::abort();
      }
    }
    if (!again.empty()) {
      std::fprintf(stderr, "the same picture again sent %zu bytes\n", again.size());
      std::abort();
    }
  }

 private:
  void feed(std::string_view bytes) {
    narrow_.feed(bytes);
    wide_.feed(bytes);
  }

  TerminalFeatures features_;
  bool exact_size_ = false;
  VtermScreen narrow_{25, 80};
  VtermScreen wide_{30, 100};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckedTerminals terminals;
  wendril::test::play_presenter_script(data, size, terminals);
  return 0;
}
