#include "ui/controls/HelpFile.h"

#include "engine/platform/RegularFile.h"
#include "engine/state/StreamText.h"

#include <cstring>

namespace HelpFile
{
    juce::StringArray readLines (const juce::String& dataPath, const juce::String& name, WhenMissing whenMissing)
    {
        const auto path = dataPath + "Help" + juce::File::getSeparatorString() + name;
        const auto problem = [&path] (const juce::String& reason)
        { return juce::StringArray ("The help file could not be read: " + path + " " + reason + "."); };

        const bool fullPath = juce::File::isAbsolutePath (path);
        const auto file = fullPath ? juce::File (path) : juce::File();

        // A link to nowhere is no file either. Nothing below opens a file that is not a regular one: a FIFO
        // without a writer would hold up the open.
        if (! fullPath || ! file.exists())
            return whenMissing == WhenMissing::sayMissing ? problem ("does not exist") : juce::StringArray();

        if (! RegularFile::isRegular (file))
            return problem ("is not a regular file");

        if (file.getSize() > maxBytes)
            return problem ("is larger than " + juce::String (maxBytes / (1024 * 1024)) + " MB");

        juce::String text;
        const auto numBytes = RegularFile::readTextAtMost (file, maxBytes, text);

        if (numBytes < 0)
            return problem ("could not be read");

        // The bytes become a string only once they are known to be UTF-8 text: a zero byte would cut it short.
        const auto* bytes = reinterpret_cast<const uint8_t*> (text.getCharPointer().getAddress());

        if (std::memchr (bytes, 0, (size_t) numBytes) != nullptr || ! isWellFormedUtf8 (bytes, (size_t) numBytes))
            return problem ("is not UTF-8 text");

        if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
            text = text.substring (1);

        juce::StringArray lines;
        lines.addLines (text);
        return lines;
    }
} // namespace HelpFile
