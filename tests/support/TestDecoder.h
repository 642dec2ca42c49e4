// A decoder base for engine tests that owns the work buffers the base borrows, and the
// scan profile of a list of grey values. Header only.
#pragma once

#include <cstdint>
#include <vector>

#include "DecoderBase.h"

namespace qvtest {

// The work buffers a CDecoderBase borrows; a base class so that they exist before it.
struct DecoderBuffers {
    bdvector<SCANPOINT> scan, scan2;
    bdvector<EDGEDESCR1> edges;
    bdvector<unsigned char> bytes, bytes2;
};

// A CDecoderBase with its own buffers and no settings, results or image: each test
// fixture adds those it needs.
class TestDecoderBase : public DecoderBuffers, public CDecoderBase {
public:
    TestDecoderBase() : CDecoderBase(&scan, &scan2, &edges, &bytes, &bytes2) {}
    int GetStatus() override { return 0; }
};

// A scan profile of the values at x = 0, 1, ... (y 0).
inline bdvector<SCANPOINT> Profile(const std::vector<int>& values) {
    bdvector<SCANPOINT> p;
    p.Allocate(static_cast<uint32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        SCANPOINT s;
        s.value = static_cast<unsigned char>(values[i]);
        s.x = static_cast<int>(i);
        p.Add(s);
    }
    return p;
}

}  // namespace qvtest
