// The probe picture (every foreground over every background, box-drawing glyphs, the bottom-right
// cell) as real emulators show it, in each colour mode the terminal host can choose, read back
// from the emulator cell by cell with the colours it shows.
#include "probe_picture.h"
#include "real_terminal.h"
#include "screen_dump.h"

namespace wendril::test::x11 {
namespace {

using terminal::ColourDepth;

struct PictureCase {
  const char* name;
  Emulator emulator;
  std::vector<std::string> env;  // what the user's environment says of the terminal
  std::string term;              // empty: the emulator's own
  ColourDepth depth;             // the colours the host must choose from it
  std::uint8_t mode = terminal::kModeColour;
};

class ProbePicture : public RealTerminalTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(ProbePicture, EveryCellShowsItsGlyphAndColours) {
  const PictureCase& c = GetParam();
  auto window = open_probe(c.emulator, c.env, {}, c.term);
  ASSERT_EQ(wait_for_reports(1), std::vector<std::string>{"ready"});
  terminal::Picture picture = probe_picture();
  picture.mode = c.mode;
  EXPECT_TRUE(
      shows(*window, [&](const ScreenDump& dump) { return compare_dump(dump, picture, c.depth); }));
}

// The table a user's environment chooses from: TERM ending in 256color, COLORTERM, NO_COLOR and
// the user's own word.
INSTANTIATE_TEST_SUITE_P(
    RealTerminals, ProbePicture,
    ::testing::Values(
        PictureCase{"xterm", Emulator::kXterm, {}, "", ColourDepth::kPalette256},
        PictureCase{"xterm_sixteen", Emulator::kXterm, {}, "xterm", ColourDepth::kAnsi16},
        PictureCase{"xterm_truecolour",
                    Emulator::kXterm,
                    {"COLORTERM=truecolor"},
                    "",
                    ColourDepth::kTrueColour},
        PictureCase{"xterm_no_colour",
                    Emulator::kXterm,
                    {"NO_COLOR=1"},
                    "",
                    ColourDepth::kAnsi16,
                    terminal::kModeMonochrome},
        PictureCase{"urxvt", Emulator::kUrxvt, {}, "", ColourDepth::kPalette256},
        // rxvt-unicode 9.30 has no 24-bit colour: the user's word over a COLORTERM inherited.
        PictureCase{"urxvt_told_256",
                    Emulator::kUrxvt,
                    {"COLORTERM=truecolor", "WENDRIL_COLOURS=256"},
                    "",
                    ColourDepth::kPalette256}),
    [](const ::testing::TestParamInfo<PictureCase>& param) { return param.param.name; });

}  // namespace
}  // namespace wendril::test::x11
