/*
 * Turns the text dumps of xterm and urxvt into one grid of cells, each with a glyph, final RGB
 * colours, bold and underline, and compares that grid with the picture that should be on the
 * screen. Each emulator's format has its own parser, which gives nullopt for a dump that is cut
 * short; xterm's two formats are then joined, since the HTML one may lack rows. Colour numbers on
 * both the parsed and the expected side go through palette_colour(), and colour_resources() puts
 * its first sixteen entries and the default colours into emulator resources, so all sides must
 * keep using the same tables. Reverse video is settled by swapping the two colours on both sides,
 * so cells can be compared for plain equality.
 */
#include "screen_dump.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "picture_check.h"
#include "vterm_screen.h"

namespace wendril::test::x11 {
namespace {

// xterm's dump writes every blank as a no-break space, so the two cannot be told apart there:
// both read as a blank.
constexpr char32_t kNoBreakSpace = U'\u00A0';

// Colours 0 to 15, the bright half from 8 on. A change here reaches the emulators through
// colour_resources() and the expected cells through palette_colour() alike.
constexpr std::array<Rgb, 16> kSixteen = {{{0, 0, 0},
                                           {205, 0, 0},
                                           {0, 205, 0},
                                           {205, 205, 0},
                                           {0, 0, 238},
                                           {205, 0, 205},
                                           {0, 205, 205},
                                           {229, 229, 229},
                                           {127, 127, 127},
                                           {255, 0, 0},
                                           {0, 255, 0},
                                           {255, 255, 0},
                                           {92, 92, 255},
                                           {255, 0, 255},
                                           {0, 255, 255},
                                           {255, 255, 255}}};

std::string hex_colour(Rgb rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "rgb:%02x/%02x/%02x", rgb.red, rgb.green, rgb.blue);
  return text;
}

// The next code point of UTF-8 text at `i`, which moves past it.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto b = static_cast<unsigned char>(text[i++]);
  // The lead byte tells how many bytes follow, and the mask keeps its payload bits. For C2 A0, one
  // byte follows: C2 & 1F is 2, shifted by six it is 80, and with 20 from the second byte it makes
  // U+00A0.
  int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  auto c = static_cast<char32_t>(more == 0 ? b : b & (0x3FU >> more));
  // Text that ends inside a sequence gives the bits read so far instead of reading past the end.
  for (; more > 0 && i < text.size(); --more) {
    c = c << 6U | (static_cast<unsigned char>(text[i++]) & 0x3FU);
  }
  return c;
}

// "rgb(89.80%, 89.80%, 89.80%)" at the start of `text`.
std::optional<Rgb> parse_percent_rgb(std::string_view text) {
  if (text.substr(0, 4) != "rgb(") return std::nullopt;
  // A copy, because sscanf needs a terminating null, which a string_view does not promise.
  std::string rest(text.substr(4));
  double parts[3];
  if (std::sscanf(rest.c_str(), "%lf%%, %lf%%, %lf%%", &parts[0], &parts[1], &parts[2]) != 3)
    return std::nullopt;
  // Rounded, not truncated: 89.80% is 228.99 of 255 and must come back as 229 to equal the
  // palette's entry.
  const auto channel = [](double percent) {
    return static_cast<std::uint8_t>(std::lround(percent * 255.0 / 100.0));
  };
  return Rgb{channel(parts[0]), channel(parts[1]), channel(parts[2])};
}

std::optional<Rgb> style_colour(std::string_view style, std::string_view name) {
  std::size_t at = 0;
  // "color:" also ends "background-color:"; take the property that starts where asked.
  while ((at = style.find(name, at)) != std::string_view::npos) {
    if (at == 0 || style[at - 1] == ' ' || style[at - 1] == ';') {
      // The first property that fits decides: if its value is not in the percent form the result
      // is nullopt, and the rest of the style is not searched.
      return parse_percent_rgb(style.substr(at + name.size()));
    }
    at += name.size();
  }
  return std::nullopt;
}

