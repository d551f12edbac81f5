/*
 * Checks bytes for well-formed UTF-8 and turns stored zero-terminated texts into strings.
 * readStreamText gathers bytes up to the 0 terminator and passes them to textFromStreamBytes,
 * which tests them with isWellFormedUtf8 (a wrapper over wellFormedUtf8Length) and otherwise maps
 * each byte to one character; skipStreamText reads the same layout without building a string.
 */
#include "engine/state/StreamText.h"

#include <cstring>
#include <vector>

size_t wellFormedUtf8Length (const uint8_t* bytes, size_t size) noexcept
{
    constexpr uint32_t firstTwoByteValue = 0x80, firstThreeByteValue = 0x800, firstFourByteValue = 0x10000;
    constexpr uint32_t surrogatesStart = 0xd800, surrogatesEnd = 0xdfff, lastCodePoint = 0x10ffff;

    for (size_t i = 0; i < size;)
    {
        // Texts are mostly ASCII (a saved session is megabytes of it): eight bytes at a time while they are.
        for (uint64_t word; i + sizeof (word) <= size; i += sizeof (word))
        {
            std::memcpy (&word, bytes + i, sizeof (word));

            // A word with any top bit set ends the fast path at that word's start, and the bytes
            // before the non-ASCII one are then passed one at a time below.
            if ((word & 0x8080808080808080ull) != 0)
                break;
        }

        if (i == size)
            break;

        const uint8_t lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        uint32_t value = 0;
        uint32_t smallest = 0;

        if ((lead & 0xe0) == 0xc0)
        {
            extra = 1;
            value = lead & 0x1fu;
            smallest = firstTwoByteValue;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            extra = 2;
            value = lead & 0x0fu;
            smallest = firstThreeByteValue;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            extra = 3;
            value = lead & 0x07u;
            smallest = firstFourByteValue;
        }
        else
        {
            // A continuation byte or a byte 0xf8..0xff in lead position is malformed; the index
            // returned is where that character starts.
            return i;
        }

        // A lead at index size-2 that needs two continuation bytes gives i+extra == size, so the
        // sequence would run past the end.
        if (i + extra >= size)
            return i;

        for (size_t k = 1; k <= extra; ++k)
        {
            const uint8_t continuation = bytes[i + k];

            if ((continuation & 0xc0) != 0x80)
                return i;

            value = (value << 6) | (continuation & 0x3fu);
        }

        // Overlong forms decode below their length's smallest value: C0 80 gives 0, under 0x80,
        // and is rejected at the C0.
        if (value < smallest || value > lastCodePoint || (value >= surrogatesStart && value <= surrogatesEnd))
            return i;

        i += extra + 1;
    }

    return size;
}

bool isWellFormedUtf8 (const uint8_t* bytes, size_t size) noexcept
{
    return wellFormedUtf8Length (bytes, size) == size;
}

juce::String readStreamText (juce::InputStream& in)
{
    std::vector<uint8_t> bytes;

    for (auto byte = (uint8_t) in.readByte(); byte != 0; byte = (uint8_t) in.readByte())
        bytes.push_back (byte);

    return textFromStreamBytes (bytes.data(), bytes.size());
}

juce::String textFromStreamBytes (const uint8_t* bytes, size_t size)
{
    if (size == 0)
        return {};

    if (isWellFormedUtf8 (bytes, size))
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) size);

    // Each byte widens to the code point of the same value, so 0xE9 becomes U+00E9; the pushed 0
    // ends the UTF-32 run.
    std::vector<juce::juce_wchar> characters (bytes, bytes + size);
    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}

void skipStreamText (juce::InputStream& in)
{
    while (in.readByte() != 0)
    {
    }
}
