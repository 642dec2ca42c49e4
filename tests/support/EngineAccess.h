// Test access to the engine block behind a CDecoderWrap: its result list and settings.
#pragma once

#include <cstring>

#include "EngineData.h"
#include "qvdecoder.h"

class CDecoderWrapTestAccess {
public:
    static ENGINEDATA* Engine(CDecoderWrap& wrap) { return wrap.engineData; }
};

namespace qvtest {

inline ENGINEDATA* EngineOf(CDecoderWrap& wrap) { return CDecoderWrapTestAccess::Engine(wrap); }

// Appends a result to the list as a decoder would.
inline void AddResult(CDecoderWrap& wrap, uint32_t type, const char* text, unsigned char quality = 0) {
    DECODERESULT r;
    r.type = type;
    r.text.Assign(text, static_cast<uint32_t>(std::strlen(text)));
    for (const char* p = text; *p; ++p) r.data.Add(static_cast<unsigned char>(*p));
    r.quality = quality;
    for (int k = 0; k < 4; ++k) r.points[k] = DW_POINT{10 * k, 20 * k};
    EngineOf(wrap)->results.Add(r);
}

}  // namespace qvtest
