// Key storms: thousands of byte sequences typed at the demo as fast as the terminal takes them.
// Any key that the demo does not handle ends it, so a storm honest about what it tests is made of
// the keys it handles (cursor keys in every form a terminal sends them, F1 and F2) and of bytes
// that a terminal may send but that are no key at all: reports, unknown and malformed sequences,
// key releases, keys the PC lacks, characters code page 437 lacks, broken UTF-8. The storm's
// effect is followed key by key, and the picture at its end must be the one it leads to, with
// the demo still running until Esc.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "demo_screen.h"
#include "e2e_support.h"
#include "pty_child.h"

namespace wendril::test::e2e {
namespace {

using demo::Move;
using demo::View;

enum class Effect { kMove, kHelp, kSwitch, kNothing };

struct Fragment {
  std::string bytes;
  Effect effect = Effect::kNothing;
  Move move = Move::kUp;
};

// Finals that end an SS3 sequence but name no key.
constexpr std::string_view kUnknownSs3Finals = "@GIJKLNTUVWXYZ\\]^_`efghiz{|}~";
// Characters that code page 437 does not have: euro, ellipsis, A grave, a CJK character, emoji.
constexpr std::string_view kForeignCharacters[] = {"\xE2\x82\xAC", "\xE2\x80\xA6", "\xC3\x80",
                                                   "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"};
// Bytes that can begin no UTF-8 character, and overlong and surrogate forms.
constexpr std::string_view kIllFormed[] = {
    "\x80", "\xBF", "\xC0", "\xC1", "\xF5", "\xFF", "\xE0\x80\x80", "\xED\xA0\x80", "\xC0\xAF"};
// Numbers of CSI n ~ that no key sends.
constexpr int kUnknownNumbers[] = {9, 10, 16, 22, 30, 35, 42, 99};

class Storm {
 public:
  explicit Storm(unsigned seed) : random_(seed) {}

  Fragment next() {
    switch (pick(12)) {
      case 0:
      case 1:
      case 2:
        return move_key();
      case 3:
        return pick(4) == 0 ? Fragment{"\x1bOP", Effect::kHelp}
                            : Fragment{"\x1bOQ", Effect::kSwitch};
      case 4:
        return nothing(private_sequence());
      case 5:
        // A key release (kitty's event type 3) of a cursor key.
        return nothing("\x1b[1;1:3" + std::string(1, "ABCD"[pick(4)]));
      case 6:
        return nothing("\x1b[" + std::to_string(kUnknownNumbers[pick(std::size(kUnknownNumbers))]) +
                       "~");
      case 7:
        // A cursor position report that nobody asked for.
        return nothing("\x1b[" + std::to_string(2 + pick(98)) + ";" + std::to_string(1 + pick(99)) +
                       "R");
      case 8:
        // kitty's F13-F35 and media keys, which the PC lacks.
        return nothing("\x1b[" +
                       std::to_string(pick(2) == 0 ? 57376 + pick(23) : 57428 + pick(13)) + "u");
      case 9:
        return nothing("\x1bO" + std::string(1, kUnknownSs3Finals[pick(kUnknownSs3Finals.size())]));
      case 10:
        return nothing(std::string(pick(2) == 0
                                       ? kForeignCharacters[pick(std::size(kForeignCharacters))]
                                       : kIllFormed[pick(std::size(kIllFormed))]));
      default: {
        // A character cut short: the next byte, an ESC, cannot go on it, so the decoder drops
        // the broken bytes and reads the key that follows.
        const std::string_view whole = kForeignCharacters[pick(std::size(kForeignCharacters))];
        Fragment key = move_key();
        key.bytes = std::string(whole.substr(0, 1 + pick(whole.size() - 1))) + key.bytes;
        return key;
      }
    }
  }

 private:
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }

  static Fragment nothing(std::string bytes) { return {std::move(bytes), Effect::kNothing}; }

  Fragment move_key() {
    const Move move = static_cast<Move>(pick(4));
    // Normal and application cursor mode, and kitty's explicit press and repeat events.
    constexpr std::string_view kForms[] = {"\x1b[", "\x1bO", "\x1b[1;1:1", "\x1b[1;1:2"};
    const char final_byte = "ABDC"[static_cast<int>(move)];
    return {std::string(kForms[pick(std::size(kForms))]) + final_byte, Effect::kMove, move};
  }

  // CSI with a private marker, random parameter and intermediate bytes and any final: a
  // terminal's report, never a key.
  std::string private_sequence() {
    std::string s = "\x1b[";
    s += static_cast<char>(0x3C + pick(4));
    for (std::size_t n = pick(20); n > 0; --n) s += static_cast<char>(0x20 + pick(0x20));
    s += static_cast<char>(0x40 + pick(0x3F));
    return s;
  }

  std::mt19937 random_;
};

// Follows what the demo does with each fragment: F1 shows the help page and the next key, any
// key, only takes it away again.
struct Follower {
  View view;
  bool help = false;

  void take(const Fragment& f) {
    if (f.effect == Effect::kNothing) return;
    if (help) {
      help = false;
      return;
    }
    switch (f.effect) {
      case Effect::kMove:
        demo::apply(view, f.move);
        break;
      case Effect::kHelp:
        help = true;
        break;
      case Effect::kSwitch:
        view.status =
            view.status == demo::kBiosUpdating ? demo::kDirectUpdating : demo::kBiosUpdating;
        break;
      case Effect::kNothing:
        break;
    }
  }
};

constexpr int kFragments = 4000;
// Fragments per write: a terminal passes on what it has as it comes.
constexpr int kFragmentsPerWrite = 25;

class KeyStorm : public ::testing::TestWithParam<unsigned> {};

TEST_P(KeyStorm, LeavesTheBoxOnTheScreenAndTheDemoRunning) {
  PtyChild child(demo::demo_options());
  ASSERT_TRUE(shows_main(child, View{}));
  Storm storm(GetParam());
  Follower follower;
  std::string chunk;
  std::size_t typed = 0;
  for (int i = 0; i < kFragments; ++i) {
    const Fragment f = storm.next();
    follower.take(f);
    chunk += f.bytes;
    if ((i + 1) % kFragmentsPerWrite == 0 || i + 1 == kFragments) {
      ASSERT_TRUE(type(child, chunk));
      typed += chunk.size();
      chunk.clear();
      ASSERT_TRUE(child.running()) << "ended after " << typed << " bytes";
    }
  }
  if (follower.help) {
    ASSERT_TRUE(type(child, demo::kKeyUp));
    follower.take({std::string(demo::kKeyUp), Effect::kMove, Move::kUp});
  }
  EXPECT_TRUE(shows_main(child, follower.view)) << typed << " bytes typed";
  EXPECT_TRUE(ends_with_esc(child));
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyStorm, ::testing::Values(1U, 2U, 3U));

}  // namespace
}  // namespace wendril::test::e2e
