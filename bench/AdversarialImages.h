// Hostile pictures that hold no barcode but look like many: tiled QR finder patterns (both
// shades), noise, dense bars and checkerboards, built at any size. qvbench times them; the
// robustness test decodes small ones. Header only, standard library only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace adversarial {

struct Picture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;  // width x height grey bytes
};

enum Kind {
    KIND_TILED_FINDERS,      // 7 x 7 finders with one light module between them
    KIND_TILED_FINDERS_INV,  // the same, light finders on dark ground
    KIND_NOISE,              // independent grey values
    KIND_DENSE_BARS,         // vertical bars and spaces of 1 to 3 modules
    KIND_CHECKERBOARD,       // squares of one module
};

struct Recipe {
    const char* name;
    Kind kind;
    int module;  // pixels per module
};

// The set qvbench and the robustness test share.
static const Recipe kRecipes[] = {
    {"finders-2px", KIND_TILED_FINDERS, 2},    {"finders-4px", KIND_TILED_FINDERS, 4},
    {"finders-inv-2px", KIND_TILED_FINDERS_INV, 2}, {"noise", KIND_NOISE, 1},
    {"dense-bars", KIND_DENSE_BARS, 1},        {"checkerboard-2px", KIND_CHECKERBOARD, 2},
};

// A small deterministic generator, so that every run sees the same pictures.
inline uint32_t NextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Whether module (mx, my) of a finder tile is dark: rings of 1, 1 and 3 modules, then one
// light separator module; the tiles repeat every 8 modules.
inline bool FinderTileDark(int mx, int my) {
    const int x = mx % 8, y = my % 8;
    if (x == 7 || y == 7) return false;
    const int ring = std::min(std::min(x, y), std::min(6 - x, 6 - y));
    return ring != 1;
}

inline Picture Make(const Recipe& r, int width, int height) {
    Picture p;
    p.name = r.name;
    p.width = width;
    p.height = height;
    p.pixels.assign(size_t(width) * size_t(height), 255);
    uint32_t state = 12345u;
    std::vector<unsigned char> columns;
    if (r.kind == KIND_DENSE_BARS) {
        // One shade per column, in runs of 1 to 3 modules.
        columns.resize(size_t(width));
        bool dark = true;
        for (int x = 0; x < width;) {
            const int run = int(1 + NextRandom(state) % 3) * r.module;
            for (int k = 0; k < run && x < width; ++k, ++x) columns[size_t(x)] = dark ? 0 : 255;
            dark = !dark;
        }
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int mx = x / r.module, my = y / r.module;
            unsigned char v = 255;
            switch (r.kind) {
                case KIND_TILED_FINDERS: v = FinderTileDark(mx, my) ? 0 : 255; break;
                case KIND_TILED_FINDERS_INV: v = FinderTileDark(mx, my) ? 255 : 0; break;
                case KIND_NOISE: v = static_cast<unsigned char>(NextRandom(state) & 0xFF); break;
                case KIND_DENSE_BARS: v = columns[size_t(x)]; break;
                case KIND_CHECKERBOARD: v = ((mx + my) % 2) ? 0 : 255; break;
            }
            p.pixels[size_t(y) * size_t(width) + size_t(x)] = v;
        }
    return p;
}

}  // namespace adversarial