// The value of attribute `name` (quoted with ' or ") in a tag.
std::string_view attribute(std::string_view tag, std::string_view name) {
  // A missing or unterminated attribute gives an empty view, which the callers read as no style
  // and no classes. The view points into `tag` and lives no longer than its text.
  const std::size_t at = tag.find(std::string(name) + "=");
  if (at == std::string_view::npos) return {};
  const std::size_t open = at + name.size() + 1;
  if (open >= tag.size()) return {};
  const char quote = tag[open];
  const std::size_t close = tag.find(quote, open + 1);
  if (close == std::string_view::npos) return {};
  return tag.substr(open + 1, close - open - 1);
}

// Compares whole words between blanks, so that a longer class name that merely contains `name`
// does not count.
bool has_class(std::string_view classes, std::string_view name) {
  std::size_t at = 0;
  while (at < classes.size()) {
    while (at < classes.size() && classes[at] == ' ') ++at;
    std::size_t end = classes.find(' ', at);
    if (end == std::string_view::npos) end = classes.size();
    if (classes.substr(at, end - at) == name) return true;
    at = end;
  }
  return false;
}

char32_t entity(std::string_view name) {
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name == "amp") return U'&';
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  // The hexadecimal form is tested before the decimal one, since both start with '#': "#xA0" and
  // "#160" both give U+00A0.
  if (name.size() > 2 && name[0] == '#' && (name[1] == 'x' || name[1] == 'X')) {
    return static_cast<char32_t>(std::strtoul(std::string(name.substr(2)).c_str(), nullptr, 16));
  }
  if (name.size() > 1 && name[0] == '#') {
    return static_cast<char32_t>(std::strtoul(std::string(name.substr(1)).c_str(), nullptr, 10));
  }
  // An entity not known here still takes up one cell, so the columns after it stay in place.
  return U'?';
}

// The SGR parameters of xterm's printed lines ("0;38:5:196;48:2::10:20:30"), numbers split at
// either separator, applied to the pen of the cells that follow. Reverse is kept apart and
// resolved per cell; blink, which a dump cell does not hold, is left out.
struct PrintPen {
  DumpCell cell;
  bool reverse = false;
};

void apply_sgr(std::string_view parameters, PrintPen& pen) {
  std::vector<int> numbers;
  std::string number;
  // The added ';' closes the last number, so it needs no handling after the loop.
  for (const char c : std::string(parameters) + ";") {
    if (c == ';' || c == ':') {
      // An empty parameter is kept as -1 to hold its place. "0;38:5:196;48:2::10:20:30" becomes 0,
      // 38, 5, 196, 48, 2, -1, 10, 20, 30, with the channels three places after the 48.
      numbers.push_back(number.empty() ? -1 : std::atoi(number.c_str()));
      number.clear();
    } else {
      number += c;
    }
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const int v = numbers[i];
    // Covers 0 and also an empty parameter, so an empty sequence resets the pen as well.
    if (v <= 0) {
      pen = PrintPen{};
    } else if ((v == 38 || v == 48) && i + 2 < numbers.size()) {
      Rgb& colour = v == 38 ? pen.cell.fg : pen.cell.bg;
      if (numbers[i + 1] == 5) {
        colour = palette_colour(numbers[i + 2]);
        // Steps over the arguments, which would otherwise be read as attributes of their own: the
        // 5 and the 196 here, the channels below.
        i += 2;
      } else if (numbers[i + 1] == 2 && i + 5 < numbers.size()) {
        // 38:2::r:g:b, with an empty colour space before the channels.
        colour = Rgb{static_cast<std::uint8_t>(numbers[i + 3]),
                     static_cast<std::uint8_t>(numbers[i + 4]),
                     static_cast<std::uint8_t>(numbers[i + 5])};
        i += 5;
      }
    } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
      // The last digit is the colour and the 90s add eight: 34 is colour 4, 94 is colour 12.
      // Backgrounds work the same way with the 40s and the 100s.
      pen.cell.fg = palette_colour(v % 10 + (v >= 90 ? 8 : 0));
    } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
      pen.cell.bg = palette_colour(v % 10 + (v >= 100 ? 8 : 0));
    } else if (v == 39) {
      pen.cell.fg = kDefaultForeground;
    } else if (v == 49) {
      pen.cell.bg = kDefaultBackground;
    } else if (v == 1) {
      pen.cell.bold = true;
    } else if (v == 4) {
      pen.cell.underline = true;
    } else if (v == 7) {
      pen.reverse = true;
    } else if (v == 22) {
      pen.cell.bold = false;
    } else if (v == 24) {
      pen.cell.underline = false;
    } else if (v == 27) {
      pen.reverse = false;
    }
  }
}

