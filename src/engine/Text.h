// Small text and character helpers shared by the decoders' text builders.
#pragma once

// Writes the decimal text of value, left-filled with fill to width characters and
// NUL-terminated; the text is never cut. The buffer must hold max(width, digits + sign) + 1
// bytes: 12 bytes hold any int at widths up to 11. Returns the buffer.
char* IntToText(int value, char* buffer, char fill, int width);
// Reverses a NUL-terminated text in place; null, empty and one-character texts stay.
char* ReverseText(char* text);

// Character classes on the character's code taken as an unsigned byte.
inline bool IsDigitChar(char c) { return static_cast<unsigned char>(static_cast<unsigned char>(c) - '0') < 10; }
inline bool IsUpperChar(char c) { return static_cast<unsigned char>(static_cast<unsigned char>(c) - 'A') < 26; }
inline bool IsLowerChar(char c) { return static_cast<unsigned char>(static_cast<unsigned char>(c) - 'a') < 26; }
