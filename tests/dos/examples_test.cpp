// The examples on both machines: the DOS builds (WVIEW.COM, WMENU.COM, WTYPE.COM, WKEYS.COM in
// DOSBox, whose runtime dumps the display at exit) and the Linux builds of the same sources on the
// stand-in PC, given the same keys, must leave the same display memory and cursor.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "dosbox.h"
#include "support/library_reset.h"
#include "support/temp_dir.h"
#include "typed_key.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"

// The examples' mains, compiled into this test under names of their own.
int wendril_example_view_main(int argc, char** argv);
int wendril_example_menu_main();
int wendril_example_type_main();
int wendril_example_keys_main();

namespace wendril::test {
namespace {

using namespace std::chrono_literals;

constexpr TypedKey kPageDown{"Next", "\x1b[6~"};
constexpr TypedKey kPageUp{"Prior", "\x1b[5~"};
constexpr TypedKey kTab{"Tab", "\t"};
constexpr TypedKey kBackspace{"BackSpace", "\x7f"};
constexpr TypedKey kF5{"F5", "\x1b[15~"};
constexpr TypedKey kLetterQ{"q", "q"};
constexpr TypedKey kLetterH{"h", "h"};
constexpr TypedKey kLetterI{"i", "i"};
constexpr TypedKey kDigit7{"7", "7"};

// The file the viewer shows: DOS line ends, tabs, more lines than the screen has.
constexpr const char* kSampleName = "SAMPLE.TXT";
std::string sample_text() {
  std::string text;
  for (int i = 1; i <= 40; ++i) {
    text +=
        "line " + std::to_string(i) + "\tcolumn\t" + std::string(static_cast<std::size_t>(i), '*');
    text += "\r\n";
  }
  return text;
}

struct Script {
  const char* name;
  const char* program;         // the DOS program
  bool takes_file;             // given SAMPLE.TXT
  int (*run_on_linux)();       // the example's Linux main on the stand-in
  std::vector<TypedKey> keys;  // the last ends the program
};
void PrintTo(const Script& script, std::ostream* out) { *out << script.name; }

int view_sample() {
  char program[] = "wendril-view";
  char file[] = "SAMPLE.TXT";
  char* argv[] = {program, file, nullptr};
  return wendril_example_view_main(2, argv);
}

std::vector<Script> scripts() {
  return {
      {"view",
       "WVIEW.COM",
       true,
       view_sample,
       {kDown, kDown, kPageDown, kUp, kPageDown, kPageDown, kPageUp, kDown, kLetterQ}},
      {"menu",
       "WMENU.COM",
       false,
       wendril_example_menu_main,
       {kDown, kDown, kEnter, kEsc, kUp, kEnter, kEsc, kEsc}},
      {"type",
       "WTYPE.COM",
       false,
       wendril_example_type_main,
       {kLetterH, kLetterI, kTab, kDigit7, kBackspace, kEnter, kSpace, kLetterQ, kEsc}},
      {"keys",
       "WKEYS.COM",
       false,
       wendril_example_keys_main,
       {kLetterH, kUp, kF5, kTab, kEnter, kEsc, kEsc}},
  };
}

DisplayDump run_in_dosbox(const Script& script) {
  DosBox dosbox({.keyboard = true});
  dosbox.copy_in(dos_program_folder() / script.program, script.program);
  std::string command = script.program;
  if (script.takes_file) {
    std::ofstream(dosbox.drive() / kSampleName, std::ios::binary) << sample_text();
    command += std::string(" ") + kSampleName;
  }
  dosbox.start({"set WENDRIL_DUMP=C:\\DUMP.BIN", "echo.> STARTED", command});
  if (!dosbox.wait_for_file("STARTED", 20s)) {
    throw std::runtime_error("DOSBox did not come to the program\n" + dosbox.log());
  }
  std::this_thread::sleep_for(300ms);
  std::vector<std::string> names;
  for (const TypedKey& k : script.keys) names.emplace_back(k.xdotool);
  dosbox.type(names, 60ms);
  if (!dosbox.wait_for_exit(20s)) {
    throw std::runtime_error(std::string(script.name) + " did not end\n" + dosbox.log());
  }
  DisplayDump dump;
  if (!parse_dump(dosbox.read("DUMP.BIN"), dump)) {
    throw std::runtime_error("no display dump\n" + dosbox.log());
  }
  return dump;
}

terminal::Picture run_on_the_stand_in(const Script& script) {
  test::TempDir folder("wendril-example");
  std::ofstream(folder.path() / kSampleName, std::ios::binary) << sample_text();
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  reset_library();
  pc::HeadlessHost& host = pc::install_headless(3);
  for (const TypedKey& k : script.keys) {
    host.pause(4);
    host.type(stored_word(k));
  }
  script.run_on_linux();
  std::filesystem::current_path(was);
  return pc::snapshot();
}

class DosBoxExample : public ::testing::TestWithParam<Script> {};

TEST_P(DosBoxExample, LeavesTheDisplayTheStandInLeaves) {
  const Script& script = GetParam();
  const DisplayDump dump = run_in_dosbox(script);
  const terminal::Picture picture = run_on_the_stand_in(script);
  EXPECT_EQ(dump.mode, 3);
  int differing = 0;
  for (std::size_t i = 0; i < dump.cells.size(); ++i) {
    if (dump.cells[i] == picture.cells[i]) continue;
    if (++differing <= 12) {
      ADD_FAILURE() << "(" << i / 80 << "," << i % 80 << "): DOSBox " << std::hex << dump.cells[i]
                    << ", stand-in " << picture.cells[i];
    }
  }
  EXPECT_EQ(differing, 0);
  // What the program left is there to compare (endwin leaves the last picture in place).
  int written = 0;
  for (const std::uint16_t cell : dump.cells) written += (cell & 0xFF) > ' ' ? 1 : 0;
  RecordProperty("cells_written", written);
  EXPECT_GT(written, 20);
  EXPECT_EQ(dump.cursor_row, picture.cursor_row);
  EXPECT_EQ(dump.cursor_column, picture.cursor_column);
  EXPECT_EQ((dump.cursor_start & 0x20) == 0, picture.cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(Examples, DosBoxExample, ::testing::ValuesIn(scripts()),
                         [](const ::testing::TestParamInfo<Script>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace wendril::test