Rgb urxvt_colour(long number, bool foreground) {
  // urxvt numbers its colours with the default foreground and background first.
  if (number == 0) return kDefaultForeground;
  if (number == 1) return kDefaultBackground;
  // Palette colours 0 to 255 are numbered 2 to 257; a number outside that range reads as the
  // default for its side.
  if (number < 2 || number > 257) return foreground ? kDefaultForeground : kDefaultBackground;
  return palette_colour(static_cast<int>(number - 2));
}

Rgb as_rgb(const TerminalColour& colour, bool foreground) {
  switch (colour.kind) {
    case TerminalColour::Kind::kDefault:
      return foreground ? kDefaultForeground : kDefaultBackground;
    case TerminalColour::Kind::kIndexed:
      return palette_colour(colour.index);
    case TerminalColour::Kind::kRgb:
      return {colour.red, colour.green, colour.blue};
  }
  return {};
}

}  // namespace

Rgb palette_colour(int index) {
  if (index < 0 || index > 255) return {};
  if (index < 16) return kSixteen[static_cast<std::size_t>(index)];
  if (index >= 232) {
    // The grey ramp runs from 8 at index 232 to 238 at index 255 in steps of ten.
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  // The 6x6x6 cube, red changing slowest. Index 196 gives 180, so red is step 5 and green and blue
  // are step 0: (255, 0, 0). The levels are 0, 95, 135, 175, 215 and 255.
  const int cube = index - 16;
  const auto level = [](int step) {
    return static_cast<std::uint8_t>(step == 0 ? 0 : 55 + 40 * step);
  };
  return {level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
}

std::vector<std::string> colour_resources() {
  std::vector<std::string> resources;
  for (int i = 0; i < 16; ++i) {
    // Gives lines such as "color1: rgb:cd/00/00".
    resources.push_back("color" + std::to_string(i) + ": " + hex_colour(palette_colour(i)));
  }
  resources.push_back("foreground: " + hex_colour(kDefaultForeground));
  resources.push_back("background: " + hex_colour(kDefaultBackground));
  return resources;
}

std::string to_string(const DumpCell& cell) {
  std::string text = "'";
  append_utf8(text, cell.glyph);
  char colours[64];
  // The format starts with the quote that closes the glyph, which is appended apart because it can
  // take several bytes.
  std::snprintf(colours, sizeof colours, "' U+%04X fg %02X%02X%02X bg %02X%02X%02X",
                static_cast<unsigned>(cell.glyph), cell.fg.red, cell.fg.green, cell.fg.blue,
                cell.bg.red, cell.bg.green, cell.bg.blue);
  text += colours;
  if (cell.bold) text += " bold";
  if (cell.underline) text += " underline";
  return text;
}

// A position outside the dump gives a default cell, so compare_dump() can ask for every cell of
// the screen even when rows are missing or end early.
DumpCell ScreenDump::at(int row, int column) const {
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return {};
  const auto& cells = rows[static_cast<std::size_t>(row)];
  if (column < 0 || static_cast<std::size_t>(column) >= cells.size()) return {};
  return cells[static_cast<std::size_t>(column)];
}

std::string ScreenDump::row_text(int row) const {
  std::string text;
  if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return text;
  for (const DumpCell& cell : rows[static_cast<std::size_t>(row)]) append_utf8(text, cell.glyph);
  return text;
}

std::optional<ScreenDump> parse_xterm_html(std::string_view text) {
  const std::size_t start = text.find("<pre>");
  const std::size_t end = text.find("</pre>");
  if (start == std::string_view::npos || end == std::string_view::npos || end < start) {
    return std::nullopt;
  }
  // The closing tag after the picture shows that the dump was written to its end; without it
  // nothing is returned, so a caller does not take half a file for a screen.
  if (text.find("</html>", end) == std::string_view::npos) return std::nullopt;
  ScreenDump dump;
  dump.rows.emplace_back();
  DumpCell pen;
  std::size_t i = start + 5;
  while (i < end) {
    const char c = text[i];
    if (c == '<') {
      const std::size_t close = text.find('>', i);
      if (close == std::string_view::npos || close > end) return std::nullopt;
      const std::string_view tag = text.substr(i, close - i + 1);
      if (tag.substr(0, 5) == "<span") {
        const std::string_view style = attribute(tag, "style");
        const std::string_view classes = attribute(tag, "class");
        // Each span starts from a fresh pen and its end goes back to the default, not to an outer
        // span's style: spans are taken as not nested.
        pen = DumpCell{};
        if (auto fg = style_colour(style, "color: ")) pen.fg = *fg;
        if (auto bg = style_colour(style, "background: ")) pen.bg = *bg;
        pen.bold = has_class(classes, "bd");
        pen.underline = has_class(classes, "ul") || has_class(classes, "lu");
      } else if (tag == "</span>") {
        pen = DumpCell{};
      }
      // Tags other than spans are skipped, leave the pen alone and make no cell.
      i = close + 1;
      continue;
    }
    if (c == '\n') {
      dump.rows.emplace_back();
      ++i;
      continue;
    }
    DumpCell cell = pen;
    if (c == '&') {
      const std::size_t semicolon = text.find(';', i);
      if (semicolon == std::string_view::npos || semicolon > end) return std::nullopt;
      cell.glyph = entity(text.substr(i + 1, semicolon - i - 1));
      i = semicolon + 1;
    } else {
      cell.glyph = next_code_point(text, i);
    }
    if (cell.glyph == kNoBreakSpace) cell.glyph = U' ';
    dump.rows.back().push_back(cell);
  }
  // The line break before "</pre>" has opened a row that holds nothing; it is not a row of the
  // screen.
  if (dump.rows.back().empty()) dump.rows.pop_back();
  return dump;
}

std::optional<ScreenDump> parse_xterm_print(std::string_view text) {
  ScreenDump dump;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // a line cut short
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto& cells = dump.rows.emplace_back();
    // The pen is new for each line, so colours do not carry over from the line before.
    PrintPen pen;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '#') {
        i += 3;  // the line's width (DECSWL)
        continue;
      }
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        const std::size_t final_at = line.find_first_of("m", i + 2);
        if (final_at == std::string_view::npos) return std::nullopt;
        apply_sgr(line.substr(i + 2, final_at - i - 2), pen);
        i = final_at + 1;
        continue;
      }
      DumpCell cell = pen.cell;
      // The swap is made in the cell's copy. The pen keeps its colours as set, so a later colour
      // change or the end of reverse still works on the right side.
      if (pen.reverse) std::swap(cell.fg, cell.bg);
      cell.glyph = next_code_point(line, i);
      if (cell.glyph == kNoBreakSpace) cell.glyph = U' ';
      cells.push_back(cell);
    }
  }
  // The screen printed after any lines scrolled off it: its last rows.
  if (dump.rows.size() < static_cast<std::size_t>(terminal::kRows)) return std::nullopt;
  dump.rows.erase(dump.rows.begin(), dump.rows.end() - terminal::kRows);
  return dump;
}

