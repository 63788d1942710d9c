// Every form of reply the start-up queries bring, read through both of the readers that share
// the grammar: the session takes it out of the input and notes what it says, and the key decoder
// throws it away whole as no key. Cut short, each is awaited by both.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

#include "wendril/terminal/key_decoder.h"
#include "wendril/terminal/session.h"

namespace wendril::terminal {
namespace {

struct FormCase {
  const char* name;
  std::string bytes;
  bool position_owed;
  TerminalReplies noted;
};

void expect_same(const TerminalReplies& got, const TerminalReplies& want, const char* name) {
  EXPECT_EQ(got.kitty_keyboard, want.kitty_keyboard) << name;
  EXPECT_EQ(got.synchronized_update, want.synchronized_update) << name;
  EXPECT_EQ(got.device_attributes, want.device_attributes) << name;
  EXPECT_EQ(got.position_reported, want.position_reported) << name;
  EXPECT_EQ(got.reported_column, want.reported_column) << name;
  EXPECT_EQ(got.bracketed_paste, want.bracketed_paste) << name;
  EXPECT_EQ(got.meta_sends_escape, want.meta_sends_escape) << name;
  EXPECT_EQ(got.application_keypad, want.application_keypad) << name;
  EXPECT_EQ(got.left_right_margins, want.left_right_margins) << name;
  EXPECT_EQ(got.left_right_margins_setting, want.left_right_margins_setting) << name;
  EXPECT_EQ(got.conformance_level, want.conformance_level) << name;
  EXPECT_EQ(got.cursor_style, want.cursor_style) << name;
}

std::span<const std::uint8_t> as_bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

const FormCase kForms[] = {
    {"DA1", "\x1b[?62;22c", false, {.device_attributes = true, .conformance_level = 62}},
    {"DA1, xterm's",
     "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
     false,
     {.device_attributes = true, .conformance_level = 64}},
    {"DA1, a VT100's", "\x1b[?1;2c", false, {.device_attributes = true, .conformance_level = 1}},
    {"DECRPM, 2026 reset", "\x1b[?2026;2$y", false, {.synchronized_update = true}},
    {"DECRPM, 2004 set", "\x1b[?2004;1$y", false, {.bracketed_paste = 1}},
    {"DECRPM, 69 reset",
     "\x1b[?69;2$y",
     false,
     {.left_right_margins = true, .left_right_margins_setting = 2}},
    {"kitty flags none", "\x1b[?0u", false, {.kitty_keyboard = true}},
    {"kitty flags", "\x1b[?15u", false, {.kitty_keyboard = true}},
    {"position", "\x1b[1;3R", true, {.position_reported = true, .reported_column = 3}},
    {"position, row empty", "\x1b[;3R", true, {.position_reported = true, .reported_column = 3}},
    {"position, column empty",
     "\x1b[12;R",
     true,
     {.position_reported = true, .reported_column = 0}},
    {"position, both empty", "\x1b[;R", true, {.position_reported = true, .reported_column = 0}},
    {"DECRQSS, the cursor's style", "\x1bP1$r2 q\x1b\\", false, {.cursor_style = 2}},
    {"DECRQSS, no such setting", "\x1bP0$r\x1b\\", false, {}},
};

TEST(ReplyForms, TheSessionTakesEachOutAndNotesIt) {
  for (const FormCase& c : kForms) {
    std::string bytes = "a" + c.bytes + "b";
    TerminalReplies replies;
    replies.position_reported = !c.position_owed;
    take_replies(bytes, replies);
    EXPECT_EQ(bytes, "ab") << c.name;
    // A report that was not owed stays reported.
    TerminalReplies want = c.noted;
    want.position_reported = true;
    expect_same(replies, want, c.name);
  }
}

TEST(ReplyForms, TheKeyDecoderThrowsEachAwayWhole) {
  for (const FormCase& c : kForms) {
    KeyDecoderOptions options;
    options.position_report_expected = c.position_owed;
    KeyDecoderState state;
    std::span<const std::uint8_t> rest = as_bytes(c.bytes);
    while (!rest.empty()) {
      const KeyResult result = decode_key(rest, false, options, state);
      ASSERT_EQ(result.status, KeyStatus::kDiscard) << c.name;
      ASSERT_GT(result.length, 0U) << c.name;
      rest = rest.subspan(std::min(result.length, rest.size()));
    }
    EXPECT_EQ(state, KeyDecoderState{}) << c.name << ": nothing left to throw away";
  }
}

// Cut anywhere after its introducer, a reply is awaited: the session keeps it for the next read
// and finds where it starts, and the decoder makes no key of it.
TEST(ReplyForms, CutShortEachIsAwaitedByBoth) {
  for (const FormCase& c : kForms) {
    // ESC P, ESC [ ?, and for a position report ESC [ and its first byte.
    const std::size_t introducer = c.bytes[1] == 'P' ? 2 : 3;
    for (std::size_t cut = introducer; cut < c.bytes.size(); ++cut) {
      const std::string start = c.bytes.substr(0, cut);
      std::string bytes = start;
      TerminalReplies replies;
      replies.position_reported = !c.position_owed;
      take_replies(bytes, replies);
      EXPECT_EQ(bytes, start) << c.name << " cut at " << cut;
      EXPECT_EQ(unfinished_reply(start, c.position_owed), 0U) << c.name << " cut at " << cut;
      KeyDecoderOptions options;
      options.position_report_expected = c.position_owed;
      EXPECT_NE(decode_key(as_bytes(start), false, options).status, KeyStatus::kKey)
          << c.name << " cut at " << cut;
    }
  }
}

// Without a request outstanding, a position report's bytes are a key (xterm's modified F3): the
// session leaves them and the decoder reads them.
TEST(ReplyForms, APositionReportNotAwaitedIsAKey) {
  std::string bytes = "\x1b[1;2R";
  TerminalReplies replies;
  replies.position_reported = true;
  take_replies(bytes, replies);
  EXPECT_EQ(bytes, "\x1b[1;2R");
  EXPECT_EQ(decode_key(as_bytes(bytes), false).status, KeyStatus::kKey);
}

// ESC P and a control byte is Alt-P and that control to the decoder, so no reply to the session
// either, however it ends.
TEST(ReplyForms, AStringOfControlsIsNoReply) {
  std::string bytes = "\x1bP\x01$r\x1b\\";
  TerminalReplies replies;
  take_replies(bytes, replies);
  EXPECT_EQ(bytes, "\x1bP\x01$r\x1b\\");
  EXPECT_EQ(unfinished_reply("\x1bP\x01", false), std::string::npos);
  EXPECT_EQ(decode_key(as_bytes(bytes), false).status, KeyStatus::kKey);
}

}  // namespace
}  // namespace wendril::terminal
