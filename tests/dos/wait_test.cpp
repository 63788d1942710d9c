// The runtime's waits on the PC (WAIT.COM in DOSBox). The AT BIOS wait service (int 15h 86h) takes
// the microseconds in CX:DX; DOSBox 0.74 goes on into the block move (87h) when CX is not 0, with
// ES:SI as the move's descriptor table, so a wait of 65,536 microseconds or more copied bytes
// between addresses read from whatever SI pointed at. The waits here are longer than that: they
// must last as long as asked, leave memory as it was and make DOSBox report no stray access.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>

#include "dosbox.h"

namespace wendril::test {
namespace {

using namespace std::chrono_literals;

TEST(DosBoxWait, LongWaitsLastAsAskedAndTouchNothing) {
  DosBox dosbox({});
  dosbox.copy_in(dos_program_folder() / "WAIT.COM", "WAIT.COM");
  dosbox.start({"WAIT.COM"});
  ASSERT_TRUE(dosbox.wait_for_exit(60s)) << dosbox.log();
  EXPECT_EQ(dosbox.read("STATUS.TXT"), "0\r\n");
  EXPECT_EQ(dosbox.log().find("Illegal"), std::string::npos) << dosbox.log();

  std::istringstream lines(dosbox.read("WAIT.OUT"));
  int waits = 0;
  for (long asked = 0, passed = 0, result = 0; lines >> asked >> passed >> result;) {
    std::string memory;
    lines >> memory;
    EXPECT_EQ(result, 0) << asked << " ms";
    EXPECT_EQ(memory, "untouched") << asked << " ms";
    EXPECT_GE(passed, asked);
    // Generous: DOSBox's clock keeps to real time, but the machine may be loaded.
    EXPECT_LT(passed, asked * 3 + 1000) << asked << " ms";
    ++waits;
  }
  EXPECT_EQ(waits, 2) << dosbox.read("WAIT.OUT");
}

}  // namespace
}  // namespace wendril::test
