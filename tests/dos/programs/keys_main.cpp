// KEYS.COM: the words of keys typed at the PC, read through the BIOS (int 16h 00h) until a q, then
// the bytes of the same keys typed again, read through DOS (int 21h 08h) until a q, then their
// words once more through the enhanced read (int 16h 10h) until a q. It makes the file READY1
// when it starts reading words, READY2 when it starts reading bytes and READY3 when it starts the
// enhanced read, so the typist knows when to begin, and writes KEYS.OUT at the end: the word
// count and the words, the byte count and the bytes, the enhanced word count and those words
// (counts as 16-bit words, little-endian).
#include <cstddef>
#include <cstdint>

#include "wendril/dos/files.h"
#include "wendril/pc_services.h"

namespace {

constexpr std::size_t kMaxKeys = 256;
std::uint16_t words[kMaxKeys];
std::uint16_t enhanced_words[kMaxKeys];
std::uint8_t bytes[2 * kMaxKeys];
constexpr std::uint8_t kEnd = 'q';

void signal_ready(const char* name) {
  const int handle = wendril::dos::create_file(name);
  if (handle >= 0) wendril::dos::close_handle(handle);
}

void put_count(std::uint8_t* at, std::size_t n) {
  at[0] = static_cast<std::uint8_t>(n & 0xFF);
  at[1] = static_cast<std::uint8_t>(n >> 8);
}

}  // namespace

int main() {
  // Whatever was typed before the program ran is not part of the script.
  for (;;) {
    wendril::pc::Regs peek;
    peek.ah = 0x01;
    wendril::pc::int16(peek);
    if (peek.zf) break;
    wendril::pc::Regs read;
    wendril::pc::int16(read);
  }
  signal_ready("READY1");
  std::size_t word_count = 0;
  while (word_count < kMaxKeys) {
    wendril::pc::Regs r;
    r.ah = 0x00;
    wendril::pc::int16(r);
    if (r.al == kEnd) break;
    words[word_count++] = r.ax();
  }
  signal_ready("READY2");
  std::size_t byte_count = 0;
  while (byte_count < sizeof bytes) {
    wendril::pc::Regs r;
    r.ah = 0x08;
    wendril::pc::int21(r);
    if (r.al == kEnd) break;
    bytes[byte_count++] = r.al;
    // An extended key's scan code follows its 0 without further ado (and may itself be a q).
    if (r.al == 0 && byte_count < sizeof bytes) {
      wendril::pc::Regs scan;
      scan.ah = 0x08;
      wendril::pc::int21(scan);
      bytes[byte_count++] = scan.al;
    }
  }
  signal_ready("READY3");
  std::size_t enhanced_count = 0;
  while (enhanced_count < kMaxKeys) {
    wendril::pc::Regs r;
    r.ah = 0x10;
    wendril::pc::int16(r);
    if (r.al == kEnd) break;
    enhanced_words[enhanced_count++] = r.ax();
  }
  const int out = wendril::dos::create_file("KEYS.OUT");
  if (out < 0) return 2;
  std::uint8_t count[2];
  put_count(count, word_count);
  wendril::dos::write_handle(out, count, 2);
  wendril::dos::write_handle(out, words, word_count * 2);
  put_count(count, byte_count);
  wendril::dos::write_handle(out, count, 2);
  wendril::dos::write_handle(out, bytes, byte_count);
  put_count(count, enhanced_count);
  wendril::dos::write_handle(out, count, 2);
  wendril::dos::write_handle(out, enhanced_words, enhanced_count * 2);
  wendril::dos::close_handle(out);
  return 0;
}
