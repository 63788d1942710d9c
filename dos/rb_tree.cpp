// The red-black tree steps that the C++ headers leave out of line for std::map and std::set
// (their library has them compiled): moving to the next and the previous node, and keeping the
// tree balanced as a node goes in or comes out. The header node's parent is the root, its left
// the smallest node and its right the largest; the header is red, the root black.
#include <bits/stl_tree.h>

#include "wendril/dos/rb_tree.h"

namespace wendril::dos::rb_tree {
namespace {

using Node = std::_Rb_tree_node_base;
constexpr auto kRed = std::_S_red;
constexpr auto kBlack = std::_S_black;

bool black(const Node* n) { return n == nullptr || n->_M_color == kBlack; }

void rotate_left(Node* x, Node*& root) {
  Node* y = x->_M_right;
  x->_M_right = y->_M_left;
  if (y->_M_left != nullptr) y->_M_left->_M_parent = x;
  y->_M_parent = x->_M_parent;
  if (x == root) {
    root = y;
  } else if (x == x->_M_parent->_M_left) {
    x->_M_parent->_M_left = y;
  } else {
    x->_M_parent->_M_right = y;
  }
  y->_M_left = x;
  x->_M_parent = y;
}

void rotate_right(Node* x, Node*& root) {
  Node* y = x->_M_left;
  x->_M_left = y->_M_right;
  if (y->_M_right != nullptr) y->_M_right->_M_parent = x;
  y->_M_parent = x->_M_parent;
  if (x == root) {
    root = y;
  } else if (x == x->_M_parent->_M_right) {
    x->_M_parent->_M_right = y;
  } else {
    x->_M_parent->_M_left = y;
  }
  y->_M_right = x;
  x->_M_parent = y;
}

Node* leftmost(Node* x) {
  while (x->_M_left != nullptr) x = x->_M_left;
  return x;
}

Node* rightmost(Node* x) {
  while (x->_M_right != nullptr) x = x->_M_right;
  return x;
}

// The fix-ups after an insertion and an erasure: recolouring and rotations that put back the
// two rules (no red node has a red child; every path down has as many black nodes), each case
// once for either side.
void fix_after_insert(Node* x, Node*& root) {
  while (x != root && x->_M_parent->_M_color == kRed) {
    Node* parent = x->_M_parent;
    Node* grandparent = parent->_M_parent;
    const bool parent_is_left = parent == grandparent->_M_left;
    Node* uncle = parent_is_left ? grandparent->_M_right : grandparent->_M_left;
    if (!black(uncle)) {
      parent->_M_color = kBlack;
      uncle->_M_color = kBlack;
      grandparent->_M_color = kRed;
      x = grandparent;
      continue;
    }
    if (parent_is_left) {
      if (x == parent->_M_right) {
        x = parent;
        rotate_left(x, root);
      }
      x->_M_parent->_M_color = kBlack;
      grandparent->_M_color = kRed;
      rotate_right(grandparent, root);
    } else {
      if (x == parent->_M_left) {
        x = parent;
        rotate_right(x, root);
      }
      x->_M_parent->_M_color = kBlack;
      grandparent->_M_color = kRed;
      rotate_left(grandparent, root);
    }
  }
  root->_M_color = kBlack;
}

void fix_after_erase(Node* x, Node* parent, Node*& root) {
  while (x != root && black(x)) {
    if (x == parent->_M_left) {
      Node* sibling = parent->_M_right;
      if (!black(sibling)) {
        sibling->_M_color = kBlack;
        parent->_M_color = kRed;
        rotate_left(parent, root);
        sibling = parent->_M_right;
      }
      if (black(sibling->_M_left) && black(sibling->_M_right)) {
        sibling->_M_color = kRed;
        x = parent;
        parent = parent->_M_parent;
        continue;
      }
      if (black(sibling->_M_right)) {
        sibling->_M_left->_M_color = kBlack;
        sibling->_M_color = kRed;
        rotate_right(sibling, root);
        sibling = parent->_M_right;
      }
      sibling->_M_color = parent->_M_color;
      parent->_M_color = kBlack;
      if (sibling->_M_right != nullptr) sibling->_M_right->_M_color = kBlack;
      rotate_left(parent, root);
      break;
    }
    Node* sibling = parent->_M_left;
    if (!black(sibling)) {
      sibling->_M_color = kBlack;
      parent->_M_color = kRed;
      rotate_right(parent, root);
      sibling = parent->_M_left;
    }
    if (black(sibling->_M_right) && black(sibling->_M_left)) {
      sibling->_M_color = kRed;
      x = parent;
      parent = parent->_M_parent;
      continue;
    }
    if (black(sibling->_M_left)) {
      sibling->_M_right->_M_color = kBlack;
      sibling->_M_color = kRed;
      rotate_left(sibling, root);
      sibling = parent->_M_left;
    }
    sibling->_M_color = parent->_M_color;
    parent->_M_color = kBlack;
    if (sibling->_M_left != nullptr) sibling->_M_left->_M_color = kBlack;
    rotate_right(parent, root);
    break;
  }
  if (x != nullptr) x->_M_color = kBlack;
}

}  // namespace

Node* next(Node* x) {
  if (x->_M_right != nullptr) return leftmost(x->_M_right);
  Node* y = x->_M_parent;
  while (x == y->_M_right) {
    x = y;
    y = y->_M_parent;
  }
  // From the largest node the step ends at the header (whose parent is the root, whose parent is
  // the header again): x is the header there and stays.
  return x->_M_right != y ? y : x;
}

Node* previous(Node* x) {
  // From the header (red, its parent's parent itself) to the largest node.
  if (x->_M_color == kRed && x->_M_parent->_M_parent == x) return x->_M_right;
  if (x->_M_left != nullptr) return rightmost(x->_M_left);
  Node* y = x->_M_parent;
  while (x == y->_M_left) {
    x = y;
    y = y->_M_parent;
  }
  return y;
}

void insert_and_rebalance(bool insert_left, Node* x, Node* p, Node& header) {
  Node*& root = header._M_parent;
  x->_M_parent = p;
  x->_M_left = nullptr;
  x->_M_right = nullptr;
  x->_M_color = kRed;
  if (insert_left) {
    p->_M_left = x;  // the header's left too when the tree was empty
    if (p == &header) {
      header._M_parent = x;
      header._M_right = x;
    } else if (p == header._M_left) {
      header._M_left = x;
    }
  } else {
    p->_M_right = x;
    if (p == header._M_right) header._M_right = x;
  }
  fix_after_insert(x, root);
}

Node* rebalance_for_erase(Node* z, Node& header) {
  Node*& root = header._M_parent;
  Node* y = z;  // the node that leaves its place: z, or z's successor when z has two children
  Node* x = nullptr;
  Node* x_parent = nullptr;
  if (y->_M_left == nullptr) {
    x = y->_M_right;
  } else if (y->_M_right == nullptr) {
    x = y->_M_left;
  } else {
    y = leftmost(y->_M_right);
    x = y->_M_right;
  }
  if (y != z) {
    // The successor takes z's place, children and colour.
    z->_M_left->_M_parent = y;
    y->_M_left = z->_M_left;
    if (y != z->_M_right) {
      x_parent = y->_M_parent;
      if (x != nullptr) x->_M_parent = y->_M_parent;
      y->_M_parent->_M_left = x;
      y->_M_right = z->_M_right;
      z->_M_right->_M_parent = y;
    } else {
      x_parent = y;
    }
    if (root == z) {
      root = y;
    } else if (z->_M_parent->_M_left == z) {
      z->_M_parent->_M_left = y;
    } else {
      z->_M_parent->_M_right = y;
    }
    y->_M_parent = z->_M_parent;
    const auto colour = y->_M_color;
    y->_M_color = z->_M_color;
    z->_M_color = colour;
    y = z;
  } else {
    x_parent = y->_M_parent;
    if (x != nullptr) x->_M_parent = y->_M_parent;
    if (root == z) {
      root = x;
    } else if (z->_M_parent->_M_left == z) {
      z->_M_parent->_M_left = x;
    } else {
      z->_M_parent->_M_right = x;
    }
    if (header._M_left == z) header._M_left = z->_M_right == nullptr ? z->_M_parent : leftmost(x);
    if (header._M_right == z) {
      header._M_right = z->_M_left == nullptr ? z->_M_parent : rightmost(x);
    }
  }
  if (y->_M_color != kRed) fix_after_erase(x, x_parent, root);
  return y;
}

}  // namespace wendril::dos::rb_tree
