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
  ColourDepth depth;             // the colours the host must choose from it
  std::uint8_t mode = terminal::kModeColour;
};

class ProbePicture : public RealTerminalTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(ProbePicture, EveryCellShowsItsGlyphAndColours) {
  const PictureCase& c = GetParam();
  auto window = open_probe(c.emulator, c.env);
  ASSERT_EQ(wait_for_reports(1), std::vector<std::string>{"ready"});
  terminal::Picture picture = probe_picture();
  picture.mode = c.mode;
  EXPECT_TRUE(
      shows(*window, [&](const ScreenDump& dump) { return compare_dump(dump, picture, c.depth); }));
}

INSTANTIATE_TEST_SUITE_P(
    RealTerminals, ProbePicture,
    ::testing::Values(PictureCase{"xterm", Emulator::kXterm, {}, ColourDepth::kAnsi16},
                      PictureCase{"xterm_truecolour",
                                  Emulator::kXterm,
                                  {"COLORTERM=truecolor"},
                                  ColourDepth::kTrueColour},
                      PictureCase{"xterm_no_colour",
                                  Emulator::kXterm,
                                  {"NO_COLOR=1"},
                                  ColourDepth::kAnsi16,
                                  terminal::kModeMonochrome},
                      PictureCase{"urxvt", Emulator::kUrxvt, {}, ColourDepth::kAnsi16}),
    [](const ::testing::TestParamInfo<PictureCase>& param) { return param.param.name; });

}  // namespace
}  // namespace wendril::test::x11
