// The PDF417 cluster tables, shared by every decoder object: for each of the three
// clusters (0, 3 and 6 of the symbology, index 0, 1, 2 here) and each codeword 0..928 the
// bar-space pattern and its t-values, and both as sorted keys for binary search.
//
// Invariants (checked by pdf417_tables_test): within a cluster all 929 keys of either kind
// are distinct; every width is 1..6 and the eight sum to 17; the bar widths satisfy
// (w1 - w3 + w5 - w7 + 9) mod 9 = 3 x cluster index.
#pragma once

#include <cstdint>

enum : int {
    PDF417_CLUSTER_COUNT = 3,
    PDF417_CODEWORD_COUNT = 929,   // codewords 0..928
    PDF417_CODEWORD_MODULES = 17,  // a codeword is 4 bars and 4 spaces over 17 modules
};

// One entry of a key index: a packed pattern and the codeword it stands for.
struct PDF417_KEYENTRY {
    uint32_t key;
    uint16_t codeword;
};

// Eight element widths (bar, space, ... in modules), one nibble each, the first highest:
// cluster 0, codeword 0 is 0x31111136 (3 1 1 1 1 1 3 6).
extern const uint32_t PDF417_CLUSTER_WIDTHS[PDF417_CLUSTER_COUNT][PDF417_CODEWORD_COUNT];
// Six t-values (w_i + w_i+1), one nibble each, the first highest: cluster 0, codeword 0 is 0x422224.
extern const uint32_t PDF417_CLUSTER_TVALUES[PDF417_CLUSTER_COUNT][PDF417_CODEWORD_COUNT];
// The width keys and the t-value keys of each cluster, ascending.
extern const PDF417_KEYENTRY PDF417_WIDTH_KEYS[PDF417_CLUSTER_COUNT][PDF417_CODEWORD_COUNT];
extern const PDF417_KEYENTRY PDF417_TVALUE_KEYS[PDF417_CLUSTER_COUNT][PDF417_CODEWORD_COUNT];
