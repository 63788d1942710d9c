// F1: the help page, its file format, and help files that are missing, odd or hostile.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "demo_fixture.h"

namespace wendril::test {
namespace {

struct Text {
  int row, column;
  std::string text;
  std::uint8_t attr = 0x07;
};

// A blank page with these texts on it.
Picture page_with(const std::vector<Text>& texts) {
  Picture p = blank_screen();
  for (const Text& t : texts) put_text(p, t.row, t.column, t.text, t.attr);
  return p;
}

class DemoHelpTest : public DemoTest {
 protected:
  // Shows the page read from `bytes`, leaves it with a letter and ends the demo; returns the page
  // as shown, having checked that the screen under it came back.
  Picture page_of(std::string_view bytes) {
    options_.help_file = dir_.write("page.hlp", bytes).string();
    press(kF1);
    press(kLetterX);
    press(kEsc);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(waits().size(), 3U);
    if (waits().size() != 3) return {};
    EXPECT_FALSE(waits()[1].picture.cursor_visible());
    EXPECT_EQ(cell_differences(waits()[2].picture, main_screen({5, 5}, kWelcome)), "");
    return waits()[1].picture;
  }

  test::TempDir dir_;
};

struct PageCase {
  std::string name;
  std::string bytes;
  std::vector<Text> expected;
};

std::vector<PageCase> page_cases() {
  std::vector<PageCase> cases = {
      {"hello", "Hello", {{0, 3, "Hello"}}},
      {"reverse_video_until_normal", "\x12Key\x0E after", {{0, 3, "Key", 0x70}, {0, 6, " after"}}},
      {"bold_heading", "\x02Title\x0E\nText", {{0, 3, "Title", 0x0F}, {1, 3, "Text"}}},
      // Bold, reverse, underline and blink accumulate; 0x0E removes them all.
      {"attributes_accumulate",
       "\x02\x12"
       "A\x15"
       "B\x06"
       "C\x0E"
       "D",
       {{0, 3, "A", 0x78}, {0, 4, "B", 0x79}, {0, 5, "C", 0xF9}, {0, 6, "D"}}},
      // Blink alone has no colour bits: it is shown light grey, blinking.
      {"underline_and_blink", "\x15U\x0E\x06K", {{0, 3, "U", 0x01}, {0, 4, "K", 0x87}}},
      {"nothing_after_end_of_page", "Shown\x0CHidden\nMore", {{0, 3, "Shown"}}},
      {"end_of_page_first", "\x0CHidden", {}},
      {"ctrl_z_ends_the_data", "Shown\x1AHidden\nMore", {{0, 3, "Shown"}}},
      {"empty_file", "", {}},
      {"lf_lines", "One\nTwo\n\nFour\n", {{0, 3, "One"}, {1, 3, "Two"}, {3, 3, "Four"}}},
      {"crlf_lines_as_lf",
       "One\r\nTwo\r\n\r\nFour\r\n",
       {{0, 3, "One"}, {1, 3, "Two"}, {3, 3, "Four"}}},
      // Carriage returns are dropped before they reach waddch, wherever they stand.
      {"lone_cr_dropped", "Ab\rC", {{0, 3, "AbC"}}},
      // Tab at column 4 goes on to column 8.
      {"tab", "A\tB", {{0, 3, "A"}, {0, 8, "B"}}},
      {"long_line_wraps_to_column_0",
       std::string(80, 'x'),
       {{0, 3, std::string(77, 'x')}, {1, 0, "xxx"}}},
  };

  PageCase longer{"longer_than_the_screen_is_cut", "", {}};
  for (int line = 1; line <= 30; ++line) {
    const std::string text = "Line " + std::to_string(line);
    longer.bytes += text + "\n";
    if (line <= 25) longer.expected.push_back({line - 1, 3, text});
  }
  cases.push_back(longer);

  // 1997 characters fill the page from (0, 3) to the last cell; the next one cannot be stored,
  // and reading stops there instead of overwriting the last cell.
  PageCase full{"full_page_stops", std::string(1997, 'a') + "ZZZ", {{0, 3, std::string(77, 'a')}}};
  for (int row = 1; row < terminal::kRows; ++row) {
    full.expected.push_back({row, 0, std::string(80, 'a')});
  }
  cases.push_back(full);
  return cases;
}

class DemoHelpPage : public DemoHelpTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(DemoHelpPage, ShowsTheFileInItsFormat) {
  const Picture page = page_of(GetParam().bytes);
  EXPECT_EQ(cell_differences(page, page_with(GetParam().expected)), "");
}

INSTANTIATE_TEST_SUITE_P(Files, DemoHelpPage, ::testing::ValuesIn(page_cases()), CaseName());

// The file is opened once; when that fails, later requests show the blank page.
TEST_F(DemoHelpTest, MissingFileGivesTheErrorAndThenTheBlankPage) {
  options_.help_file = (dir_.path() / "missing.hlp").string();
  press(kF1);
  press(kF1);
  press(kLetterX);
  press(kEsc);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(waits().size(), 4U);
  EXPECT_EQ(cell_differences(waits()[1].picture, main_screen({5, 5}, kHelpError)), "");
  EXPECT_EQ(cell_differences(waits()[2].picture, blank_screen()), "");
  EXPECT_EQ(cell_differences(waits()[3].picture, main_screen({5, 5}, kHelpError)), "");
}

struct UnopenableCase {
  const char* name;
  std::filesystem::path (*make)(const test::TempDir&);
};

const UnopenableCase kUnopenable[] = {
    {"directory", [](const test::TempDir& d) { return d.path(); }},
    {"path_through_a_file",
     [](const test::TempDir& d) { return d.write("plain", "text") / "wendril.hlp"; }},
    {"unreadable_file",
     [](const test::TempDir& d) {
       const std::filesystem::path file = d.write("locked.hlp", "Secret");
       std::filesystem::permissions(file, std::filesystem::perms::none);
       return file;
     }},
};

class DemoUnopenableHelp : public DemoHelpTest,
                           public ::testing::WithParamInterface<UnopenableCase> {};

// Root reads a file whatever its permissions: the demo then runs as nobody, as a user would.
class AsAnotherUser {
 public:
  AsAnotherUser() {
    if (::geteuid() != 0) return;
    constexpr uid_t kNobody = 65534;
    changed_ = ::seteuid(kNobody) == 0;
  }
  ~AsAnotherUser() {
    if (changed_) [[maybe_unused]]
      const int back = ::seteuid(0);
  }
  AsAnotherUser(const AsAnotherUser&) = delete;
  AsAnotherUser& operator=(const AsAnotherUser&) = delete;
  [[nodiscard]] bool cannot_read(const std::filesystem::path& file) const {
    return !std::ifstream(file).good();
  }

