// What the presenter relies on of left and right margins, shown by xterm and by libvterm alike:
// a rectangle scrolled inside a region and margins (by SU and SD, by a line feed on the region's
// last row and a reverse index on its first, where the cursor is inside the margins), columns
// deleted and inserted inside the region (DECDC, DECIC), relative moves between columns inside
// the margins, absolute columns anywhere, the cursor taken home by the margins' setting, and the
// margins gone once margin mode is turned off (as the presenter's reset does). Each case writes
// a small block of letters, then its sequence, then a mark where the cursor is; both terminals
// must show the expected block.
#include <fstream>
#include <ostream>

#include "real_terminal.h"
#include "screen_dump.h"
#include "vterm_screen.h"
#include "wendril/terminal/presenter.h"

namespace wendril::test::x11 {
namespace {

constexpr int kBlockRows = 6;
constexpr int kBlockColumns = 12;

// Rows of letters, each unlike the others, written with autowrap off; the cursor left home.
std::string block_of_letters() {
  std::string bytes = "\x1b[?7l\x1b[H\x1b[2J";
  for (int row = 0; row < kBlockRows; ++row) {
    bytes += "\x1b[" + std::to_string(row + 1) + "H";
    for (int column = 0; column < kBlockColumns; ++column) {
      bytes += static_cast<char>((row % 2 == 0 ? 'a' : 'A') + (row * 5 + column) % 26);
    }
  }
  return bytes + "\x1b[H";
}

struct MarginsCase {
  const char* name;
  std::string sequence;  // after the letters; then '*' is written where the cursor is
  std::array<const char*, kBlockRows> rows;  // the block as it must show ('.' a blank)
};

void PrintTo(const MarginsCase& c, std::ostream* os) { *os << c.name; }

const std::array<MarginsCase, 10> kMarginsCases = {{
    {"scroll_up_inside_margins",
     "\x1b[2;4r\x1b[?69h\x1b[3;8s\x1b[S",
     {"*bcdefghijkl", "FGmnopqrNOPQ", "klRSTUVWstuv", "PQ......XYZA", "uvwxyzabcdef",
      "ZABCDEFGHIJK"}},
    {"line_feed_on_the_last_row_inside_margins",
     "\x1b[2;4r\x1b[?69h\x1b[3;8s\x1b[4;5H\n",
     {"abcdefghijkl", "FGmnopqrNOPQ", "klRSTUVWstuv", "PQ..*...XYZA", "uvwxyzabcdef",
      "ZABCDEFGHIJK"}},
    {"reverse_index_on_the_first_row_inside_margins",
     "\x1b[2;4r\x1b[?69h\x1b[3;8s\x1b[2;3H\x1bM",
     {"abcdefghijkl", "FG*.....NOPQ", "klHIJKLMstuv", "PQmnopqrXYZA", "uvwxyzabcdef",
      "ZABCDEFGHIJK"}},
    {"scroll_down_inside_margins",
     "\x1b[2;6r\x1b[?69h\x1b[3;8s\x1b[T",
     {"*bcdefghijkl", "FG......NOPQ", "klHIJKLMstuv", "PQmnopqrXYZA", "uvRSTUVWcdef",
      "ZAwxyzabHIJK"}},
    {"columns_deleted_and_inserted_inside_the_region",
     "\x1b[2;3r\x1b[2;3H\x1b['~\x1b[3;9H\x1b['}",
     {"abcdefghijkl", "FGIJKLMN.OPQ", "klnopqrs*tuv", "PQRSTUVWXYZA", "uvwxyzabcdef",
      "ZABCDEFGHIJK"}},
    {"moves_between_columns_inside_the_margins",
     "\x1b[?69h\x1b[3;8s\x1b[2;4H\x1b[3C\b\b",
     {"abcdefghijkl", "FGHI*KLMNOPQ", "klmnopqrstuv", "PQRSTUVWXYZA", "uvwxyzabcdef",
      "ZABCDEFGHIJK"}},
    {"an_absolute_column_past_the_margins",
     "\x1b[?69h\x1b[3;5s\x1b[2;4H\x1b[11G",
     {"abcdefghijkl", "FGHIJKLMNO*Q", "klmnopqrstuv", "PQRSTUVWXYZA", "uvwxyzabcdef",
      "ZABCDEFGHIJK"}},
    {"margin_mode_off_puts_the_margins_out_of_effect",
     "\x1b[?69h\x1b[3;8s\x1b[?69l\x1b[2;4H\x1b[@",
     {"abcdefghijkl", "FGH*IJKLMNOP", "klmnopqrstuv", "PQRSTUVWXYZA", "uvwxyzabcdef",
      "ZABCDEFGHIJK"}},
    // Turned on again, margin mode may bring back the margins set before (libvterm keeps them):
    // the margins' setting without numbers makes them the whole width.
    {"margin_mode_on_again_with_the_whole_width",
     "\x1b[?69h\x1b[3;8s\x1b[?69l\x1b[?69h\x1b[s\x1b[2;4H\x1b[@",
     {"abcdefghijkl", "FGH*IJKLMNOP", "klmnopqrstuv", "PQRSTUVWXYZA", "uvwxyzabcdef",
      "ZABCDEFGHIJK"}},
    {"the_presenters_reset_leaves_no_region_nor_margins_in_effect",
     std::string("\x1b[4h\x1b[?69h\x1b[2;3r\x1b[3;8s") +
         std::string(terminal::kPresenterModesReset) + "\x1b[4;3H\x1b[@\x1b[5;2H\x1b['~",
     {"acdefghijkl.", "FHIJKLMNOPQ.", "kmnopqrstuv.", "P.RSTUVWXYZA", "u*xyzabcdef.",
      "ZBCDEFGHIJK."}},
}};

// The block a terminal shows, blanks as '.'.
template <typename Glyph>
std::string block_shown(Glyph glyph) {
  std::string shown;
  for (int row = 0; row < kBlockRows; ++row) {
    for (int column = 0; column < kBlockColumns; ++column) {
      const char32_t g = glyph(row, column);
      shown += g == U' ' || g == 0 ? '.' : static_cast<char>(g);
    }
    shown += '\n';
  }
  return shown;
}

std::string wanted_block(const MarginsCase& c) {
  std::string wanted;
  for (const char* row : c.rows) wanted += std::string(row) + '\n';
  return wanted;
}

TEST(MarginsInLibvterm, EachCaseShowsItsBlock) {
  for (const MarginsCase& c : kMarginsCases) {
    VtermScreen screen(terminal::kRows, terminal::kColumns);
    screen.feed(block_of_letters() + c.sequence + "*");
    EXPECT_EQ(block_shown([&](int r, int col) { return screen.cell(r, col).glyph; }),
              wanted_block(c))
        << c.name;
  }
}

class MarginsInXterm : public RealTerminalTest,
                       public ::testing::WithParamInterface<MarginsCase> {};

TEST_P(MarginsInXterm, ShowsItsBlock) {
  const MarginsCase& c = GetParam();
  const std::string path = folder_.path().string() + "/bytes";
  std::ofstream(path, std::ios::binary) << block_of_letters() << c.sequence << "*";
  TerminalOptions options;
  options.program = "/bin/sh";
  // Output processing off, as the host has it: a line feed only moves down.
  options.args = {"-c", "stty -opost; cat '" + path + "'; exec sleep 600"};
  auto window = open(Emulator::kXterm, options);
  const std::string wanted = wanted_block(c);
  EXPECT_TRUE(shows(*window, [&](const ScreenDump& dump) {
    const std::string shown = block_shown([&](int r, int col) {
      const std::string text = dump.row_text(r);
      const auto at = static_cast<std::size_t>(col);
      return static_cast<char32_t>(at < text.size() ? text[at] : ' ');
    });
    return shown == wanted ? std::string() : "shows\n" + shown + "wanted\n" + wanted;
  }));
}

INSTANTIATE_TEST_SUITE_P(Cases, MarginsInXterm, ::testing::ValuesIn(kMarginsCases),
                         [](const ::testing::TestParamInfo<MarginsCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace wendril::test::x11
