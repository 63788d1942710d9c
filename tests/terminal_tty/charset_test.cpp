// The terminal's character set: which one a locale names, the bytes each PC glyph goes out as,
// every glyph presented to libvterm in UTF-8 and in 8-bit mode, and the terminal host under an
// 8-bit locale, a C locale, and a C locale with the UTF-8 override.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "probe_child.h"
#include "pty_child.h"
#include "vterm_screen.h"
#include "wendril/terminal/charset.h"
#include "wendril/terminal/cp437.h"
#include "wendril/terminal/picture.h"
#include "wendril/terminal/presenter.h"

namespace wendril::test {
namespace {

using terminal::Codeset;

bool has_c1_byte(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 && b <= 0x9F) return true;
  }
  return false;
}

TEST(Charset, LocaleNamesAndTheirCodesets) {
  const std::pair<const char*, Codeset> cases[] = {
      {"UTF-8", Codeset::kUtf8},
      {"utf8", Codeset::kUtf8},
      {"ISO-8859-1", Codeset::kLatin1},
      {"ISO8859-1", Codeset::kLatin1},
      {"iso_8859_1", Codeset::kLatin1},
      {"ISO-8859-15", Codeset::kLatin9},
      {"ANSI_X3.4-1968", Codeset::kAscii},
      {"KOI8-R", Codeset::kAscii},
      {"", Codeset::kAscii},
  };
  for (const auto& [name, codeset] : cases)
    EXPECT_EQ(terminal::codeset_named(name), codeset) << name;
}

