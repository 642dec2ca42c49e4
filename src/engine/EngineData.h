// The engine block a CDecoderWrap owns: the result list and the engine.
#pragma once

#include "Decode.h"
#include "Result.h"

struct ENGINEDATA {
    bdvector<DECODERESULT> results;
    CDecode engine;
};
