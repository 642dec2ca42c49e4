// The exported calls: argument checks, return codes and the result getters.
#include <new>

#include "EngineData.h"
#include "qvdecoder.h"

namespace {

enum { OK = 0, ERR_EMPTY_IMAGE = 1, ERR_ARGUMENT = 2, ERR_PGM = 3, ERR_NO_ENGINE = 4, ERR_INDEX = 5 };

// The result at index, or null when the index (taken as unsigned) is out of range.
DECODERESULT* ResultAt(ENGINEDATA* engineData, int index) {
    if (static_cast<unsigned>(index) >= engineData->results.count) return nullptr;
    return &engineData->results[static_cast<unsigned>(index)];
}

}  // namespace

CDecoderWrap::CDecoderWrap() : engineData(nullptr) {}

CDecoderWrap::~CDecoderWrap() { delete engineData; }

int CDecoderWrap::InitLib(const char* /*licence: not read*/) {
    ENGINEDATA* fresh = nullptr;
    try {
        fresh = new ENGINEDATA();
    } catch (const std::bad_alloc&) {
        // The old block stays, but none of its results survive a call that failed.
        if (engineData) engineData->results.count = 0;
        return ERR_ARGUMENT;
    }
    delete engineData;
    engineData = fresh;
    return OK;
}

int CDecoderWrap::SetDecoderParams(const DW_DECODEPARAMS& params) {
    if (!engineData) return ERR_NO_ENGINE;
    try {
        DECODESETTINGS settings;
        SettingsFromParams(params, settings);
        // Room for the filter list first: the copy into the engine then takes no memory,
        // so a failure leaves the old settings whole.
        engineData->engine.settings.filters.ReserveKeep(settings.filters.count);
        return engineData->engine.SetParams(settings);
    } catch (const std::bad_alloc&) {
        return ERR_ARGUMENT;
    }
}

int CDecoderWrap::Decode(unsigned char* pixels, int width, int height, const DW_RECT* region) {
    if (!engineData) return ERR_NO_ENGINE;
    if (width <= 0 || height <= 0) return ERR_EMPTY_IMAGE;
    if (!pixels) return ERR_ARGUMENT;
    engineData->results.count = 0;
    try {
        GREYIMAGE callerImage;
        callerImage.data = pixels;
        callerImage.width = static_cast<uint32_t>(width);
        callerImage.height = static_cast<uint32_t>(height);
        callerImage.maxValue = 255;
        callerImage.kind = IMAGE_KIND_GREY;
        callerImage.threshold = 127;
        callerImage.borrowed = true;
        return engineData->engine.DecodeGrey(callerImage, engineData->results, region);
    } catch (const std::bad_alloc&) {
        engineData->results.count = 0;
        return ERR_ARGUMENT;
    }
}

int CDecoderWrap::Decode(void* buffer, unsigned int size, const DW_RECT* region) {
    if (!engineData) return ERR_NO_ENGINE;
    if (!buffer || size == 0) return ERR_ARGUMENT;
    engineData->results.count = 0;
    try {
        return engineData->engine.DecodeBuffer(static_cast<unsigned char*>(buffer), size, engineData->results,
                                               region);
    } catch (const std::bad_alloc&) {
        engineData->results.count = 0;
        return ERR_ARGUMENT;
    }
}

int CDecoderWrap::getResNum(int* count) const {
    if (!engineData) return ERR_NO_ENGINE;
    if (!count) return ERR_ARGUMENT;
    *count = static_cast<int>(engineData->results.count);
    return OK;
}

int CDecoderWrap::getResBarcodeType(unsigned int* type, int index) const {
    if (!engineData) return ERR_NO_ENGINE;
    if (!type) return ERR_ARGUMENT;
    DECODERESULT* r = ResultAt(engineData, index);
    if (!r) return ERR_INDEX;
    *type = r->type;
    return OK;
}

int CDecoderWrap::getResHymanData(const char** text, int index) const {
    if (!engineData) return ERR_NO_ENGINE;
    if (!text) return ERR_ARGUMENT;
    DECODERESULT* r = ResultAt(engineData, index);
    if (!r) return ERR_INDEX;
    try {
        *text = r->text.Terminated();
    } catch (const std::bad_alloc&) {
        return ERR_ARGUMENT;
    }
    return OK;
}

int CDecoderWrap::getResData(const unsigned char** data, int* length, int index) const {
    if (!engineData) return ERR_NO_ENGINE;
    if (!data || !length) return ERR_ARGUMENT;
    DECODERESULT* r = ResultAt(engineData, index);
    if (!r) return ERR_INDEX;
    *data = r->data.data;
    *length = static_cast<int>(r->data.count);
    return OK;
}

int CDecoderWrap::getResDQ(unsigned char* quality, int index) const {
    if (!engineData) return ERR_NO_ENGINE;
    if (!quality) return ERR_ARGUMENT;
    DECODERESULT* r = ResultAt(engineData, index);
    if (!r) return ERR_INDEX;
    *quality = r->quality;
    return OK;
}

int CDecoderWrap::getResPoints(const DW_POINT** points, int index) const {
    if (!engineData) return ERR_NO_ENGINE;
    if (!points) return ERR_ARGUMENT;
    DECODERESULT* r = ResultAt(engineData, index);
    if (!r) return ERR_INDEX;
    *points = r->points;
    return OK;
}
