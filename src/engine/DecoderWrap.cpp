// The exported calls: argument checks, return codes and the result getters.
#include <new>

#include "EngineData.h"
#include "ReturnCodes.h"
#include "qvdecoder.h"

namespace {

// The result at index, or null when the index (taken as unsigned) is out of range.
DECODERESULT* ResultAt(ENGINEDATA* engineData, int index) {
    // The cast folds both range checks into one: index -1 becomes 4294967295, which is at or above
    // count, and with count 0 even index 0 is refused.
    if (static_cast<unsigned>(index) >= engineData->results.count) return nullptr;
    return &engineData->results[static_cast<unsigned>(index)];
}

}  // namespace

// Nothing is allocated here. Until InitLib succeeds, the other calls find a null pointer and
// return RC_NO_ENGINE.
CDecoderWrap::CDecoderWrap() : engineData(nullptr) {}

CDecoderWrap::~CDecoderWrap() { delete engineData; }

int CDecoderWrap::InitLib(const char* /*licence: not read*/) {
    ENGINEDATA* fresh = nullptr;
    try {
        // The new block is built before the old one is deleted, so running out of memory still
        // leaves an engine with its settings in place.
        fresh = new ENGINEDATA();
    } catch (const std::bad_alloc&) {
        // The old block stays, but none of its results survive a call that failed.
        if (engineData) engineData->results.count = 0;
        return RC_BAD_ARGUMENT;
    }
    // A repeated InitLib discards the earlier engine with its settings and results. Deleting null
    // on the first call does nothing.
    delete engineData;
    engineData = fresh;
    return RC_OK;
}

int CDecoderWrap::SetDecoderParams(const DW_DECODEPARAMS& params) {
    if (!engineData) return RC_NO_ENGINE;
    try {
        DECODESETTINGS settings;
        // The translation fills a local object, so an allocation failure in it cannot leave the
        // engine half changed.
        SettingsFromParams(params, settings);
        // Room for the filter list first: the copy into the engine then takes no memory,
        // so a failure leaves the old settings whole.
        engineData->engine.settings.filters.ReserveKeep(settings.filters.count);
        return engineData->engine.SetParams(settings);
    } catch (const std::bad_alloc&) {
        return RC_BAD_ARGUMENT;
    }
}

int CDecoderWrap::Decode(unsigned char* pixels, int width, int height, const DW_RECT* region) {
    if (!engineData) return RC_NO_ENGINE;
    // Size is tested before the pointer, so a null image of width 0 reports RC_EMPTY_IMAGE, not
    // RC_BAD_ARGUMENT.
    if (width <= 0 || height <= 0) return RC_EMPTY_IMAGE;
    if (!pixels) return RC_BAD_ARGUMENT;
    // Clearing comes after the argument checks: a refused call keeps the previous results
    // readable, while an accepted one starts from none.
    engineData->results.count = 0;
    try {
        GREYIMAGE callerImage;
        // The caller's memory is used in place, with rows packed at width bytes: at width 640, row
        // 2 starts at byte 1280.
        callerImage.data = pixels;
        callerImage.width = static_cast<uint32_t>(width);
        callerImage.height = static_cast<uint32_t>(height);
        callerImage.maxValue = 255;
        callerImage.kind = IMAGE_KIND_GREY;
        callerImage.threshold = 127;
        callerImage.borrowed = true;
        return engineData->engine.DecodeGrey(callerImage, engineData->results, region);
    } catch (const std::bad_alloc&) {
        // The exception may arrive after some results were added, so the list is emptied again and
        // the getters cannot return a partial set.
        engineData->results.count = 0;
        return RC_BAD_ARGUMENT;
    }
}

int CDecoderWrap::Decode(void* buffer, unsigned int size, const DW_RECT* region) {
    if (!engineData) return RC_NO_ENGINE;
    if (!buffer || size == 0) return RC_BAD_ARGUMENT;
    engineData->results.count = 0;
    try {
        return engineData->engine.DecodeBuffer(static_cast<unsigned char*>(buffer), size, engineData->results,
                                               region);
    } catch (const std::bad_alloc&) {
        engineData->results.count = 0;
        return RC_BAD_ARGUMENT;
    }
}

int CDecoderWrap::getResNum(int* count) const {
    if (!engineData) return RC_NO_ENGINE;
    if (!count) return RC_BAD_ARGUMENT;
    *count = static_cast<int>(engineData->results.count);
    return RC_OK;
}

int CDecoderWrap::getResBarcodeType(unsigned int* type, int index) const {
    if (!engineData) return RC_NO_ENGINE;
    if (!type) return RC_BAD_ARGUMENT;
    DECODERESULT* r = ResultAt(engineData, index);
    // The output is left unwritten on every error path, so callers must test the return code
    // first.
    if (!r) return RC_BAD_INDEX;
    *type = r->type;
    return RC_OK;
}

int CDecoderWrap::getResHymanData(const char** text, int index) const {
    if (!engineData) return RC_NO_ENGINE;
    if (!text) return RC_BAD_ARGUMENT;
    DECODERESULT* r = ResultAt(engineData, index);
    if (!r) return RC_BAD_INDEX;
    // Terminated() can run out of memory. In that case the assignment does not happen and *text
    // keeps its old value.
    try {
        *text = r->text.Terminated();
    } catch (const std::bad_alloc&) {
        return RC_BAD_ARGUMENT;
    }
    return RC_OK;
}

// The pointer handed out is the result's own storage, not a copy. Do not free it, and do not use
// it after the next Decode or InitLib or after this object is destroyed.
int CDecoderWrap::getResData(const unsigned char** data, int* length, int index) const {
    if (!engineData) return RC_NO_ENGINE;
    if (!data || !length) return RC_BAD_ARGUMENT;
    DECODERESULT* r = ResultAt(engineData, index);
    if (!r) return RC_BAD_INDEX;
    *data = r->data.data;
    *length = static_cast<int>(r->data.count);
    return RC_OK;
}

int CDecoderWrap::getResDQ(unsigned char* quality, int index) const {
    if (!engineData) return RC_NO_ENGINE;
    if (!quality) return RC_BAD_ARGUMENT;
    DECODERESULT* r = ResultAt(engineData, index);
    if (!r) return RC_BAD_INDEX;
    *quality = r->quality;
    return RC_OK;
}

int CDecoderWrap::getResPoints(const DW_POINT** points, int index) const {
    if (!engineData) return RC_NO_ENGINE;
    if (!points) return RC_BAD_ARGUMENT;
    DECODERESULT* r = ResultAt(engineData, index);
    if (!r) return RC_BAD_INDEX;
    *points = r->points;
    return RC_OK;
}
