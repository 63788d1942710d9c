// Parts of the DOS runtime checked on Linux against what they stand in for: the command tail split
// into arguments, rand against the C library's, and the red-black tree steps against std::set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "wendril/dos/command_line.h"
#include "wendril/dos/random.h"
#include "wendril/dos/rb_tree.h"

namespace wendril::test {
namespace {

// Splits `tail` with the runtime's splitter and copies the words out of its buffer, where they lie
// one after another, each ended by a zero. One byte more than the tail is enough: the separator
// after a word leaves room for its zero, and the last word takes the extra byte. The '#' filling
// makes a forgotten zero show up as a wrong word.
std::vector<std::string> split(const std::string& tail) {
  std::vector<char> out(tail.size() + 1, '#');
  const int count = dos::split_command_tail(tail.data(), tail.size(), out.data());
  std::vector<std::string> words;
  const char* p = out.data();
  for (int i = 0; i < count; ++i) {
    words.emplace_back(p);
    // Steps over the word and its zero; an empty word ("") moves on by that one byte.
    p += std::strlen(p) + 1;
  }
  return words;
}

TEST(DosCommandLine, SpacesSeparateAndDoubleQuotesGroup) {
  struct Case {
    const char* tail;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {" one", {"one"}},
      {" one two\tthree", {"one", "two", "three"}},
      {"  spaced   out  ", {"spaced", "out"}},
      {" \"two words\" after", {"two words", "after"}},
      {" \"\" empty", {"", "empty"}},
      {" in\"side quo\"tes", {"inside quotes"}},
      {" \"unclosed quote stays one", {"unclosed quote stays one"}},
      {" a\rignored after the CR", {"a"}},
      {" C:\\PATH\\FILE.TXT /x", {"C:\\PATH\\FILE.TXT", "/x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split(c.tail), c.words) << "[" << c.tail << "]";
}

TEST(DosRandom, DrawsWhatTheCLibraryDraws) {
  for (const unsigned seed : {1U, 0U, 42U, 123456789U, 2147483647U, 0xFFFFFFFFU}) {
    dos::Random ours;
    ours.seed(seed);
    // The C library keeps one generator for the whole process, so it is seeded again for each
    // round.
    std::srand(seed);
    for (int i = 0; i < 20000; ++i) {
      ASSERT_EQ(ours.next(), std::rand()) << "seed " << seed << ", draw " << i;
    }
  }
  // Without a seed, as if seeded with 1.
  dos::Random unseeded;
  std::srand(1);
  EXPECT_EQ(unseeded.next(), std::rand());
}

// A tree of ints over the runtime's steps, checked after every change against std::set and
// against the red-black rules.
struct IntNode : std::_Rb_tree_node_base {
  int value = 0;
};

// The header is no element: its parent is the root, its left the smallest node and its right the
// largest, and it stands for the end when walking. The nodes belong to `nodes_`, so the destructor
// frees them without following tree links that a failed step may have spoilt.
class Tree {
 public:
  Tree() {
    header_._M_color = std::_S_red;
    header_._M_parent = nullptr;
    header_._M_left = &header_;
    header_._M_right = &header_;
  }
  ~Tree() {
    for (IntNode* n : nodes_) delete n;
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // Walks down to the free place and leaves linking, colouring and the header's update to
  // insert_and_rebalance. Equal values go right, so a duplicate lands after those already there.
  // In an empty tree the walk never starts and the header itself is the parent.
  void insert(int value) {
    std::_Rb_tree_node_base* parent = &header_;
    std::_Rb_tree_node_base* at = header_._M_parent;
    bool left = true;
    while (at != nullptr) {
      parent = at;
      left = value < static_cast<IntNode*>(at)->value;
      at = left ? at->_M_left : at->_M_right;
    }
    auto* node = new IntNode;
    node->value = value;
    nodes_.insert(node);
    dos::rb_tree::insert_and_rebalance(left || parent == &header_, node, parent, header_);
  }

  void erase_first(int value) {
    for (auto* n = header_._M_left; n != &header_; n = dos::rb_tree::next(n)) {
      if (static_cast<IntNode*>(n)->value != value) continue;
      // The node to free is the one rebalance_for_erase returns. `n` must not be used to walk on
      // afterwards, hence the return right after the delete.
      auto* gone = static_cast<IntNode*>(dos::rb_tree::rebalance_for_erase(n, header_));
      nodes_.erase(gone);
      delete gone;
      return;
    }
  }

  [[nodiscard]] std::vector<int> forwards() {
    std::vector<int> out;
    for (auto* n = header_._M_left; n != &header_; n = dos::rb_tree::next(n)) {
      out.push_back(static_cast<IntNode*>(n)->value);
    }
    return out;
  }

  [[nodiscard]] std::vector<int> backwards() {
    std::vector<int> out;
    for (auto* n = dos::rb_tree::previous(&header_); n != &header_;) {
      out.insert(out.begin(), static_cast<IntNode*>(n)->value);
      // The walk ends at the smallest node by comparison, without asking for the node before it.
      n = n == header_._M_left ? &header_ : dos::rb_tree::previous(n);
    }
    return out;
  }

  // The black height below `n`, or -1 where a rule is broken.
  int check(const std::_Rb_tree_node_base* n) const {
    // An absent child counts as black with height 1, so a lone black node gives 1 + 1 = 2 and -1
    // stays free for a broken rule.
    if (n == nullptr) return 1;
    if (n->_M_color == std::_S_red) {
      for (const auto* child : {n->_M_left, n->_M_right}) {
        if (child != nullptr && child->_M_color == std::_S_red) return -1;
      }
    }
    for (const auto* child : {n->_M_left, n->_M_right}) {
      if (child != nullptr && child->_M_parent != n) return -1;
    }
    const int left = check(n->_M_left);
    const int right = check(n->_M_right);
    // A broken right side needs no test of its own: its -1 differs from a left height that is not
    // negative.
    if (left < 0 || left != right) return -1;
    return left + (n->_M_color == std::_S_black ? 1 : 0);
  }

  // Looks at colours, heights and parent links but not at the order of the values, which the test
  // compares through forwards() and backwards().
  [[nodiscard]] bool valid() const {
    const auto* root = header_._M_parent;
    if (root == nullptr) return header_._M_left == &header_ && header_._M_right == &header_;
    return root->_M_color == std::_S_black && root->_M_parent == &header_ && check(root) > 0;
  }

 private:
  std::_Rb_tree_node_base header_;
  std::set<IntNode*> nodes_;
};

TEST(DosRbTree, KeepsOrderAndBalanceThroughInsertsAndErasures) {
  // The fixed seed repeats the same steps on each run, so a reported step number can be reached
  // again.
  std::mt19937 random(7);
  Tree tree;
  std::multiset<int> reference;
  for (int step = 0; step < 4000; ++step) {
    // With 200 values over 4000 steps, duplicates are common.
    const int value = static_cast<int>(random() % 200);
    if (random() % 3 != 0 || reference.empty()) {
      tree.insert(value);
      reference.insert(value);
    } else {
      tree.erase_first(value);
      // Erases through the iterator, because erasing by value would remove all equal entries where
      // the tree loses one.
      if (auto it = reference.find(value); it != reference.end()) reference.erase(it);
    }
    ASSERT_TRUE(tree.valid()) << "step " << step;
    const std::vector<int> expected(reference.begin(), reference.end());
    ASSERT_EQ(tree.forwards(), expected) << "step " << step;
    ASSERT_EQ(tree.backwards(), expected) << "step " << step;
  }
}

}  // namespace
}  // namespace wendril::test
