/*
 * Keeps one memory region tiled without gaps by blocks, so adding a block's size to its address
 * gives the next header or end_. reset lays down a single free block; allocate walks from begin_,
 * merging and splitting as it goes; release only clears a bit. Until reset runs, the region is
 * empty and allocate gives null.
 */
#include "wendril/dos/heap.h"

#include <cstring>

namespace wendril::dos {
namespace {

std::size_t read_header(const std::uint8_t* at) {
  std::size_t header;
  std::memcpy(&header, at, sizeof header);
  return header;
}

void write_header(std::uint8_t* at, std::size_t header) { std::memcpy(at, &header, sizeof header); }

}  // namespace

void Heap::reset(void* begin, void* end) {
  auto first = reinterpret_cast<std::uintptr_t>(begin);
  first = (first + kAlignment - 1) & ~(std::uintptr_t{kAlignment} - 1);
  auto last = reinterpret_cast<std::uintptr_t>(end) & ~(std::uintptr_t{kAlignment} - 1);
  // A region without room for a header and one word, or whose end lies below its start, becomes
  // empty.
  if (last < first + 2 * sizeof(Header)) last = first;
  begin_ = reinterpret_cast<std::uint8_t*>(first);
  end_ = reinterpret_cast<std::uint8_t*>(last);
  peak_ = 0;
  if (end_ != begin_) write_header(begin_, capacity());
}

void* Heap::allocate(std::size_t size) {
  // Also keeps the rounding below from wrapping on huge sizes.
  if (size > capacity()) return nullptr;
  // With 4-byte words, 5 bytes need 4 + 8 = 12, and 0 bytes need 8.
  const std::size_t need =
      sizeof(Header) + ((size == 0 ? 1 : size) + kAlignment - 1) / kAlignment * kAlignment;
  for (std::uint8_t* at = begin_; at < end_;) {
    std::size_t header = read_header(at);
    if ((header & kInUse) != 0) {
      at += header & ~kInUse;
      continue;
    }
    // Join the free blocks that follow this one.
    for (std::uint8_t* next = at + header; next < end_; next = at + header) {
      const std::size_t next_header = read_header(next);
      if ((next_header & kInUse) != 0) break;
      header += next_header;
    }
    // Stored even if still too small, so later searches meet the joined block.
    write_header(at, header);
    if (header >= need) {
      // Split off the rest when it can hold a block of its own.
      std::size_t taken = header;
      // With 4-byte words, 16 free for a need of 12 leaves 4, too little to split: the block keeps
      // all 16.
      if (header - need >= sizeof(Header) + kAlignment) {
        taken = need;
        write_header(at + need, header - need);
      }
      write_header(at, taken | kInUse);
      const auto reached = static_cast<std::size_t>(at + taken - begin_);
      if (reached > peak_) peak_ = reached;
      return at + sizeof(Header);
    }
    at += header;
  }
  return nullptr;
}

void Heap::release(void* block) {
  if (block == nullptr) return;
  std::uint8_t* at = static_cast<std::uint8_t*>(block) - sizeof(Header);
  // The size stays in the header, so the walk can still step over the block.
  write_header(at, read_header(at) & ~kInUse);
}

std::size_t Heap::block_size(const void* block) {
  const auto* at = static_cast<const std::uint8_t*>(block) - sizeof(Header);
  return (read_header(at) & ~kInUse) - sizeof(Header);
}

Heap& program_heap() {
  static Heap heap;
  return heap;
}

}  // namespace wendril::dos
