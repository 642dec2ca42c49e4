// Binary Reed-Solomon codec over GF(2^m) with a cache of built codes.
#pragma once

#include "Containers.h"

class CReedSolomon {
public:
    CReedSolomon() = default;
    ~CReedSolomon() = default;
};
