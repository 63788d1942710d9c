// libFuzzer target for the key decoder: arbitrary bytes fed the way the terminal host feeds them,
// checking the decoder's contract at every step.
//
// Input: the first byte picks the options (bit 0 erase BS instead of DEL, bit 1 a position report
// outstanding, bits 6-7 the character set) and, with bits 2-7 in turn, whether the Esc timeout has
// passed at each step; the rest are the terminal's bytes.
//
// The bytes go through three times: one call at a time on what is left (the contract of a single
// call); cut into reads (sizes taken from the bytes) with the decoder's state carried between
// them, and a flush in the middle, as the terminal host reads them; and wrapped as the body of a
// string, whatever the cuts, which must give no key at all. Every reply the shared grammar reads
// in the bytes (as the session takes the start-up answers out) is no key to the decoder either.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wendril/terminal/key_decoder.h"
#include "wendril/terminal/reply_grammar.h"

namespace {

using wendril::terminal::Codeset;
using wendril::terminal::decode_key;
using wendril::terminal::discard_keys;
using wendril::terminal::KeyDecoderOptions;
using wendril::terminal::KeyDecoderState;
using wendril::terminal::KeyResult;
using wendril::terminal::KeyStatus;
using wendril::terminal::read_reply;
using wendril::terminal::Reply;
using wendril::terminal::ReplyRead;

void require(bool holds) {
  if (!holds) std::abort();
}

// Feeds `input` in reads whose sizes come from `sizes`, as the host does; a flush throws away what
// has come before read `flush_at`. Returns the number of keys made.
std::size_t decode_reads(std::span<const std::uint8_t> input, std::span<const std::uint8_t> sizes,
                         std::size_t flush_at, const KeyDecoderOptions& options) {
  KeyDecoderState state;
  std::vector<std::uint8_t> buffer;
  std::size_t at = 0;
  std::size_t reads = 0;
  std::size_t keys = 0;
  for (;;) {
    const bool timed_out = at == input.size();
    const KeyResult r = decode_key(buffer, timed_out, options, state);
    if (r.status == KeyStatus::kNeedMore) {
      require(r.length == 0);
      if (timed_out) {
        // Once every byte is in and the timeout has passed, nothing waits but an empty buffer.
        require(buffer.empty());
        return keys;
      }
      const std::size_t size = sizes.empty() ? 1 : 1 + sizes[reads % sizes.size()] % 9;
      const std::size_t n = std::min(size, input.size() - at);
      buffer.insert(buffer.end(), input.begin() + static_cast<std::ptrdiff_t>(at),
                    input.begin() + static_cast<std::ptrdiff_t>(at + n));
      at += n;
      if (++reads == flush_at) {
        discard_keys(buffer, options, state);
        buffer.clear();
      }
      continue;
    }
    require(r.length >= 1 && r.length <= buffer.size());
    if (r.status == KeyStatus::kKey) ++keys;
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(r.length));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  KeyDecoderOptions options;
  options.erase = (control & 0x01) != 0 ? 0x08 : 0x7F;
  options.position_report_expected = (control & 0x02) != 0;
  options.codeset = static_cast<Codeset>(control >> 6);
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

  (void)decode_reads(input, input, input.empty() ? 0 : input[0] % 5, options);

  const std::string_view bytes(reinterpret_cast<const char*>(input.data()), input.size());
  for (std::size_t i = bytes.find('\x1b'); i != std::string_view::npos;
       i = bytes.find('\x1b', i + 1)) {
    Reply reply;
    if (read_reply(bytes.substr(i), options.position_report_expected, reply) != ReplyRead::kReply) {
      continue;
    }
    require(reply.length >= 2 && reply.length <= bytes.size() - i);
    const KeyResult r = decode_key(input.subspan(i, reply.length), false, options);
    require(r.status == KeyStatus::kDiscard && r.length == reply.length);
  }

  // A string's body is anything but its terminators (and ESC, which would end it): as an OSC, it
  // makes no key however it is cut.
  std::vector<std::uint8_t> string = {0x1B, ']', '0'};
  for (const std::uint8_t b : input) {
    if (b != 0x07 && b != 0x1B && b != 0x18 && b != 0x1A) string.push_back(b);
  }
  string.push_back(0x07);
  require(decode_reads(string, input, 0, options) == 0);
  return 0;
}
