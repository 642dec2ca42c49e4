// The module matrix of a symbol libzint has encoded, as the 2D matrix tests load it.
// Header only.
#pragma once

#include <zint.h>

#include <vector>

namespace qvtest {

// Every module of the encoded symbol, row by row, 1 = dark.
inline std::vector<unsigned char> ZintModules(const zint_symbol* s) {
    std::vector<unsigned char> modules(static_cast<size_t>(s->rows) * static_cast<size_t>(s->width));
    for (int r = 0; r < s->rows; ++r)
        for (int c = 0; c < s->width; ++c)
            modules[static_cast<size_t>(r) * static_cast<size_t>(s->width) + static_cast<size_t>(c)] =
                (s->encoded_data[r][c >> 3] >> (c & 7)) & 1;
    return modules;
}

}  // namespace qvtest
