// The standard library's names for the red-black tree steps, on DOS.
#include "wendril/dos/rb_tree.h"

namespace std {

_Rb_tree_node_base* _Rb_tree_increment(_Rb_tree_node_base* x) throw() {
  return wendril::dos::rb_tree::next(x);
}
// Casting const away is sound: next only follows links and writes to no node.
const _Rb_tree_node_base* _Rb_tree_increment(const _Rb_tree_node_base* x) throw() {
  return wendril::dos::rb_tree::next(const_cast<_Rb_tree_node_base*>(x));
}
// Given the header, which is what end() points to, this yields the largest node.
_Rb_tree_node_base* _Rb_tree_decrement(_Rb_tree_node_base* x) throw() {
  return wendril::dos::rb_tree::previous(x);
}
const _Rb_tree_node_base* _Rb_tree_decrement(const _Rb_tree_node_base* x) throw() {
  return wendril::dos::rb_tree::previous(const_cast<_Rb_tree_node_base*>(x));
}
// The caller has already chosen the parent p and the side; the header's root, smallest and largest
// links are updated here.
void _Rb_tree_insert_and_rebalance(const bool insert_left, _Rb_tree_node_base* x,
                                   _Rb_tree_node_base* p, _Rb_tree_node_base& header) throw() {
  wendril::dos::rb_tree::insert_and_rebalance(insert_left, x, p, header);
}
// Returns z itself even when its successor took its place; it is unlinked but not freed.
_Rb_tree_node_base* _Rb_tree_rebalance_for_erase(_Rb_tree_node_base* const z,
                                                 _Rb_tree_node_base& header) throw() {
  return wendril::dos::rb_tree::rebalance_for_erase(z, header);
}

}  // namespace std
