// F2: the switch between direct and BIOS output.
#include "demo_fixture.h"

namespace wendril::test {
namespace {

TEST_F(DemoTest, F2TogglesTheMessageAndKeepsThePicture) {
  press(kF2, 3);
  press(kEsc);
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(waits().size(), 4U);
  const std::string_view messages[] = {kWelcome, kBiosMessage, kDirectMessage, kBiosMessage};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(cell_differences(waits()[i].picture, main_screen({5, 5}, messages[i])), "")
        << "after " << i << " presses";
    EXPECT_FALSE(waits()[i].picture.cursor_visible());
  }
}

// The message is written by the method in use when F2 is pressed; the box, redrawn after it, by
// the new one.
TEST_F(DemoTest, F2ShowsItsMessageBeforeTheMethodChanges) {
  press(kF2, 2);
  press(kEsc);
  log_stores();
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(waits().size(), 3U);
  using Kind = pc::StoreEvent::Kind;
  struct Switch {
    Kind before, after;
  };
  constexpr Switch kSwitches[] = {{Kind::kStore, Kind::kBiosWrite},
                                  {Kind::kBiosWrite, Kind::kStore}};
  for (std::size_t i = 0; i < 2; ++i) {
    std::size_t message_cells = 0;
    std::size_t after_message = 0;
    for (std::size_t e = waits()[i].stores; e < waits()[i + 1].stores; ++e) {
      const pc::StoreEvent& event = stores()[e];
      if (event.row() == 0) {
        EXPECT_EQ(after_message, 0U) << "the box was redrawn before the message";
        EXPECT_EQ(event.kind, kSwitches[i].before) << "message cell " << event.column();
        ++message_cells;
      } else if (message_cells > 0 && event.kind == kSwitches[i].after) {
        ++after_message;
      }
    }
    EXPECT_GT(message_cells, 0U);
    // The status line's update puts the background back under the box (save_win is pending), and
    // the box's refresh draws its 60 cells again, with the new method.
    EXPECT_EQ(after_message, 60U) << "switch " << i;
  }
}

// The same keys give the same pictures whichever method writes them. The two runs take different
// ways to the same state (one F2 more for the direct run), and a bounce that stops at once puts
// the same message back on the status line.
TEST_F(DemoTest, DirectAndBiosOutputShowTheSamePictures) {
  auto same_keys = [this] {
    bounce_for(0);
    press(kDown, 3);
    press(kRight, 7);
    bounce_for(40);  // the second run: random reflections
    press(kF1);
    press(kLetterX);  // leaves the help page
    press(kUp, 2);
    press(kLeft);
    bounce_for(25);
    press(kEsc);
  };
  struct Run {
    int f2_presses;
    std::vector<Frame> waits;
  };
  Run runs[] = {{2, {}}, {1, {}}};  // direct, BIOS
  for (Run& r : runs) {
    power_on(3);
    press(kF2, r.f2_presses);
    same_keys();
    ASSERT_EQ(run(), 0);
    // From the wait after the first bounce on, the two runs are to show the same.
    r.waits.assign(waits().begin() + r.f2_presses + 1, waits().end());
  }
  const std::vector<Frame>& direct = runs[0].waits;
  const std::vector<Frame>& bios = runs[1].waits;
  ASSERT_EQ(direct.size(), bios.size());
  ASSERT_GT(direct.size(), 2U);
  for (std::size_t i = 0; i < direct.size(); ++i) {
    EXPECT_EQ(cell_differences(bios[i].picture, direct[i].picture), "") << "wait " << i;
    EXPECT_EQ(bios[i].picture.cursor_visible(), direct[i].picture.cursor_visible());
  }
  // And each run did use its method for all that.
  const pc::Counters& d0 = direct.front().counters;
  const pc::Counters& d1 = direct.back().counters;
  const pc::Counters& b0 = bios.front().counters;
  const pc::Counters& b1 = bios.back().counters;
  EXPECT_EQ(d1.bios_writes, d0.bios_writes);
  EXPECT_GT(d1.cells_stored, d0.cells_stored);
  EXPECT_EQ(b1.cells_stored, b0.cells_stored);
  EXPECT_GT(b1.bios_writes, b0.bios_writes);
}

}  // namespace
}  // namespace wendril::test
