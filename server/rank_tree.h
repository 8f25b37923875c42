// The order a board ranks its bests in, as an order-statistic tree: a
// balanced search tree whose nodes also count their subtree, so "how many
// entries rank before this one" and "the entry at rank k" cost O(log n)
// instead of a walk over the board. That is what lets a player's place be
// answered at a million entries as cheaply as the top ten.
//
// libstdc++'s policy-based red-black tree with its order-statistic node
// update is that structure; this header names it once for the boards.
#pragma once

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>

namespace records {

// Keys are unique and ordered by std::less; order_of_key(k) is the number of
// keys before k, find_by_order(i) the i-th key (0-based).
template <typename Key>
using RankTree =
    __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                     __gnu_pbds::tree_order_statistics_node_update>;

}  // namespace records
