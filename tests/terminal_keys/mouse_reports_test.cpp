// SGR mouse reports (mode 1006, as xterm, tmux, urxvt and libvterm send them) handed out as mouse
// reports and never as keys: what each one reports, those the PC's mouse has no use for thrown
// away, and a report cut by a read waited for.
#include <gtest/gtest.h>

#include <string_view>

#include "key_cases.h"

namespace wendril::terminal::test {
namespace {

using Kind = MouseReport::Kind;

struct ReportCase {
  std::string_view what;
  std::string_view bytes;
  KeyStatus status;
  std::size_t length;  // 0: all of them
  MouseReport report;  // with kMouse
};

constexpr ReportCase kCases[] = {
    {"left press", "\x1b[<0;10;5M", KeyStatus::kMouse, 0, {Kind::kPress, 0, 4, 9}},
    {"left release", "\x1b[<0;10;5m", KeyStatus::kMouse, 0, {Kind::kRelease, 0, 4, 9}},
    {"middle press", "\x1b[<1;1;1M", KeyStatus::kMouse, 0, {Kind::kPress, 1, 0, 0}},
    {"right release", "\x1b[<2;80;25m", KeyStatus::kMouse, 0, {Kind::kRelease, 2, 24, 79}},
    {"with Shift, Meta and Ctrl", "\x1b[<28;3;4M", KeyStatus::kMouse, 0, {Kind::kPress, 0, 3, 2}},
    {"drag with the left held (1002)",
     "\x1b[<32;11;5M",
     KeyStatus::kMouse,
     0,
     {Kind::kMotion, 0, 4, 10}},
    {"motion with none held (1003)",
     "\x1b[<35;11;5M",
     KeyStatus::kMouse,
     0,
     {Kind::kMotion, 3, 4, 10}},
    {"wheel up", "\x1b[<64;3;4M", KeyStatus::kMouse, 0, {Kind::kWheelUp, 0, 3, 2}},
    {"wheel down", "\x1b[<65;3;4M", KeyStatus::kMouse, 0, {Kind::kWheelDown, 0, 3, 2}},
    {"past the picture", "\x1b[<0;300;100M", KeyStatus::kMouse, 0, {Kind::kPress, 0, 99, 299}},
    {"at 0;0", "\x1b[<0;0;0M", KeyStatus::kMouse, 0, {Kind::kPress, 0, 0, 0}},
    {"with Alt as an ESC first", "\x1b\x1b[<0;2;3M", KeyStatus::kMouse, 0, {Kind::kPress, 0, 2, 1}},
    {"a key after it", "\x1b[<0;2;3Ma", KeyStatus::kMouse, 9, {Kind::kPress, 0, 2, 1}},
    {"sideways wheel", "\x1b[<66;3;4M", KeyStatus::kDiscard, 0, {}},
    {"a wheel release", "\x1b[<64;3;4m", KeyStatus::kDiscard, 0, {}},
    {"button 8", "\x1b[<128;3;4M", KeyStatus::kDiscard, 0, {}},
    {"a press of no button", "\x1b[<3;3;4M", KeyStatus::kDiscard, 0, {}},
    {"two fields", "\x1b[<0;10M", KeyStatus::kDiscard, 0, {}},
    {"four fields", "\x1b[<0;10;5;1M", KeyStatus::kDiscard, 0, {}},
    {"cut by a read", "\x1b[<0;10", KeyStatus::kNeedMore, 0, {}},
};

TEST(MouseReports, AreMouseReportsAndNeverKeys) {
  for (const ReportCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const KeyResult r = decode_key(as_bytes(c.bytes), false);
    EXPECT_EQ(r.status, c.status);
    if (c.status == KeyStatus::kNeedMore) continue;
    const std::size_t length = c.length == 0 ? c.bytes.size() : c.length;
    EXPECT_EQ(r.length, length);
    if (c.status != KeyStatus::kMouse) continue;
    EXPECT_EQ(decode_mouse_report(as_bytes(c.bytes).first(length)), c.report);
  }
}

}  // namespace
}  // namespace wendril::terminal::test
