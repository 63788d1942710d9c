// The presenter's bytes kept as digests: every input of the presenter fuzzer's corpus and a run of
// seeded random scripts, played as the fuzzer plays them (presenter_script.h). A change to the
// presenter that should send the same bytes (a tidy-up, a faster search) must keep every digest;
// one that means to send other bytes updates them, and says so.
//
// WENDRIL_PRESENTER_DUMP=DIR writes each input's bytes to DIR, for comparing two builds with cmp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "presenter_script.h"
#include "temp_dir.h"

namespace wendril::test {
namespace {

// Everything the presenter sent, each present's bytes and the repeat's apart.
class KeptBytes final : public ScriptTerminal {
 public:
  void start(const terminal::TerminalFeatures& /*features*/, bool /*exact_size*/) override {}
  void foreign(std::string_view /*bytes*/) override { bytes_ += "\n-- unknown\n"; }
  void presented(const terminal::Picture& /*picture*/, const std::string& bytes,
                 const std::string& again) override {
    bytes_ += "\n-- present\n";
    bytes_ += bytes;
    bytes_ += "\n-- again\n";
    bytes_ += again;
  }
  [[nodiscard]] const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// FNV-1a, 64 bits: enough to tell any change of the bytes.
std::uint64_t digest(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ULL;
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return h;
}

std::string played(const std::string& script) {
  KeptBytes kept;
  play_presenter_script(reinterpret_cast<const std::uint8_t*>(script.data()), script.size(), kept);
  return kept.bytes();
}

void dump(const std::string& name, const std::string& bytes) {
  const char* folder = std::getenv("WENDRIL_PRESENTER_DUMP");
  if (folder == nullptr) return;
  std::ofstream out(std::filesystem::path(folder) / (name + ".bytes"), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string hex(std::uint64_t value) {
  std::array<char, 19> text{};
  std::snprintf(text.data(), text.size(), "0x%016" PRIx64, value);
  return text.data();
}

struct Kept {
  const char* name;
  std::uint64_t digest;
};

// One per file of fuzz/presenter/corpus.
constexpr std::array kCorpusDigests = {
    Kept{"autowrap_repaint_after_foreign_modes_last_column", 0x5485d38c1c61c44eULL},
    Kept{"autowrap_repaint_after_foreign_modes_mode_switched", 0x68ad0f5f65d2055aULL},
    Kept{"autowrap_repaint_black_block_at_right_edge", 0xb6060a37587ddf86ULL},
    Kept{"autowrap_repaint_last_column_and_lone_cells", 0x33a813a96a5f50feULL},
    Kept{"autowrap_repaint_last_column_strip", 0x8bc81ae14e34e32eULL},
    Kept{"autowrap_repaint_mono_rows_scrolled_between", 0xa019cb47f4c4e10cULL},
    Kept{"autowrap_repaint_mono_screen_text_run", 0xa5db1704b1c4aa9eULL},
    Kept{"autowrap_repaint_screen_cursor_shape", 0x7188ee66d4ca17dcULL},
    Kept{"autowrap_repaint_screen_no_background_erase", 0xdb8258dae62ffefbULL},
    Kept{"autowrap_repaint_screen_small_blocks", 0x5f49e1b96e96fb29ULL},
    Kept{"last_column", 0xb6f4ff919869ad44ULL},
    Kept{"mono_levers", 0x1ac6f27ca7ddc893ULL},
    Kept{"plain_ansi16", 0xff7772c6e079de2bULL},
    Kept{"repaint_repeat_before_last_column", 0x240ed375744d0cccULL},
    Kept{"repaint_repeat_before_last_column_2", 0x4dc8cf347a80fa0bULL},
    Kept{"truecolour_box", 0x53e811152004ae7cULL},
    Kept{"whole_screens", 0xea181cd55a0a0c2bULL},
};

TEST(ReplayDigest, EveryCorpusInputSendsTheKeptBytes) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(WENDRIL_PRESENTER_CORPUS)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    const std::string bytes =
        played(read_file(std::filesystem::path(WENDRIL_PRESENTER_CORPUS) / name));
    dump(name, bytes);
    const auto kept = std::find_if(kCorpusDigests.begin(), kCorpusDigests.end(),
                                   [&](const Kept& k) { return name == k.name; });
    const std::string line = "Kept{\"" + name + "\", " + hex(digest(bytes)) + "ULL},";
    if (kept == kCorpusDigests.end()) {
      ADD_FAILURE() << "no digest kept for " << name << ": " << line;
    } else {
      EXPECT_EQ(hex(kept->digest), hex(digest(bytes)))
          << name << " now sends other bytes: " << line;
    }
  }
  EXPECT_EQ(names.size(), kCorpusDigests.size()) << "a digest is kept for an input that is gone";
}

// Scripts of the operations that make shifts (rectangles moved, rows scrolled, cells inserted and
// deleted), presented often, on terminals that can shift and mostly have margins: what the corpus
// inputs and plain random bytes reach only now and then.
std::string shifting_script(std::mt19937& random) {
  // Each operation (the script's byte modulo 11) and how many bytes of arguments it reads.
  struct Operation {
    int code;
    int arguments;
  };
  constexpr std::array<Operation, 14> kOperations = {{{0, 4},
                                                      {1, 6},
                                                      {2, 4},
                                                      {3, 0},
                                                      {3, 0},
                                                      {3, 0},
                                                      {4, 0},
                                                      {5, 0},
                                                      {7, 3},
                                                      {8, 6},
                                                      {8, 6},
                                                      {9, 3},
                                                      {9, 3},
                                                      {10, 5}}};
  constexpr std::uint8_t kInsertDeleteOff = 64;
  std::string script;
  script += static_cast<char>(random() & ~std::uint32_t{kInsertDeleteOff});
  script += static_cast<char>(random() % 4 != 0 ? 1 : 0);  // left and right margins
  for (int n = 8 + static_cast<int>(random() % 60); n > 0; --n) {
    const Operation& op = kOperations[random() % kOperations.size()];
    script += static_cast<char>(op.code + 11 * static_cast<int>(random() % 23));
    for (int a = 0; a < op.arguments; ++a) script += static_cast<char>(random());
  }
  return script;
}

// Random scripts reach what the few corpus inputs do not: every operation in every set-up.
TEST(ReplayDigest, SeededRandomScriptsSendTheKeptBytes) {
  constexpr int kScripts = 400;
  std::mt19937 random(20);  // the engine's output is fixed by the standard: the same on every build
  std::uint64_t all = 0;
  for (int i = 0; i < kScripts; ++i) {
    std::string script;
    if (i % 2 == 0) {
      script.resize(16 + random() % 700);
      for (char& c : script) c = static_cast<char>(random());
    } else {
      script = shifting_script(random);
    }
    const std::string bytes = played(script);
    dump("random-" + std::to_string(i), bytes);
    all = (all ^ digest(bytes)) * 1099511628211ULL;
  }
  EXPECT_EQ(hex(0x8e04c5bb6e724405ULL), hex(all));
}

}  // namespace
}  // namespace wendril::test
