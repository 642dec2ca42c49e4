// Decimal formatting and text reversal.
#include "Text.h"

char* IntToText(int value, char* buffer, char fill, int width) {
    // The magnitude is taken in unsigned arithmetic, so INT_MIN needs no negation.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    int n = 0;
    do {
        buffer[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) buffer[n++] = '-';
    while (n < width) buffer[n++] = fill;
    buffer[n] = '\0';
    return ReverseText(buffer);
}

char* ReverseText(char* text) {
    if (!text || !text[0]) return text;
    int last = 0;
    while (text[last + 1]) ++last;
    for (int i = 0; i < last; ++i, --last) {
        char c = text[i];
        text[i] = text[last];
        text[last] = c;
    }
    return text;
}
