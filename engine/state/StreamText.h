#pragma once

#include <juce_core/juce_core.h>

/**
    Reads a text stored as its bytes followed by one 0 byte, as OutputStream::writeString writes it; past the
    end of the stream the text ends. Bytes that are not well-formed UTF-8 are taken one by one as the characters
    of the same value, so a damaged text becomes a harmless one instead of a string the framework cannot walk.
*/
juce::String readStreamText (juce::InputStream& in);

/** The text of these bytes (no terminator), with the same rule for bytes that are not well-formed UTF-8. */
juce::String textFromStreamBytes (const uint8_t* bytes, size_t size);

/** Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates, nothing above
    U+10FFFF. */
bool isWellFormedUtf8 (const uint8_t* bytes, size_t size) noexcept;

/** How many of the bytes, from the first, are well-formed UTF-8 (size when all are): where the first malformed
    character starts. */
size_t wellFormedUtf8Length (const uint8_t* bytes, size_t size) noexcept;

/** Skips such a text without making a string of it. */
void skipStreamText (juce::InputStream& in);
