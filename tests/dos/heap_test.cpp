// The DOS runtime's heap, over an array: first fit, blocks split and joined again, null when
// nothing fits, and the peak it reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "wendril/dos/heap.h"

namespace wendril::test {
namespace {

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override { heap.reset(memory, memory + sizeof memory); }
  alignas(8) std::uint8_t memory[1024] = {};
  dos::Heap heap;
};

TEST_F(HeapTest, BlocksAreApartAlignedAndInsideTheHeap) {
  std::vector<std::uint8_t*> blocks;
  for (std::size_t size : {1U, 7U, 8U, 100U, 3U}) {
    auto* block = static_cast<std::uint8_t*>(heap.allocate(size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % sizeof(std::size_t), 0U);
    EXPECT_GE(block, memory);
    EXPECT_LE(block + size, memory + sizeof memory);
    std::memset(block, 0xEE, size);
    blocks.push_back(block);
  }
  for (std::size_t i = 1; i < blocks.size(); ++i) EXPECT_GT(blocks[i], blocks[i - 1]);
}

TEST_F(HeapTest, NullWhenNothingFits) {
  EXPECT_EQ(heap.allocate(sizeof memory), nullptr);
  EXPECT_EQ(heap.allocate(static_cast<std::size_t>(-1)), nullptr);
  void* most = heap.allocate(sizeof memory - 64);
  ASSERT_NE(most, nullptr);
  EXPECT_EQ(heap.allocate(100), nullptr);
  EXPECT_NE(heap.allocate(16), nullptr);
}

TEST_F(HeapTest, FreedNeighboursAreJoined) {
  void* a = heap.allocate(300);
  void* b = heap.allocate(300);
  void* c = heap.allocate(300);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(heap.allocate(300), nullptr);
  heap.release(a);
  heap.release(b);
  // Only the joined space of a and b holds 600 bytes, and it starts where a did.
  EXPECT_EQ(heap.allocate(600), a);
  heap.release(nullptr);
}

TEST_F(HeapTest, ARequestTakesTheFirstFreeBlockThatFits) {
  void* a = heap.allocate(64);
  void* b = heap.allocate(64);
  ASSERT_NE(heap.allocate(64), nullptr);
  heap.release(b);
  heap.release(a);
  EXPECT_EQ(heap.allocate(32), a);
  // The rest of a's block and b's block are joined for the next request.
  EXPECT_NE(heap.allocate(80), nullptr);
}

TEST_F(HeapTest, PeakIsTheHighestPointEverReached) {
  EXPECT_EQ(heap.peak(), 0U);
  void* a = heap.allocate(100);
  const std::size_t after_one = heap.peak();
  EXPECT_GE(after_one, 100U);
  void* b = heap.allocate(200);
  const std::size_t after_two = heap.peak();
  EXPECT_GE(after_two, after_one + 200);
  heap.release(b);
  heap.release(a);
  EXPECT_EQ(heap.peak(), after_two);
  EXPECT_NE(heap.allocate(50), nullptr);
  EXPECT_EQ(heap.peak(), after_two);
}

}  // namespace
}  // namespace wendril::test
