// libFuzzer target for the key decoder: arbitrary bytes fed the way the terminal host feeds them,
// checking the decoder's contract at every step.
//
// Input: the first byte picks the options (bit 0 erase BS instead of DEL, bit 1 a position report
// outstanding) and, with bits 2-7 in turn, whether the Esc timeout has passed at each step; the
// rest are the terminal's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "wendril/terminal/key_decoder.h"

namespace {

using wendril::terminal::decode_key;
using wendril::terminal::KeyDecoderOptions;
using wendril::terminal::KeyResult;
using wendril::terminal::KeyStatus;

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  KeyDecoderOptions options;
  options.erase = (control & 0x01) != 0 ? 0x08 : 0x7F;
  options.position_report_expected = (control & 0x02) != 0;
  const std::span<const std::uint8_t> input(data + 1, size - 1);

  std::size_t at = 0;
  unsigned step = 0;
  while (at < input.size()) {
    const std::span<const std::uint8_t> rest = input.subspan(at);
    const bool timed_out = ((control >> (2 + step % 6)) & 1) != 0;
    ++step;
    KeyResult r = decode_key(rest, timed_out, options);
    if (r.status == KeyStatus::kNeedMore) {
      // Only an unfinished sequence waits, and once the timeout has passed it goes whole.
      require(!timed_out && r.length == 0);
      r = decode_key(rest, true, options);
      require(r.status != KeyStatus::kNeedMore && r.length == rest.size());
    }
    require(r.length >= 1 && r.length <= rest.size());
    // The answer rests only on the bytes it used.
    const KeyResult alone = decode_key(rest.first(r.length), true, options);
    require(alone.status == r.status && alone.length == r.length &&
            (r.status != KeyStatus::kKey || alone.word == r.word));
    at += r.length;
  }
  require(decode_key({}, true, options).status == KeyStatus::kNeedMore);
  return 0;
}
