// What the terminal host asks of a real emulator while a program runs, and gives back on the way
// out: Alt as Esc first (xterm's mode 1036), the keypad's application mode, and a screen cleared
// of its picture before leaving the alternate screen, so that an emulator that has none is left
// clean too.
#include <filesystem>
#include <fstream>
#include <string>

#include "demo_screen.h"
#include "real_terminal.h"
#include "screen_dump.h"
#include "temp_dir.h"

namespace wendril::test::x11 {
namespace {

std::string screen_text(const ScreenDump& dump) {
  std::string rows;
  for (int row = 0; row < terminal::kRows; ++row) rows += dump.row_text(row) + "\n";
  return rows;
}

// The demo in xterm, started by the shell `script` ("$0" names the demo), with `resources`.
TerminalOptions demo_in_xterm(const std::string& script, std::vector<std::string> resources) {
  TerminalOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", script, demo::demo_program()};
  options.cwd = demo::demo_folder();
  options.term = default_term(Emulator::kXterm);
  options.resources = std::move(resources);
  return options;
}

// Empty once the window shows the demo's main screen.
std::string demo_on_screen(const ScreenDump& dump) {
  return dump.row_text(0).starts_with("  <Enter>") ? "" : "row 0: " + dump.row_text(0);
}

class Modes : public RealTerminalTest, public ::testing::WithParamInterface<Emulator> {
 protected:
  // A shell that says `ready` once its terminal is raw, and `done` when the bytes of the keys
  // typed then are in a file.
  static std::string capture(const std::string& file, const std::string& ready,
                             const std::string& done) {
    return "stty raw -echo min 255 time 5; printf '" + ready +
           "\\r\\n'; dd bs=256 count=1 of=" + file + " 2>/dev/null; stty sane; printf '" + done +
           "\\n'; ";
  }

