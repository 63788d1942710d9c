/*
 * Packs glyph bytes into fixed-size slots and compares rows of looks bytewise.
 */
#include "frame.h"

#include <algorithm>
#include <cstring>

namespace wendril::terminal::drawing {

Glyphs glyph_table(const GlyphBytes& bytes) {
  Glyphs t{};
  for (std::size_t i = 0; i < t.size(); ++i) {
    // A glyph longer than its slot is cut, keeping the copy in bounds.
    t[i].size = static_cast<std::uint8_t>(std::min(bytes[i].size(), t[i].bytes.size()));
    std::copy_n(bytes[i].begin(), t[i].size, t[i].bytes.begin());
  }
  return t;
}

bool same_row(const Look* a, const Look* b) {
  // Both pointers must have kColumns looks to read.
  return std::memcmp(a, b, sizeof(Look) * kColumns) == 0;
}

}  // namespace wendril::terminal::drawing
