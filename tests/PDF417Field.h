// A GF(929) Reed-Solomon encoder and checker for the PDF417 tests and fuzz target, in
// plain modular arithmetic, independent of CRS. Header only, no libzint.
#pragma once

#include <cstddef>
#include <vector>

namespace pdf417test {

inline int Mod(long long v) { return int(((v % 929) + 929) % 929); }

inline int Power3(int e) {
    long long r = 1;
    for (int i = 0; i < e; ++i) r = r * 3 % 929;
    return int(r);
}

// The K error-correction codewords of the data: the negated remainder of data(x) x^K by
// the generator with the roots 3^1..3^K, highest degree first.
inline std::vector<int> EcCodewords(const std::vector<int>& data, int k) {
    std::vector<int> g = {1};  // monic, highest degree first
    for (int i = 1; i <= k; ++i) {
        const int root = Power3(i);
        std::vector<int> next(g.size() + 1, 0);
        for (size_t j = 0; j < g.size(); ++j) {
            next[j] = Mod(next[j] + g[j]);
            next[j + 1] = Mod(next[j + 1] - (long long)g[j] * root);
        }
        g = next;
    }
    std::vector<int> work(data);
    work.resize(data.size() + size_t(k), 0);
    for (size_t i = 0; i < data.size(); ++i) {
        const int coef = work[i];
        if (!coef) continue;
        for (int j = 1; j <= k; ++j) work[i + size_t(j)] = Mod(work[i + size_t(j)] - (long long)coef * g[size_t(j)]);
    }
    std::vector<int> ec;
    for (int j = 0; j < k; ++j) ec.push_back(Mod(-work[data.size() + size_t(j)]));
    return ec;
}

// The data followed by its K error-correction codewords.
inline std::vector<int> Block(std::vector<int> data, int k) {
    const std::vector<int> ec = EcCodewords(data, k);
    data.insert(data.end(), ec.begin(), ec.end());
    return data;
}

// True when the block is a codeword: its usual polynomial vanishes at 3^1..3^K.
inline bool IsCodeword(const std::vector<int>& block, int k) {
    for (int i = 1; i <= k; ++i) {
        const int x = Power3(i);
        long long v = 0;
        for (int c : block) v = (v * x + c) % 929;
        if (v) return false;
    }
    return true;
}

}  // namespace pdf417test
