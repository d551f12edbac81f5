#pragma once

#include <juce_core/juce_core.h>

/**
    Reads XML that came from outside the program, with a bound on everything it could make the program do.

    The framework's parser follows a document type to any file it names (a device included), recurses once per
    nested element (a deep enough file ends the program) and makes an object of every element and attribute it
    meets, every name kept for the rest of the run. So the bytes are checked first, in one pass that recurses
    nowhere: UTF-8 text, no document type, no processing instruction but the XML declaration, only the predefined
    and numeric character references, markup that the framework tokenises the same way, nesting no deeper and
    holding no more elements, attributes and text blocks than allowed, short names, no text beside elements (the
    framework's writer cannot write such XML on one line, as its settings keep XML values) and nothing after the
    document's element. Then exactly those bytes are parsed, once.
    [any thread but the audio thread]
*/
namespace BoundedXml
{
    struct Limits
    {
        juce::int64 maxBytes = 1 << 20;
        int maxDepth = 32;      // the document's element is at depth 1
        int maxItems = 10000;   // elements, attributes and text blocks together

        // The framework's parser copies an attribute's text again at every character reference in it (its
        // string grows by a few bytes at a time): the sum, over all attribute values, of references times bytes.
        juce::int64 maxReferenceWork = (juce::int64) 1 << 28;
    };

    struct Result
    {
        std::unique_ptr<juce::XmlElement> root; // null when the text could not be used
        juce::String problem;                   // why not, in words ("it nests elements more than 32 deep")
        bool missing = false;                   // readFile: there is no file (nor a link to one)

        bool failed() const noexcept { return root == nullptr; }
    };

    /** Checks UTF-8 bytes as described above; an empty string when they may be parsed, else the reason. */
    juce::String check (const void* bytes, size_t size, const Limits& limits);

    /** Checks the bytes, then parses them. */
    Result parse (const void* bytes, size_t size, const Limits& limits);

    /** The same for a text (as its UTF-8 bytes). */
    Result parse (const juce::String& text, const Limits& limits);

    /** Reads the file once, only when it is a regular file (after links) of at most limits.maxBytes, then checks
        and parses what was read. A file that does not exist gives missing and no problem. */
    Result readFile (const juce::File& file, const Limits& limits);

    /** True when the text would be taken for XML: its first character after white space is '<'. */
    bool looksLikeXml (const juce::String& text);
} // namespace BoundedXml
