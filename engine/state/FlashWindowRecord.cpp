#include "engine/state/FlashWindowRecord.h"
#include "engine/state/StreamText.h"

namespace
{
    int limitCoordinate (int value) noexcept
    {
        return juce::jlimit (-FlashWindowRecord::coordinateLimit, FlashWindowRecord::coordinateLimit, value);
    }

    int limitSize (int value) noexcept
    {
        return juce::jlimit (0, FlashWindowRecord::coordinateLimit, value);
    }

    /** A decimal integer after optional white space and a minus sign, as the bounds text holds it; the digits
        saturate just beyond the coordinate limit instead of overflowing. Anything else reads as 0. */
    int parseBoundsNumber (const juce::String& text) noexcept
    {
        auto s = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *s == '-';

        if (negative)
            ++s;

        int value = 0;

        for (auto c = *s; c >= '0' && c <= '9'; c = *++s)
            value = juce::jmin (FlashWindowRecord::coordinateLimit + 1, value * 10 + (int) (c - '0'));

        return negative ? -value : value;
    }
} // namespace

void FlashWindowRecord::write (juce::OutputStream& out) const
{
    out.writeInt (flashTrack);
    out.writeInt (flashTime);
    out.writeBool (fullScreen);
    out.writeString (bounds.toString());
    out.writeString (flashColour.toString());
    out.writeString (backColour.toString());
}

FlashWindowRecord FlashWindowRecord::read (juce::InputStream& in)
{
    FlashWindowRecord record;
    record.flashTrack = in.readInt();
    record.flashTime = in.readInt();
    record.fullScreen = in.readBool();

    // Split as Rectangle::fromString splits (leading white space skipped; commas, semicolons and white space
    // separate; a missing part is 0), but each number is limited before it makes a rectangle, so no sum of
    // position and size can overflow later.
    const auto parts = juce::StringArray::fromTokens (readStreamText (in).trimStart(), ",; \t\r\n", "");
    const auto part = [&parts] (int index) { return parseBoundsNumber (parts[index]); };
    record.bounds = { limitCoordinate (part (0)), limitCoordinate (part (1)), limitSize (part (2)),
                      limitSize (part (3)) };

    record.flashColour = juce::Colour::fromString (readStreamText (in));
    record.backColour = juce::Colour::fromString (readStreamText (in));
    return record;
}

void FlashWindowRecord::fitOntoDisplays (const juce::Array<juce::Rectangle<int>>& displayAreas)
{
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        bounds.setSize (defaultWidth, defaultHeight);

    if (displayAreas.isEmpty())
        return;

    auto display = displayAreas.getFirst();
    juce::int64 largestOverlap = 0;

    for (auto& area : displayAreas)
    {
        const auto overlap = area.getIntersection (bounds);
        const auto overlapArea = (juce::int64) overlap.getWidth() * overlap.getHeight();

        if (overlapArea > largestOverlap)
        {
            largestOverlap = overlapArea;
            display = area;
        }
    }

    bounds.setSize (juce::jmin (bounds.getWidth(), display.getWidth()),
                    juce::jmin (bounds.getHeight(), display.getHeight()));
    bounds = bounds.constrainedWithin (display);
}