 private:
  bool changed_ = false;
};

TEST_P(DemoUnopenableHelp, GivesTheErrorMessage) {
  const std::filesystem::path file = GetParam().make(dir_);
  options_.help_file = file.string();
  press(kF1);
  press(kEsc);
  const AsAnotherUser user;
  if (std::string(GetParam().name) == "unreadable_file") {
    ASSERT_TRUE(user.cannot_read(file)) << "the file can be read: nothing is tested";
  }
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(waits().size(), 2U);
  EXPECT_EQ(cell_differences(waits()[1].picture, main_screen({5, 5}, kHelpError)), "");
}

INSTANTIATE_TEST_SUITE_P(Files, DemoUnopenableHelp, ::testing::ValuesIn(kUnopenable), CaseName());

TEST_F(DemoHelpTest, SecondRequestShowsThePageWithoutReadingTheFileAgain) {
  options_.help_file = dir_.write("page.hlp", "First").string();
  press(kF1);
  press(kLetterX);
  press(kF1);
  press(kLetterX);
  press(kEsc);
  // While the demo waits in the main loop after the first page, the file changes.
  host().before_wait = [&](std::size_t wait) {
    if (wait == 2) dir_.write("page.hlp", "Second");
  };
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(waits().size(), 5U);
  EXPECT_EQ(cell_differences(waits()[1].picture, page_with({{0, 3, "First"}})), "");
  EXPECT_EQ(cell_differences(waits()[3].picture, page_with({{0, 3, "First"}})), "");
}

// The page puts back whatever the screen showed: here a moved box and the F2 message.
TEST_F(DemoHelpTest, PageLeavesTheScreenAsItWas) {
  options_.help_file = dir_.write("page.hlp", "Hello").string();
  press(kDown);
  press(kRight, 2);
  press(kF2);
  press(kF1);
  press(kLetterX);
  press(kEsc);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(waits().size(), 7U);
  EXPECT_EQ(cell_differences(waits()[5].picture, page_with({{0, 3, "Hello"}})), "");
  EXPECT_EQ(cell_differences(waits()[6].picture, main_screen({6, 7}, kBiosMessage)), "");
  EXPECT_FALSE(waits()[6].picture.cursor_visible());
}

// Alt-X is not translated for the help window (no WF_META): its scan code stays for the main
// loop, where wgetch returns it as a character that the demo does not handle.
TEST_F(DemoHelpTest, AltXLeavesThePageAndEndsTheDemo) {
  options_.help_file = dir_.write("page.hlp", "Hello").string();
  press(kF1);
  press(kAltX);
  press(kUp);  // never read
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(script().keys_left(), 1U);
  ASSERT_EQ(waits().size(), 2U);
  EXPECT_EQ(cell_differences(waits()[1].picture, page_with({{0, 3, "Hello"}})), "");
  const Picture after = pc::snapshot();
  EXPECT_EQ(cell_differences(after, main_screen({5, 5}, kWelcome)), "");
  EXPECT_TRUE(after.cursor_visible());
  EXPECT_EQ(after.cursor_row, 24);
  EXPECT_EQ(after.cursor_column, 1);
}

// A cursor key is translated for the help window and taken whole: nothing of it moves the box.
TEST_F(DemoHelpTest, CursorKeyLeavingThePageIsTakenWhole) {
  options_.help_file = dir_.write("page.hlp", "Hello").string();
  press(kF1);
  press(kUp);
  press(kEsc);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(script().keys_left(), 0U);
  ASSERT_EQ(waits().size(), 3U);
  EXPECT_EQ(cell_differences(waits()[2].picture, main_screen({5, 5}, kWelcome)), "");
}

// The page that ships with the demo fits the screen: no line wraps (nothing in columns 0 to 2),
// its last line is on the page, and it names every key in reverse video.
TEST_F(DemoHelpTest, ShippedPageFitsTheScreenAndNamesEveryKey) {
  press(kF1);
  press(kLetterX);
  press(kEsc);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(waits().size(), 3U);
  const Picture& page = waits()[1].picture;
  for (int row = 0; row < terminal::kRows; ++row) {
    EXPECT_EQ(text_at(page, row, 0, 3), "   ") << "row " << row;
  }
  EXPECT_EQ(text_at(page, 0, 3, 12), "Wendril demo");
  EXPECT_EQ(page.at(0, 3), 0x0F57);  // a bold heading
  const std::string last = "Press any key to go back to the demo.";
  EXPECT_EQ(text_at(page, 24, 3, static_cast<int>(last.size())), last);

  // Every key name, with a blank either side, in reverse video somewhere on the page.
  for (const std::string key : {"Up", "Down", "Left", "Right", "Enter", "F1", "F2", "Esc"}) {
    const std::string cells = " " + key + " ";
    const int width = static_cast<int>(cells.size());
    bool found = false;
    for (int row = 0; row < terminal::kRows && !found; ++row) {
      for (int column = 0; column + width <= terminal::kColumns && !found; ++column) {
        bool match = true;
        for (int i = 0; i < width && match; ++i) {
          match = page.at(row, column + i) ==
                  (0x7000 | static_cast<std::uint8_t>(cells[static_cast<std::size_t>(i)]));
        }
        found = match;
      }
    }
    EXPECT_TRUE(found) << key;
  }

  std::ifstream file(WENDRIL_DEMO_HELP_FILE, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\x0C');
}

struct RandomFile {
  const char* name;
  unsigned seed;
  bool without_end_codes;  // no 0x0C or 0x1A, so that reading goes on until the page is full
};

class DemoRandomHelp : public DemoHelpTest, public ::testing::WithParamInterface<RandomFile> {};

// Any bytes at all make some page, and the screen comes back whole afterwards.
TEST_P(DemoRandomHelp, IsShownWithoutHarm) {
  std::mt19937 random(GetParam().seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes;
  while (bytes.size() < 64 * 1024) {
    const int b = byte(random);
    if (GetParam().without_end_codes && (b == 0x0C || b == 0x1A)) continue;
    bytes += static_cast<char>(b);
  }
  const Picture page = page_of(bytes);
  if (GetParam().without_end_codes) {
    EXPECT_NE(cell_differences(page, blank_screen()), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, DemoRandomHelp,
                         ::testing::Values(RandomFile{"raw_1", 1, false},
                                           RandomFile{"raw_2", 2, false},
                                           RandomFile{"until_full_1", 1, true},
                                           RandomFile{"until_full_2", 2, true},
                                           RandomFile{"until_full_3", 3, true}),
                         CaseName());

// Bytes that this process has read so far, as Linux counts them.
std::optional<long long> bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return std::nullopt;
}

// A help file of many megabytes is read only as far as the page goes.
TEST_F(DemoHelpTest, HugeFileIsReadOnlyAsFarAsThePage) {
  ASSERT_TRUE(bytes_read_so_far()) << "no /proc/self/io: this Linux does not count a process's "
                                      "reads (task I/O accounting)";
  std::string bytes;
  for (int line = 1; bytes.size() < 8 * 1024 * 1024; ++line) {
    bytes += "Line " + std::to_string(line) + " of a help file far longer than any page\n";
  }
  options_.help_file = dir_.write("huge.hlp", bytes).string();
  long long before = 0;
  long long after = 0;
  // Wait 0 takes the F1; at wait 1 the page is up.
  host().before_wait = [&](std::size_t wait) {
    if (wait == 0) before = bytes_read_so_far().value_or(0);
    if (wait == 1) after = bytes_read_so_far().value_or(0);
  };
  press(kF1);
  press(kLetterX);
  press(kEsc);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(waits().size(), 3U);
  EXPECT_EQ(text_at(waits()[1].picture, 24, 3, 8), "Line 25 ");
  EXPECT_LT(after - before, 256 * 1024);
}

}  // namespace
}  // namespace wendril::test