  ::testing::AssertionResult says(TerminalWindow& window, const std::string& text) {
    return shows(window, [&](const ScreenDump& dump) {
      const std::string rows = screen_text(dump);
      return rows.find(text) != std::string::npos ? "" : "no \"" + text + "\" on\n" + rows;
    });
  }
};

// The keys that the session's modes change, typed at a shell before the demo and after it: the
// same bytes both times.
TEST_P(Modes, KeysSendWhatTheySentBeforeOnceTheDemoHasEnded) {
  const std::vector<std::string> keys = {"alt+x", "KP_Add", "KP_Enter", "KP_Divide", "Up"};
  TerminalOptions options;
  options.program = "/bin/sh";
  options.args = {
      "-c",
      capture(folder_.path().string() + "/before", "type before", "typed before") + "\"$0\"; " +
          capture(folder_.path().string() + "/after", "type after", "typed after") + "sleep 60",
      demo::demo_program()};
  options.cwd = demo::demo_folder();
  options.term = default_term(GetParam());
  auto window = open(GetParam(), options);
  ASSERT_TRUE(says(*window, "type before"));
  window->type(keys);
  ASSERT_TRUE(says(*window, "<Enter> turns bounce on")) << "the demo";
  window->type({"Escape"});
  ASSERT_TRUE(says(*window, "type after"));
  window->type(keys);
  ASSERT_TRUE(says(*window, "typed after"));
  const std::string before = read_file(folder_.path().string() + "/before");
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(read_file(folder_.path().string() + "/after"), before);
}

// The cursor's shape and blink, as xterm reports them (DECRQSS for DECSCUSR, DECRQM for mode 12)
// at a shell before the demo and after it: the same both times. The demo shows its cursor, so it
// sets the shape while it runs; a steady cursor must not blink afterwards.
TEST_F(RealTerminalTest, TheCursorIsAsItWasOnceTheDemoHasEnded) {
  const auto ask = [&](const std::string& file) {
    return "stty raw -echo min 255 time 5; printf '\\033P$q q\\033\\\\\\033[?12$p'; dd bs=256 "
           "count=1 of=" +
           folder_.path().string() + "/" + file + " 2>/dev/null; stty sane; ";
  };
  auto window = open(Emulator::kXterm, demo_in_xterm(ask("before") + "\"$0\"; " + ask("after") +
                                                         "printf 'asked after\\n'; sleep 60",
                                                     {"cursorBlink: false"}));
  ASSERT_TRUE(shows(*window, demo_on_screen)) << "the demo";
  window->type({"Escape"});
  ASSERT_TRUE(shows(*window, [](const ScreenDump& dump) {
    const std::string rows = screen_text(dump);
    return rows.find("asked after") != std::string::npos ? "" : "the screen:\n" + rows;
  }));
  const std::string before = read_file(folder_.path().string() + "/before");
  EXPECT_NE(before.find("$r2 q"), std::string::npos) << "a steady block before the demo";
  EXPECT_EQ(read_file(folder_.path().string() + "/after"), before);
}

// xterm with titeInhibit keeps one screen, as GNU screen does without altscreen: what the demo
// drew must not stay there.
TEST_F(RealTerminalTest, NothingOfThePictureStaysWhereThereIsNoAlternateScreen) {
  auto window = open(
      Emulator::kXterm,
      demo_in_xterm("printf 'before the demo\\n'; \"$0\"; printf 'after the demo\\n'; sleep 60",
                    {"titeInhibit: true"}));
  ASSERT_TRUE(shows(*window, demo_on_screen)) << "the demo";
  window->type({"Escape"});
  EXPECT_TRUE(shows(*window, [](const ScreenDump& dump) {
    const std::string rows = screen_text(dump);
    const bool clean = rows.find("after the demo") != std::string::npos &&
                       rows.find("Quillmoor") == std::string::npos &&
                       rows.find("ABCDEFG") == std::string::npos;
    return clean ? "" : "the screen:\n" + rows;
  }));
}

// GNU screen without altscreen (its default) keeps one screen too, inside a real xterm.
TEST_F(RealTerminalTest, NothingOfThePictureStaysInGnuScreenWithoutAltscreen) {
  const std::string sockets = folder_.path().string() + "/screens";
  std::filesystem::create_directory(sockets);
  std::filesystem::permissions(sockets, std::filesystem::perms::owner_all);
  // screen detaches when its window closes and lives on in a session of its own: the session in
  // this test's own socket folder is ended when the test ends, whatever its outcome.
  struct QuitScreen {
    std::string sockets;
    ~QuitScreen() {
      run_command({"/usr/bin/screen", "-X", "quit"},
                  {"SCREENDIR=" + sockets, "PATH=/usr/bin:/bin"});
    }
  } quit_screen{sockets};
  std::ofstream(folder_.path().string() + "/screenrc") << "startup_message off\nautodetach off\n"
                                                          "altscreen off\n";
  TerminalOptions options;
  options.program = "/usr/bin/screen";
  options.args = {"-c",
                  folder_.path().string() + "/screenrc",
                  "/bin/sh",
                  "-c",
                  "printf 'before the demo\\n'; \"$0\"; printf 'after the demo\\n'; sleep 60",
                  demo::demo_program()};
  options.cwd = demo::demo_folder();
  options.term = default_term(Emulator::kXterm);
  options.env = {"SCREENDIR=" + sockets};
  auto window = open(Emulator::kXterm, options);
  ASSERT_TRUE(shows(*window, demo_on_screen)) << "the demo";
  window->type({"Escape"});
  EXPECT_TRUE(shows(*window, [](const ScreenDump& dump) {
    const std::string rows = screen_text(dump);
    const bool clean = rows.find("after the demo") != std::string::npos &&
                       rows.find("Quillmoor") == std::string::npos &&
                       rows.find("ABCDEFG") == std::string::npos;
    return clean ? "" : "the screen:\n" + rows;
  }));
}

INSTANTIATE_TEST_SUITE_P(RealTerminals, Modes,
                         ::testing::Values(Emulator::kXterm, Emulator::kUrxvt),
                         [](const ::testing::TestParamInfo<Emulator>& param) {
                           return emulator_name(param.param);
                         });

}  // namespace
}  // namespace wendril::test::x11
