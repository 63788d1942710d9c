// The stand-in PC against a real BIOS and DOS: the same probes (every service the stand-in
// offers, with edge values) run in DOSBox and on the stand-in must leave the same registers after
// every call, and the same display memory and cursor at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dosbox.h"
#include "probes.h"
#include "register_bytes.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"

namespace wendril::test {
namespace {

using namespace std::chrono_literals;

struct Record {
  std::string name;
  pc::Regs after;
  bool flags;  // the zero flag is part of the result
};

// The stand-in PC with a host that stores the keys pushed into the BIOS buffer at the next
// keyboard call, as the BIOS's keystroke store does: a key that finds the buffer full is lost.
class StoringHost final : public pc::Host {
 public:
  void service_keyboard(pc::KeyBuffer& buffer, bool block) override {
    for (std::uint16_t word : pushed) buffer.push(word);
    pushed.clear();
    if (block && buffer.empty()) throw pc::ScriptExhausted();
  }
  void discard_typeahead() override {}
  void break_program() override { throw pc::ProgramBreak(); }
  std::vector<std::uint16_t> pushed;
};

class StandInPc final : public probes::ProbeMachine {
 public:
  explicit StandInPc(StoringHost& host) : host_(host) {}
  bool push_key(std::uint16_t word) override {
    host_.pushed.push_back(word);
    return true;
  }
  void record(const char* name, const pc::Regs& after, bool flags) override {
    records.push_back({name, after, flags});
  }
  std::vector<Record> records;

 private:
  StoringHost& host_;
};

std::string describe(const pc::Regs& r) {
  char text[96];
  std::snprintf(text, sizeof text, "AX=%02X%02X BX=%02X%02X CX=%02X%02X DX=%02X%02X ZF=%d", r.ah,
                r.al, r.bh, r.bl, r.ch, r.cl, r.dh, r.dl, r.zf ? 1 : 0);
  return text;
}

pc::Regs regs_at(const std::string& bytes, std::size_t index) {
  const auto* at = reinterpret_cast<const std::uint8_t*>(bytes.data()) + index * 10;
  pc::Regs r = probes::registers_from(at);
  r.zf = at[8] != 0;
  return r;
}

bool same(const pc::Regs& a, const pc::Regs& b, bool flags) {
  return a.ax() == b.ax() && a.bh == b.bh && a.bl == b.bl && a.ch == b.ch && a.cl == b.cl &&
         a.dh == b.dh && a.dl == b.dl && (!flags || a.zf == b.zf);
}

TEST(DosBoxProbes, EveryServiceLeavesWhatThePcLeaves) {
  DosBox dosbox({});
  dosbox.copy_in(dos_program_folder() / "PROBE.COM", "PROBE.COM");
  dosbox.start({"set WENDRIL_DUMP=C:\\DUMP.BIN", "PROBE.COM"});
  ASSERT_TRUE(dosbox.wait_for_exit(60s)) << "DOSBox did not end\n" << dosbox.log();
  ASSERT_EQ(dosbox.read("STATUS.TXT").substr(0, 1), "0") << dosbox.log();
  const std::string real = dosbox.read("PROBE.OUT");
  DisplayDump dump;
  ASSERT_TRUE(parse_dump(dosbox.read("DUMP.BIN"), dump));

  auto host = std::make_unique<StoringHost>();
  StandInPc stand_in(*host);
  pc::install_host(std::move(host));
  pc::power_on(3);
  probes::run_probes(stand_in);

  ASSERT_EQ(real.size() % 10, 0U);
  const std::size_t real_count = real.size() / 10;
  std::string differences;
  for (std::size_t i = 0; i < std::max(real_count, stand_in.records.size()); ++i) {
    const std::string name = i < stand_in.records.size() ? stand_in.records[i].name : "(none)";
    const std::string want = i < real_count ? describe(regs_at(real, i)) : "(no call)";
    const std::string got =
        i < stand_in.records.size() ? describe(stand_in.records[i].after) : "(no call)";
    if (i < real_count && i < stand_in.records.size() &&
        same(regs_at(real, i), stand_in.records[i].after, stand_in.records[i].flags)) {
      continue;
    }
    differences +=
        "  #" + std::to_string(i) + " " + name + ": PC " + want + ", stand-in " + got + "\n";
  }
  EXPECT_TRUE(differences.empty()) << differences;

  const terminal::Picture picture = pc::snapshot();
  std::string cells;
  int shown = 0;
  for (std::size_t i = 0; i < dump.cells.size(); ++i) {
    if (dump.cells[i] == picture.cells[i]) continue;
    if (++shown > 20) break;
    char line[80];
    std::snprintf(line, sizeof line, "  (%zu,%zu): PC %04X, stand-in %04X\n", i / 80, i % 80,
                  dump.cells[i], picture.cells[i]);
    cells += line;
  }
  EXPECT_TRUE(cells.empty()) << cells;
  EXPECT_EQ(dump.cursor_row, picture.cursor_row);
  EXPECT_EQ(dump.cursor_column, picture.cursor_column);
}

// int 10h 06h with more lines than the window has rows. The IBM BIOS blanks the whole window, as
// it does for AL = 0 (IBM's BIOS listing; HelpPC 2.10, INT 10,6: "if 0 or AL > screen size,
// window is blanked"); the stand-in does so. DOSBox 0.74 departs from it: it moves rows from below
// the window into the rows above it, writing outside the rectangle it was given. The test holds
// the stand-in to the PC and checks that DOSBox still departs as described, so that a DOSBox that
// mends it is noticed here.
TEST(DosBoxProbes, AScrollByMoreLinesThanTheWindowHasBlanksTheWindow) {
  DosBox dosbox({});
  dosbox.copy_in(dos_program_folder() / "PROBE.COM", "PROBE.COM");
  dosbox.start({"set WENDRIL_DUMP=C:\\DUMP.BIN", "PROBE.COM D"});
  ASSERT_TRUE(dosbox.wait_for_exit(60s)) << "DOSBox did not end\n" << dosbox.log();
  DisplayDump dump;
  ASSERT_TRUE(parse_dump(dosbox.read("DUMP.BIN"), dump));

  auto host = std::make_unique<StoringHost>();
  StandInPc stand_in(*host);
  pc::install_host(std::move(host));
  pc::power_on(3);
  probes::run_departure_probes(stand_in);
  const terminal::Picture picture = pc::snapshot();

  int stand_in_outside = 0;
  int dosbox_outside = 0;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const auto i = static_cast<std::size_t>(row * 80 + column);
      const bool inside = row >= 10 && row <= 12 && column >= 20 && column <= 30;
      const auto filled = static_cast<std::uint16_t>(0x1700 | ('A' + row));
      if (inside) {
        EXPECT_EQ(picture.cells[i], 0x3D20) << "stand-in (" << row << "," << column << ")";
      } else {
        stand_in_outside += picture.cells[i] != filled ? 1 : 0;
        dosbox_outside += dump.cells[i] != filled ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(stand_in_outside, 0) << "the stand-in wrote outside the window";
  EXPECT_GT(dosbox_outside, 0) << "DOSBox no longer writes outside the window: it now does what "
                                  "the PC does, and this departure can be dropped from docs/";
}

}  // namespace
}  // namespace wendril::test
