// The display's generation count, by which a host knows that the picture it showed is still the
// picture: it moves on with every service that changes what snapshot() reads, and stays with every
// one that changes nothing there.
#include <gtest/gtest.h>

#include <cstdint>

#include "machine_fixture.h"

namespace wendril::pc::testing {
namespace {

struct GenerationCase {
  const char* name;
  void (*prepare)();  // before the count is read, on a machine with 'A' at (0, 0), cursor (1, 1)
  void (*act)();
  bool changes;  // whether the picture changes, and with it the count
};

// Fills the prepare slot of the rows that need no setup, because the test calls prepare without
// checking for null.
void nothing() {}
// Rows run from 0 to 24, so row 25 puts the cursor just past page 0, and a BIOS write there has no
// visible cell to change.
void cursor_below_the_screen() { call10({.ah = 0x02, .bh = 0, .dl = 0, .dh = 25}); }

// Rows that change nothing repeat what SetUp or power-on left: 0x0741 at offset 0, cursor (1, 1),
// shape 6 to 7. The half cell store at offset 1 puts 07 over cell 0's attribute, which is 07
// already, and 07 over cell 1's blank character, so only cell 1 changes. Offset 4000 is the first
// byte after page 0's 80 * 25 * 2.
constexpr GenerationCase kCases[] = {
    {"store_of_a_new_cell", nothing, [] { poke16(kColourSegment, 2, 0x1E42); }, true},
    {"store_of_the_cell_held", nothing, [] { poke16(kColourSegment, 0, 0x0741); }, false},
    {"store_of_half_a_new_cell", nothing, [] { poke16(kColourSegment, 1, 0x0707); }, true},
    {"store_past_page_0", nothing, [] { poke16(kColourSegment, 4000, 0x1E42); }, false},
    {"store_to_the_absent_adapter", nothing, [] { poke16(kMonochromeSegment, 2, 0x1E42); }, false},
    {"cursor_shape_changed", nothing, [] { call10({.ah = 0x01, .cl = 0x07, .ch = 0x00}); }, true},
    {"cursor_shape_hidden", nothing, [] { call10({.ah = 0x01, .cl = 0x07, .ch = 0x26}); }, true},
    {"cursor_shape_as_it_is", nothing, [] { call10({.ah = 0x01, .cl = 0x07, .ch = 0x06}); }, false},
    {"cursor_moved", nothing, [] { call10({.ah = 0x02, .bh = 0, .dl = 2, .dh = 1}); }, true},
    {"cursor_placed_where_it_is", nothing, [] { call10({.ah = 0x02, .bh = 0, .dl = 1, .dh = 1}); },
     false},
    {"cursor_moved_on_page_1", nothing, [] { call10({.ah = 0x02, .bh = 1, .dl = 9, .dh = 9}); },
     false},
    {"cursor_read", nothing, [] { call10({.ah = 0x03}); }, false},
    {"bios_write", nothing, [] { call10({.al = 'x', .ah = 0x09, .bl = 0x1E, .cl = 3}); }, true},
    {"bios_write_of_no_cells", nothing, [] { call10({.al = 'x', .ah = 0x09, .bl = 0x1E}); }, false},
    {"bios_write_below_the_screen", cursor_below_the_screen,
     [] { call10({.al = 'x', .ah = 0x09, .bl = 0x1E, .cl = 1}); }, false},
    {"scroll", nothing,
     [] { call10({.al = 1, .ah = 0x06, .bh = 0x07, .cl = 0, .ch = 0, .dl = 79, .dh = 24}); }, true},
    {"blank", nothing,
     [] { call10({.al = 0, .ah = 0x06, .bh = 0x1E, .cl = 5, .ch = 5, .dl = 9, .dh = 9}); }, true},
    {"scroll_of_no_rectangle", nothing,
     [] { call10({.al = 1, .ah = 0x06, .bh = 0x07, .cl = 0, .ch = 9, .dl = 79, .dh = 3}); }, false},
    {"video_mode_read", nothing, [] { call10({.ah = 0x0F}); }, false},
    {"video_mode_changed", nothing, [] { set_video_mode(7); }, true},
    {"video_mode_as_it_is", nothing, [] { set_video_mode(3); }, false},
    {"power_on", nothing, [] { power_on(3); }, true},
    {"keyboard_peek", nothing, [] { call16({.ah = 0x01}); }, false},
    {"dos_input_status", nothing, [] { call21({.ah = 0x0B}); }, false},
};

class GenerationTest : public ::testing::TestWithParam<GenerationCase> {
 protected:
  // The 'A' matters to the scroll row: on a blank display, scrolling by one line with attribute 07
  // would leave the same picture.
  void SetUp() override {
    install_headless(3);
    poke16(kColourSegment, 0, 0x0741);
    call10({.ah = 0x02, .bh = 0, .dl = 1, .dh = 1});
  }
};

TEST_P(GenerationTest, MovesOnExactlyWithThePicture) {
  const GenerationCase& c = GetParam();
  c.prepare();
  // Picture and count are both read after prepare, so a cursor it moved is not taken for an effect
  // of act.
  const terminal::Picture before = snapshot();
  const std::uint64_t generation = display_generation();
  c.act();
  // The picture is compared first to prove the row's own claim, then the count is held to the same
  // answer. The count need only differ, by whatever step.
  EXPECT_EQ(snapshot() != before, c.changes);
  EXPECT_EQ(display_generation() != generation, c.changes);
}

INSTANTIATE_TEST_SUITE_P(Services, GenerationTest, ::testing::ValuesIn(kCases), CaseName());

}  // namespace
}  // namespace wendril::pc::testing