std::optional<ScreenDump> merge_xterm_dumps(const ScreenDump& html, const ScreenDump& printed) {
  const auto rows = static_cast<std::size_t>(terminal::kRows);
  // An HTML dump with all the rows is used alone; the printed one matters only when rows are
  // missing, and must then have exactly the screen's height.
  if (html.rows.size() >= rows) return html;
  if (printed.rows.size() != rows) return std::nullopt;
  // The rows of the region, found among the printed ones by their glyphs (a printed row ends at
  // its last glyph that is not a blank).
  const auto glyphs = [](const ScreenDump& dump, std::size_t row) {
    std::string text = dump.row_text(static_cast<int>(row));
    // For a row of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  const std::size_t n = html.rows.size();
  // Tries each position from the top at which the region still fits, and takes the first where all
  // its rows match. The HTML rows replace the printed ones there, and the other rows stay as
  // printed.
  for (std::size_t top = 0; top + n <= rows; ++top) {
    bool same = true;
    for (std::size_t i = 0; i < n && same; ++i) {
      same = glyphs(html, i) == glyphs(printed, top + i);
    }
    if (!same) continue;
    ScreenDump merged = printed;
    std::copy(html.rows.begin(), html.rows.end(),
              merged.rows.begin() + static_cast<std::ptrdiff_t>(top));
    return merged;
  }
  return std::nullopt;
}

std::optional<ScreenDump> parse_urxvt_dump(std::string_view text) {
  ScreenDump dump;
  bool ended = false;
  while (!text.empty()) {
    // A last line without a line break runs to the end of the text; the two min calls keep npos
    // out of the arithmetic.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string line(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line == "end") {
      ended = true;
      break;
    }
    auto& cells = dump.rows.emplace_back();
    const char* p = line.c_str();
    while (*p != '\0') {
      char* next = nullptr;
      // A cell is code:foreground:background:flags, the code in hexadecimal and the rest decimal,
      // with blanks between cells. "41:0:1:5" is a bold, reversed 'A' in the default colours,
      // which the swap below exchanges.
      const unsigned long code = std::strtoul(p, &next, 16);
      if (next == p || *next != ':') return std::nullopt;
      const long fg = std::strtol(next + 1, &next, 10);
      if (*next != ':') return std::nullopt;
      const long bg = std::strtol(next + 1, &next, 10);
      if (*next != ':') return std::nullopt;
      const long flags = std::strtol(next + 1, &next, 10);
      DumpCell cell;
      cell.glyph = code == kNoBreakSpace ? U' ' : static_cast<char32_t>(code);
      cell.fg = urxvt_colour(fg, true);
      cell.bg = urxvt_colour(bg, false);
      if ((flags & 4) != 0) std::swap(cell.fg, cell.bg);
      cell.bold = (flags & 1) != 0;
      cell.underline = (flags & 2) != 0;
      cells.push_back(cell);
      p = next;
      while (*p == ' ') ++p;
    }
  }
  // The line "end" marks a whole dump, so one without it is refused even if each of its rows could
  // be read.
  if (!ended) return std::nullopt;
  return dump;
}

