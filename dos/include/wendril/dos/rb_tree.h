// The red-black tree steps behind std::map and std::set (dos/rb_tree.cpp), under names of their
// own so that they can be tried on a host whose C++ library has its own; on DOS the standard
// names (dos/rb_tree_std.cpp) call them.
#pragma once

#include <bits/stl_tree.h>

namespace wendril::dos::rb_tree {

std::_Rb_tree_node_base* next(std::_Rb_tree_node_base* x);
std::_Rb_tree_node_base* previous(std::_Rb_tree_node_base* x);
void insert_and_rebalance(bool insert_left, std::_Rb_tree_node_base* x, std::_Rb_tree_node_base* p,
                          std::_Rb_tree_node_base& header);
std::_Rb_tree_node_base* rebalance_for_erase(std::_Rb_tree_node_base* z,
                                             std::_Rb_tree_node_base& header);

}  // namespace wendril::dos::rb_tree
