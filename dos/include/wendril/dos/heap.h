// The heap over the memory DOS gives a .COM program between the end of its data and its stack:
// first fit over blocks laid end to end, each with a one-word header (its size, with the low bit
// set while it is in use). Free neighbours are joined as the search passes them, so the heap needs
// no list and no second pass. A request that does not fit gets null.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wendril::dos {

class Heap {
 public:
  // Takes [begin, end) for the heap; nothing else may use it.
  void reset(void* begin, void* end);
  [[nodiscard]] void* allocate(std::size_t size);
  // Gives back a block from allocate; null is ignored.
  void release(void* block);
  // How many bytes a block from allocate holds (at least what was asked).
  [[nodiscard]] static std::size_t block_size(const void* block);
  // The most of the heap ever reached: bytes from its start to the end of the highest block that
  // was in use at any time.
  [[nodiscard]] std::size_t peak() const { return peak_; }
  [[nodiscard]] std::size_t capacity() const { return static_cast<std::size_t>(end_ - begin_); }

 private:
  using Header = std::size_t;
  static constexpr Header kInUse = 1;
  static constexpr std::size_t kAlignment = sizeof(Header);

  std::uint8_t* begin_ = nullptr;
  std::uint8_t* end_ = nullptr;
  std::size_t peak_ = 0;
};

// The program's heap, behind operator new and delete.
Heap& program_heap();

}  // namespace wendril::dos