DumpCell expected_dump_cell(std::uint8_t mode, terminal::ColourDepth depth, std::uint16_t cell) {
  const TerminalCell want = expected_cell(mode, depth, cell);
  DumpCell expected;
  // The same steps as in the parsers, a no-break space read as a blank and reverse turned into
  // swapped colours, because a dump cell has no field for reverse.
  expected.glyph = want.glyph == kNoBreakSpace ? U' ' : want.glyph;
  expected.fg = as_rgb(want.fg, true);
  expected.bg = as_rgb(want.bg, false);
  if (want.reverse) std::swap(expected.fg, expected.bg);
  expected.bold = want.bold;
  expected.underline = want.underline;
  return expected;
}

// An empty result means that every cell matches, which is what shows() waits for; otherwise the
// text is the complaint it reports.
std::string compare_dump(const ScreenDump& dump, const terminal::Picture& picture,
                         terminal::ColourDepth depth) {
  std::string report;
  int differences = 0;
  for (int row = 0; row < terminal::kRows; ++row) {
    for (int column = 0; column < terminal::kColumns; ++column) {
      const DumpCell want = expected_dump_cell(picture.mode, depth, picture.at(row, column));
      DumpCell got = dump.at(row, column);
      // A blank's foreground does not show unless it is underlined; emulators keep the pen's.
      if (want.glyph == U' ' && got.glyph == U' ' && !want.underline) got.fg = want.fg;
      if (got == want) continue;
      // Only the first six differences are spelled out, but all are counted for the total below.
      if (++differences <= 6) {
        report += "cell (" + std::to_string(row) + "," + std::to_string(column) + ") shows " +
                  to_string(got) + ", wanted " + to_string(want) + "\n";
      }
    }
  }
  if (report.empty()) return report;
  report += std::to_string(differences) + " cells differ; the screen:\n";
  for (int row = 0; row < static_cast<int>(dump.rows.size()); ++row) {
    report += "|" + dump.row_text(row) + "|\n";
  }
  return report;
}

}  // namespace wendril::test::x11
