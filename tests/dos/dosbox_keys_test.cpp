// Keys typed at the PC: a table of keys and combinations typed into DOSBox (xdotool on an Xvfb
// display) and read back by KEYS.COM through int 16h 00h, through DOS 08h and through int 16h 10h,
// against the same keys given to the stand-in PC the way a terminal gives them (the bytes xterm
// sends, through the terminal host's decoder), read through the same three services.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "dosbox.h"
#include "typed_key.h"
#include "wendril/headless_host.h"
#include "wendril/pc.h"

namespace wendril::test {
namespace {

using namespace std::chrono_literals;

// Cursor and grey keys, the keypad, F1-F12 with Shift, Ctrl and Alt, Alt letters and digits,
// Ctrl letters, Tab, Shift-Tab, Enter, Esc, Backspace: enhanced-only ones among them, which
// int 16h 00h drops and DOS and int 16h 10h pass on (the Alt punctuation keys stored with the
// fill-in F0h, which 10h gives with 00h). DOSBox keeps some combinations for itself and never hands
// them to the PC it emulates (Ctrl-F1 opens its key mapper, Ctrl-F4 to Ctrl-F12 swap disks, take
// screenshots, change the speed or end DOSBox, Alt-F12 and Alt-Enter too): those are left out.
constexpr TypedKey kKeys[] = {
    {"Up", "\x1b[A"},
    {"Down", "\x1b[B"},
    {"Left", "\x1b[D"},
    {"Right", "\x1b[C"},
    {"Home", "\x1b[H"},
    {"End", "\x1b[F"},
    {"Prior", "\x1b[5~"},
    {"Next", "\x1b[6~"},
    {"Insert", "\x1b[2~"},
    {"Delete", "\x1b[3~"},
    {"ctrl+Left", "\x1b[1;5D"},
    {"ctrl+Home", "\x1b[1;5H"},
    {"ctrl+Up", "\x1b[1;5A"},
    {"alt+Up", "\x1b[1;3A"},
    {"KP_Add", "\x1bOk"},
    {"KP_Subtract", "\x1bOm"},
    {"KP_Multiply", "\x1bOj"},
    {"KP_Divide", "\x1bOo"},
    {"KP_Enter", "\x1bOM"},
    {"KP_Home", "\x1b[57423u"},
    {"F1", "\x1bOP"},
    {"F2", "\x1bOQ"},
    {"F3", "\x1bOR"},
    {"F4", "\x1bOS"},
    {"F5", "\x1b[15~"},
    {"F6", "\x1b[17~"},
    {"F7", "\x1b[18~"},
    {"F8", "\x1b[19~"},
    {"F9", "\x1b[20~"},
    {"F10", "\x1b[21~"},
    {"F11", "\x1b[23~"},
    {"F12", "\x1b[24~"},
    {"shift+F1", "\x1b[1;2P"},
    {"shift+F3", "\x1b[1;2R"},
    {"shift+F10", "\x1b[21;2~"},
    {"shift+F12", "\x1b[24;2~"},
    {"ctrl+F2", "\x1b[1;5Q"},
    {"ctrl+F3", "\x1b[1;5R"},
    {"shift+F11", "\x1b[23;2~"},
    {"alt+F1", "\x1b[1;3P"},
    {"alt+F4", "\x1b[1;3S"},
    {"alt+F10", "\x1b[21;3~"},
    {"alt+a",
     "\x1b"
     "a"},
    {"alt+x", "\x1bx"},
    {"alt+1",
     "\x1b"
     "1"},
    {"alt+0",
     "\x1b"
     "0"},
    {"alt+minus", "\x1b-"},
    {"alt+semicolon", "\x1b;"},
    {"alt+comma", "\x1b,"},
    {"alt+apostrophe", "\x1b'"},
    {"alt+BackSpace", "\x1b\x7f"},
    {"alt+Escape", "\x1b\x1b"},
    {"ctrl+a", "\x01"},
    {"ctrl+z", "\x1a"},
    {"ctrl+2", "\x00"},
    {"Tab", "\t"},
    {"shift+Tab", "\x1b[Z"},
    {"Return", "\r"},
    {"Escape", "\x1b"},
    {"BackSpace", "\x7f"},
    {"space", " "},
    {"a", "a"},
    {"shift+b", "B"},
    {"1", "1"},
};

constexpr std::uint16_t kEndWord = 0x1071;  // q: KEYS.COM stops there

struct StandInReads {
  std::vector<std::uint16_t> words;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint16_t> enhanced_words;
};

StandInReads read_on_the_stand_in() {
  StandInReads reads;
  pc::HeadlessHost& host = pc::install_headless(3);
  for (const TypedKey& key : kKeys) {
    if (const std::uint16_t w = stored_word(key)) host.type(w);
  }
  host.type(kEndWord);
  for (;;) {
    pc::Regs r;
    r.ah = 0x00;
    pc::int16(r);
    if (r.al == 'q') break;
    reads.words.push_back(r.ax());
  }
  for (const TypedKey& key : kKeys) {
    if (const std::uint16_t w = stored_word(key)) host.type(w);
  }
  host.type(kEndWord);
  for (;;) {
    pc::Regs r;
    r.ah = 0x08;
    pc::int21(r);
    if (r.al == 'q') break;
    reads.bytes.push_back(r.al);
    if (r.al == 0) {
      pc::Regs scan;
      scan.ah = 0x08;
      pc::int21(scan);
      reads.bytes.push_back(scan.al);
    }
  }
  for (const TypedKey& key : kKeys) {
    if (const std::uint16_t w = stored_word(key)) host.type(w);
  }
  host.type(kEndWord);
  for (;;) {
    pc::Regs r;
    r.ah = 0x10;
    pc::int16(r);
    if (r.al == 'q') break;
    reads.enhanced_words.push_back(r.ax());
  }
  return reads;
}

std::string hex_words(const std::vector<std::uint16_t>& words) {
  std::string out;
  for (std::uint16_t w : words) {
    char text[8];
    std::snprintf(text, sizeof text, " %04X", w);
    out += text;
  }
  return out;
}

std::string hex_bytes(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  for (std::uint8_t b : bytes) {
    char text[8];
    std::snprintf(text, sizeof text, " %02X", b);
    out += text;
  }
  return out;
}

TEST(DosBoxKeys, TheTableHasEveryKindOfKey) {
  EXPECT_GE(std::size(kKeys), 40U);
  for (const TypedKey& key : kKeys) EXPECT_NE(stored_word(key), 0) << key.xdotool;
}

TEST(DosBoxKeys, TypedKeysReadThroughTheBiosAndDosGiveWhatTheStandInGives) {
  DosBox dosbox({.keyboard = true});
  dosbox.copy_in(dos_program_folder() / "KEYS.COM", "KEYS.COM");
  dosbox.start({"KEYS.COM"});
  std::vector<std::string> names;
  for (const TypedKey& key : kKeys) names.emplace_back(key.xdotool);
  names.emplace_back("q");

  ASSERT_TRUE(dosbox.wait_for_file("READY1", 20s)) << dosbox.log();
  dosbox.type(names);
  ASSERT_TRUE(dosbox.wait_for_file("READY2", 20s)) << "KEYS.COM did not see the q\n"
                                                   << dosbox.log();
  dosbox.type(names);
  ASSERT_TRUE(dosbox.wait_for_file("READY3", 20s)) << "KEYS.COM did not see the second q\n"
                                                   << dosbox.log();
  dosbox.type(names);
  ASSERT_TRUE(dosbox.wait_for_exit(30s)) << "KEYS.COM did not end\n" << dosbox.log();

  const std::string out = dosbox.read("KEYS.OUT");
  ASSERT_GE(out.size(), 4U);
  auto byte = [&](std::size_t i) { return std::size_t{static_cast<std::uint8_t>(out[i])}; };
  const std::size_t word_count = byte(0) | byte(1) << 8;
  ASSERT_GE(out.size(), 4 + 2 * word_count);
  std::vector<std::uint16_t> words;
  for (std::size_t i = 0; i < word_count; ++i) {
    words.push_back(static_cast<std::uint16_t>(byte(2 + 2 * i) | byte(3 + 2 * i) << 8));
  }
  const std::size_t at = 2 + 2 * word_count;
  const std::size_t byte_count = byte(at) | byte(at + 1) << 8;
  ASSERT_GE(out.size(), at + 4 + byte_count);
  const auto bytes_at = out.begin() + static_cast<std::ptrdiff_t>(at + 2);
  std::vector<std::uint8_t> bytes(bytes_at, bytes_at + static_cast<std::ptrdiff_t>(byte_count));
  const std::size_t enhanced_at = at + 2 + byte_count;
  const std::size_t enhanced_count = byte(enhanced_at) | byte(enhanced_at + 1) << 8;
  ASSERT_EQ(out.size(), enhanced_at + 2 + 2 * enhanced_count);
  std::vector<std::uint16_t> enhanced_words;
  for (std::size_t i = 0; i < enhanced_count; ++i) {
    const std::size_t w = enhanced_at + 2 + 2 * i;
    enhanced_words.push_back(static_cast<std::uint16_t>(byte(w) | byte(w + 1) << 8));
  }

  const StandInReads stand_in = read_on_the_stand_in();
  EXPECT_EQ(hex_words(words), hex_words(stand_in.words)) << "int 16h 00h: DOSBox, then stand-in";
  EXPECT_EQ(hex_bytes(bytes), hex_bytes(stand_in.bytes)) << "int 21h 08h: DOSBox, then stand-in";
  EXPECT_EQ(hex_words(enhanced_words), hex_words(stand_in.enhanced_words))
      << "int 16h 10h: DOSBox, then stand-in";
}

}  // namespace
}  // namespace wendril::test