// The bytes of a few glyphs of each kind: the codeset's own, the line-drawing set, ASCII.
TEST(Charset, GlyphBytesPerCodeset) {
  constexpr std::string_view kHorizontal = "\x1b(0q\x1b(B";
  struct Case {
    Codeset codeset;
    std::uint8_t code;
    std::string_view bytes;
  };
  const Case cases[] = {
      {Codeset::kUtf8, 0xC4, "\xe2\x94\x80"},
      {Codeset::kLatin1, 0xC4, kHorizontal},
      {Codeset::kLatin1, 0xCD, kHorizontal},
      {Codeset::kAscii, 0xC4, kHorizontal},
      {Codeset::kLatin1, 0x82, "\xe9"},
      {Codeset::kLatin9, 0x82, "\xe9"},
      {Codeset::kAscii, 0x82, "e"},
      {Codeset::kLatin1, 0xAB, "\xbd"},
      {Codeset::kLatin9, 0xAB, "%"},
      {Codeset::kLatin1, 0xF1, "\xb1"},
      {Codeset::kAscii, 0xF1, "\x1b(0g\x1b(B"},
      {Codeset::kLatin1, 0xB1,
       "\x1b(0"
       "a\x1b(B"},
      {Codeset::kLatin1, 0xDB, "#"},
      {Codeset::kLatin1, 0x01, "o"},
      {Codeset::kLatin1, 0x00, " "},
      {Codeset::kLatin1, 0xFF, "\xa0"},
      {Codeset::kAscii, 0xFF, " "},
      {Codeset::kLatin1, 'A', "A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminal::glyph_bytes(c.codeset)[c.code], c.bytes)
        << "code " << static_cast<int>(c.code) << " codeset " << static_cast<int>(c.codeset);
  }
  for (const Codeset codeset : {Codeset::kLatin1, Codeset::kLatin9, Codeset::kAscii}) {
    for (int code = 0; code < 256; ++code) {
      const std::string_view bytes = terminal::glyph_bytes(codeset)[static_cast<std::size_t>(code)];
      EXPECT_FALSE(bytes.empty());
      EXPECT_LE(bytes.size(), terminal::kMostGlyphBytes);
      EXPECT_FALSE(has_c1_byte(bytes)) << code;
      if (codeset == Codeset::kAscii) {
        for (const char b : bytes) EXPECT_LT(static_cast<unsigned char>(b), 0x80) << code;
      }
    }
  }
}

// Every PC character once, in white on black: rows 0-7 hold 32 codes each, two columns apart.
// ÿ is left out in Latin-1: it goes out as 0xFF, which libvterm (having no Latin-1 set) takes as
// DEL and does not print, so its cursor would fall behind (the glyph table test has its byte).
constexpr int kLatinSmallYDiaeresis = 0x98;
bool left_out(Codeset codeset, int code) {
  return codeset == Codeset::kLatin1 && code == kLatinSmallYDiaeresis;
}

terminal::Picture every_glyph(Codeset codeset) {
  terminal::Picture picture;
  for (auto& cell : picture.cells) cell = 0x0720;
  for (int code = 0; code < 256; ++code) {
    if (left_out(codeset, code)) continue;
    picture.cells[static_cast<std::size_t>((code / 32) * terminal::kColumns + (code % 32) * 2)] =
        static_cast<std::uint16_t>(0x0700 | code);
  }
  picture.cursor_start = 0x20;  // hidden
  return picture;
}

// What libvterm shows for each glyph, in UTF-8 and as an 8-bit terminal.
TEST(Charset, EveryGlyphShowsOnTheTerminal) {
  for (const Codeset codeset : {Codeset::kUtf8, Codeset::kLatin1, Codeset::kAscii}) {
    SCOPED_TRACE(static_cast<int>(codeset));
    const terminal::Picture picture = every_glyph(codeset);
    terminal::TerminalFeatures features = probe_features();
    terminal::Presenter presenter(features, terminal::glyph_bytes(codeset));
    std::string bytes;
    presenter.present(picture, bytes);
    VtermScreen screen;
    screen.set_utf8(codeset == Codeset::kUtf8);
    screen.feed(bytes);
    if (codeset != Codeset::kUtf8) {
      EXPECT_FALSE(has_c1_byte(bytes));
    }
    for (int code = 0; code < 256; ++code) {
      if (left_out(codeset, code)) continue;
      const char32_t shown = screen.cell(code / 32, (code % 32) * 2).glyph;
      const char32_t unicode = terminal::cp437_to_unicode(static_cast<std::uint8_t>(code));
      const std::string_view out = terminal::glyph_bytes(codeset)[static_cast<std::size_t>(code)];
      if (codeset == Codeset::kUtf8 || unicode < 0x80) {
        EXPECT_EQ(shown, unicode) << code;
      } else if (out.size() > 1) {
        // The line-drawing set: a box-drawing or shade glyph for those (the very one where code
        // page 437 has a single line), its own symbol for the rest (never the letter that selects
        // it in that set).
        const bool box = code >= 0xB0 && code <= 0xDA;
        if (box) {
          EXPECT_TRUE(shown >= 0x2500 && shown <= 0x259F)
              << code << " shows " << static_cast<unsigned>(shown);
        } else {
          EXPECT_GT(shown, 0x7Fu) << code;
        }
        const bool single_line = unicode == 0x2500 || unicode == 0x2502 || unicode == 0x250C ||
                                 unicode == 0x2510 || unicode == 0x2514 || unicode == 0x2518 ||
                                 unicode == 0x251C || unicode == 0x2524 || unicode == 0x252C ||
                                 unicode == 0x2534 || unicode == 0x253C;
        if (single_line) {
          EXPECT_EQ(shown, unicode) << code;
        }
      } else {
        // One byte: an ASCII stand-in, or the codeset's own character (which libvterm shows by
        // its low seven bits).
        const auto byte = static_cast<unsigned char>(out[0]);
        EXPECT_EQ(shown, static_cast<char32_t>(byte == 0xA0 ? ' ' : byte & 0x7F)) << code;
      }
      // Each glyph fills its own cell only.
      EXPECT_EQ(screen.cell(code / 32, (code % 32) * 2 + 1).glyph, U' ') << code;
    }
  }
}

// The terminal host as a user starts it, by locale.
TEST(Charset, TheHostFollowsTheLocale) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    bool utf8;
  };
  const Case cases[] = {
      {"UTF-8 locale", {"TERM=xterm-256color", "LANG=C.UTF-8"}, true},
      {"ISO-8859-1 locale", {"TERM=xterm-256color", "LC_ALL=en_US.ISO-8859-1"}, false},
      {"C locale", {"TERM=xterm-256color", "LC_ALL=C"}, false},
      {"C locale, UTF-8 said", {"TERM=xterm-256color", "LC_ALL=C", "WENDRIL_UTF8=1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = probe_options({"wait", "return"});
    options.env = c.environment;
    options.env.emplace_back("PATH=/usr/bin:/bin");
    options.answers->position_column = 3;  // a terminal that repeats characters
    PtyChild child(options);
    child.screen().set_utf8(c.utf8);
    ASSERT_TRUE(ready(child));
    child.pump_for(std::chrono::milliseconds(20));
    const std::string& out = child.output();
    // The probe picture's box lines: UTF-8, or the line-drawing set and nothing above 0x7F.
    EXPECT_EQ(out.find("\xe2\x94\x82") != std::string::npos, c.utf8);
    EXPECT_EQ(out.find("\x1b(0x\x1b(B") != std::string::npos, !c.utf8);
    if (!c.utf8) {
      for (const char b : out) EXPECT_LT(static_cast<unsigned char>(b), 0x80);
    }
    EXPECT_EQ(child.screen().cell(5, 2).glyph, U'\u2502');
    EXPECT_EQ(child.screen().cell(0, 45).glyph, U'\u2500');
    ASSERT_TRUE(child.write("k"));
    EXPECT_EQ(child.wait_exit(kPatience), ExitStatus::exited_with(0));
    // Whatever a cut batch left, the user's shell gets ASCII back.
    EXPECT_NE(out.rfind("\x1b(B"), std::string::npos);
  }
}

}  // namespace
}  // namespace wendril::test
