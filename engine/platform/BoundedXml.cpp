/*
 * Checks untrusted bytes in one forward pass and only then hands them, once, to the framework's
 * XML parser. The public functions in BoundedXml reject oversized, empty, UTF-16, zero-holding or
 * badly encoded input themselves, then run a Scanner over the bytes; only when the Scanner returns
 * an empty problem are the same bytes, minus any byte order mark, turned into text and given to
 * parseChecked. The Scanner keeps one cursor, a stack of open element levels and running counts,
 * and records the first problem it meets. Once a problem is set, every later step stops, and that
 * message is returned unchanged.
 */
#include "engine/platform/BoundedXml.h"

#include "engine/platform/RegularFile.h"
#include "engine/state/StreamText.h"

#include <array>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace
{
    bool isSpace (uint8_t c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // The ASCII characters the framework's parser takes into a tag or attribute name. It also takes letters and
    // digits beyond ASCII, which the scanner refuses, so a name never ends elsewhere for the parser than here.
    bool isNameChar (uint8_t c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
               c == '-' || c == '.';
    }

    bool isHexDigit (uint8_t c) noexcept
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    int hexValue (uint8_t c) noexcept
    {
        // Called only after isHexDigit: OR-ing 0x20 lowercases a letter, so 'F' (0x46) becomes 'f'
        // (0x66) and gives 15.
        return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    }

    // A character a reference may name: any the framework's writer writes as one (it writes control characters
    // and everything beyond ASCII so), but not 0, which would end the text, nor what is no character at all.
    bool isReferableChar (juce::uint32 c) noexcept
    {
        return c >= 1 && c <= 0x10ffff && ! (c >= 0xd800 && c <= 0xdfff);
    }

    // The bytes an attribute's value is scanned for: its end, references and the '<' it may not hold.
    bool isSpecialInValue (uint8_t c) noexcept
    {
        // Built once, on the first call, so scanning a value costs one table lookup per byte.
        static const auto table = [] {
            std::array<bool, 256> result {};

            for (auto special : { '"', '\'', '&', '<' })
                result[(uint8_t) special] = true;

            return result;
        }();

        return table[c];
    }

    constexpr int maxAttributesPerElement = 64;
    constexpr size_t maxNameBytes = 256;
    // One more digit than these is read, so an overlong reference can be told apart from a valid
    // one and refused; 7 hex or 8 decimal digits still fit in a uint32.
    constexpr int maxDecimalDigits = 7;
    constexpr int maxHexDigits = 6;
    constexpr uint8_t utf8Bom[] = { 0xef, 0xbb, 0xbf };

    /** One pass over the bytes, in the states the framework's parser goes through, refusing whatever it would
        read differently or could not bound. */
    class Scanner
    {
    public:
        Scanner (const uint8_t* bytes, size_t size, const BoundedXml::Limits& limitsToUse)
            : start (bytes), p (bytes), end (bytes + size), limits (limitsToUse)
        {
        }

        juce::String run()
        {
            // A leading UTF-8 byte order mark is skipped and never counted as text outside the
            // element.
            if (p + 3 <= end && std::memcmp (p, utf8Bom, 3) == 0)
                p += 3;

            skipSpace();

            // A declaration is only looked for here, at the start after white space; anywhere
            // later "<?" is refused as a processing instruction.
            if (startsWith ("<?xml") && ! declaration())
                return problem;

            bool rootDone = false;

            // Each turn of the loop consumes one piece of markup or one run of text, or sets a
            // problem, which ends the loop.
            while (problem.isEmpty())
            {
                if (depth == 0)
                {
                    skipSpace();

                    if (p == end)
                        break;

                    // At depth 0 only white space and markup may appear, so text can only ever be
                    // scanned inside an open element.
                    if (*p != '<')
                        return fail ("it holds text outside its element, at byte " + offset());

                    // After the document's element has closed, only comments may follow; a second
                    // element or anything else is refused.
                    if (rootDone && ! startsWith ("<!--"))
                        return fail ("it goes on after its element ends, at byte " + offset());
                }

                // Only reachable with an element still open, because at depth 0 the end of input
                // breaks out above.
                if (p == end)
                    return fail ("it ends before its elements are closed");

                if (*p == '<')
                    markup (rootDone);
                else
                    text();
            }

            // Input made only of a declaration, comments or white space ends here.
            if (problem.isEmpty() && ! rootDone)
                return fail ("it holds no element");

            return problem;
        }

    private:
        // Keeps the first problem only, so the message names the earliest fault; returning it lets
        // callers turn a failure into false with isEmpty().
        juce::String fail (const juce::String& why)
        {
            if (problem.isEmpty())
                problem = why;

            return problem;
        }

        juce::String offset() const { return juce::String ((juce::int64) (p - start)); }

        bool startsWith (const char* text) const noexcept
        {
            const auto length = std::strlen (text);
            // The length is compared before memcmp, so a match is never looked for past the end of
            // the bytes.
            return (size_t) (end - p) >= length && std::memcmp (p, text, length) == 0;
        }

        void skipSpace() noexcept
        {
            while (p < end && isSpace (*p))
                ++p;
        }

        // Moves past the next occurrence of the text; false when there is none.
        bool skipPast (const char* text) noexcept
        {
            const std::string_view rest (reinterpret_cast<const char*> (p), (size_t) (end - p));
            // The search is bounded by the remaining bytes, not by a terminator; p lands just
            // after the match.
            const auto found = rest.find (text);

            if (found == std::string_view::npos)
                return false;

            p += found + std::strlen (text);
            return true;
        }

        bool countItem()
        {
            // Counts elements, attributes and text blocks together; with maxItems 10000 the
            // 10001st item fails.
            if (++items <= limits.maxItems)
                return true;

            fail ("it holds more than " + juce::String (limits.maxItems) + " elements, attributes and texts");
            return false;
        }

        // A tag or attribute name; longer than allowed it fails (the framework keeps every name it meets).
        std::string_view name()
        {
            const auto* first = p;

            while (p < end && isNameChar (*p))
                ++p;

            // On an overlong name p goes back to its start, so the reported offset points at the
            // name rather than past it.
            if ((size_t) (p - first) > maxNameBytes)
            {
                p = first;
                fail ("it holds a name longer than " + juce::String ((int) maxNameBytes) + " characters, at byte " +
                      offset());
                return {};
            }

            // An empty view means no name character at p, or a failure just recorded; callers
            // treat both as malformed.
            return { reinterpret_cast<const char*> (first), (size_t) (p - first) };
        }

        // The declaration "<?xml ...?>" at the start; its encoding, when it names one, must be UTF-8.
        bool declaration()
        {
            const auto* first = p;

            if (! skipPast ("?>"))
                return fail ("its XML declaration is not closed").isEmpty();

            const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (first)),
                                     juce::CharPointer_UTF8 (reinterpret_cast<const char*> (p)));
            // Takes what follows the first "encoding", then what follows its "=": for
            // encoding="utf-8" that is "\"utf-8\"?>", whose first character is the quote.
            const auto encoding = text.fromFirstOccurrenceOf ("encoding", false, false)
                                      .fromFirstOccurrenceOf ("=", false, false)
                                      .trimStart();

            if (encoding.isNotEmpty())
            {
                // An unquoted value such as encoding=latin1 takes 'l' as its quote and is refused;
                // a declaration with no encoding passes.
                const auto quote = encoding[0];
                const auto name = encoding.substring (1).upToFirstOccurrenceOf (juce::String::charToString (quote),
                                                                               false, false);

                if ((quote != '"' && quote != '\'') || ! name.equalsIgnoreCase ("UTF-8"))
                    return fail ("it says it is written in " + name.quoted() + ", not in UTF-8").isEmpty();
            }

            return true;
        }

        // "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#<decimal>;" or "&#x<hex>;" naming a character.
        // Any other name would be looked up in a document type, and its text parsed again as markup.
        bool reference()
        {
            const auto* first = p;
            // p starts on the '&'; after the predefined names only "#" and "#x" forms remain.
            ++p;

            for (const char* predefined : { "amp;", "lt;", "gt;", "quot;", "apos;" })
                if (startsWith (predefined))
                {
                    p += std::strlen (predefined);
                    return true;
                }

            juce::uint32 value = 0;
            int digits = 0;

            if (startsWith ("#x"))
            {
                for (p += 2; p < end && isHexDigit (*p) && digits <= maxHexDigits; ++p, ++digits)
                    value = value * 16 + (juce::uint32) hexValue (*p);
            }
            else if (startsWith ("#"))
            {
                for (++p; p < end && *p >= '0' && *p <= '9' && digits <= maxDecimalDigits; ++p, ++digits)
                    value = value * 10 + (juce::uint32) (*p - '0');
            }

            // first[2] is the character after "&#", so it tells which digit limit applies:
            // "&#x10FFFF;" has 6 hex digits and value 0x10ffff and passes, while "&#x0000041;" has
            // 7 digits and fails despite its small value.
            if (digits > 0 && digits <= (first[2] == 'x' ? maxHexDigits : maxDecimalDigits) && p < end && *p == ';' &&
                isReferableChar (value))
            {
                ++p;
                return true;
            }

            // On failure p returns to the '&', so the offset names where the reference began.
            p = first;
            return fail ("it holds a reference (&...) that is not one of XML's own characters, at byte " + offset())
                .isEmpty();
        }

        // Text between markup, up to the next '<'.
        void text()
        {
            // The item is counted before the run is known to be blank, so white space between
            // elements also counts toward maxItems.
            if (! countItem())
                return;

            bool blank = true; // the parser keeps no text of white space alone

            while (p < end && *p != '<')
            {
                if (*p == '&')
                {
                    if (! reference())
                        return;

                    blank = false;
                }
                else
                {
                    blank = blank && isSpace (*p);
                    ++p;
                }
            }

            if (! blank)
                holdsText();
        }

        // Text and elements in one element: the framework's writer, asked for one line, indents an element after
        // text and then writes the line end it does not have (a null string): such XML could not be written back.
        void holdsText()
        {
            // Only called while an element is open, so depth - 1 indexes the innermost level.
            auto& level = open[(size_t) depth - 1];

            if (level.hasElement)
                fail ("it mixes text and elements in one element, at byte " + offset());

            level.hasText = true;
        }

        void holdsElement()
        {
            // The document's own element has no parent level to mark.
            if (depth == 0)
                return;

            auto& level = open[(size_t) depth - 1];

            if (level.hasText)
                fail ("it mixes text and elements in one element, at byte " + offset());

            level.hasElement = true;
        }

        void markup (bool& rootDone)
        {
            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    fail ("a comment in it is not closed");

                return;
            }

            // CDATA outside every element falls through to the general "<!" case below and is
            // refused.
            if (startsWith ("<![CDATA[") && depth > 0)
            {
                if (countItem() && ! skipPast ("]]>"))
                    fail ("a CDATA section in it is not closed");

                holdsText();

                return;
            }

            if (startsWith ("<!"))
            {
                // Nine bytes hold "<!" and the seven letters; OR-ing 0x20 lowercases each, so
                // "<!DocType" is caught as well as "<!DOCTYPE".
                bool doctype = end - p >= 9;

                for (int i = 0; doctype && i < 7; ++i)
                    doctype = (p[2 + i] | 0x20) == "doctype"[i];

                if (doctype)
                    fail ("it declares a document type (<!DOCTYPE ...>), which could make a reader load other files");
                else
                    fail ("it holds a declaration (<!...>) that settings never have, at byte " + offset());

                return;
            }

            if (startsWith ("<?"))
            {
                fail ("it holds a processing instruction (<?...?>), at byte " + offset());
                return;
            }

            if (startsWith ("</"))
            {
                closeTag (rootDone);
                return;
            }

            openTag (rootDone);
        }

        void closeTag (bool& rootDone)
        {
            const auto* first = p;
            p += 2;
            // The name is a view into the input bytes, compared with the name kept when the
            // element opened.
            const auto closed = name();
            skipSpace();

            if (p == end || *p != '>' || closed.empty())
            {
                p = first;
                fail ("a closing tag in it is malformed, at byte " + offset());
                return;
            }

            ++p;

            // Closing must match the innermost open element: in "<a><b></a>" the "</a>" fails
            // because b is on top.
            if (depth == 0 || closed != open[(size_t) depth - 1].name)
            {
                p = first;
                fail ("it closes an element it did not open, at byte " + offset());
                return;
            }

            // Closing the last open element marks the document's element as done, after which only
            // comments are allowed.
            if (--depth == 0)
                rootDone = true;
        }

        void openTag (bool& rootDone)
        {
            const auto* first = p;
            ++p;
            const auto tag = name();

            if (tag.empty())
            {
                p = first;
                fail ("it holds a '<' that starts no element, at byte " + offset());
                return;
            }

            if (! countItem())
                return;

            holdsElement();
            // The attribute names of one element, kept on the stack to find duplicates by
            // comparison; at most 64 × 64 comparisons per element.
            std::array<std::string_view, maxAttributesPerElement> attributes;
            int numAttributes = 0;

            for (;;)
            {
                skipSpace();

                if (startsWith ("/>"))
                {
                    p += 2;

                    // A self-closing element pushes no level, so at depth 0 it is the whole
                    // document element.
                    if (depth == 0)
                        rootDone = true;

                    return;
                }

                if (p < end && *p == '>')
                {
                    ++p;

                    // With maxDepth 32, elements at depths 1 to 32 may open; the open tag that
                    // would make depth 33 fails.
                    if (depth >= limits.maxDepth)
                    {
                        p = first;
                        fail ("it nests elements more than " + juce::String (limits.maxDepth) + " deep, at byte " +
                              offset());
                        return;
                    }

                    // The level starts with neither text nor elements; its name view stays valid
                    // because the input bytes outlive the Scanner.
                    open[(size_t) depth++] = { tag };
                    return;
                }

                const auto attribute = name();

                if (attribute.empty())
                {
                    fail ("an element's tag in it is malformed, at byte " + offset());
                    return;
                }

                for (int i = 0; i < numAttributes; ++i)
                    if (attributes[(size_t) i] == attribute)
                    {
                        fail ("an element in it has the attribute \"" +
                              juce::String (attribute.data(), attribute.size()) + "\" twice, at byte " + offset());
                        return;
                    }

                if (numAttributes == maxAttributesPerElement)
                {
                    fail ("an element in it has more than " + juce::String (maxAttributesPerElement) +
                          " attributes, at byte " + offset());
                    return;
                }

                attributes[(size_t) numAttributes++] = attribute;

                if (! countItem())
                    return;

                skipSpace();

                if (p == end || *p != '=')
                {
                    fail ("an attribute in it has no value, at byte " + offset());
                    return;
                }

                ++p;
                skipSpace();

                if (p == end || (*p != '"' && *p != '\''))
                {
                    fail ("an attribute's value in it is not quoted, at byte " + offset());
                    return;
                }

                const auto quote = *p++;
                const auto* valueStart = p;
                juce::int64 references = 0;

                // Bytes outside the table (ordinary characters, including UTF-8 continuation
                // bytes) are passed over one at a time.
                while (p < end && *p != quote)
                {
                    if (! isSpecialInValue (*p))
                    {
                        ++p;
                        continue;
                    }

                    if (*p == '<')
                    {
                        fail ("an attribute's value in it holds a '<', at byte " + offset());
                        return;
                    }

                    if (*p == '&')
                    {
                        if (! reference())
                            return;

                        ++references;
                    }
                    else
                    {
                        ++p;
                    }
                }

                if (p == end)
                {
                    fail ("an attribute's value in it is not closed");
                    return;
                }

                // References times value length in bytes: a 1000-byte value with 100 references
                // adds 100,000 toward maxReferenceWork.
                referenceWork += references * (juce::int64) (p - valueStart);

                if (referenceWork > limits.maxReferenceWork)
                {
                    fail ("its attribute values hold more character references (&...;) than it may, at byte " +
                          offset());
                    return;
                }

                // Steps over the closing quote, then the loop looks for the next attribute or the
                // tag's end.
                ++p;
            }
        }

        const uint8_t* const start;
        const uint8_t* p;
        const uint8_t* const end;
        const BoundedXml::Limits& limits;
        juce::String problem;
        int depth = 0;
        int items = 0;
        juce::int64 referenceWork = 0;
        struct Level
        {
            std::string_view name;
            bool hasText = false;
            bool hasElement = false;
        };

        // One level per allowed depth, made up front so opening an element never allocates; jmax
        // keeps a negative limit from making a huge size.
        std::vector<Level> open = std::vector<Level> ((size_t) juce::jmax (0, limits.maxDepth));
    };

    juce::String describeSize (juce::int64 size, juce::int64 limit)
    {
        return "it is " + juce::String (size) + " bytes long, more than the " + juce::String (limit) +
               " bytes it may have";
    }

    // The text of checked bytes (well-formed UTF-8), copied as they are, without a byte order mark.
    juce::String textOf (const void* data, size_t size)
    {
        const auto* bytes = static_cast<const char*> (data);

        // Only called on bytes the Scanner accepted, so they are well-formed UTF-8 and the copy
        // loses nothing.
        if (size >= 3 && std::memcmp (bytes, utf8Bom, 3) == 0)
        {
            bytes += 3;
            size -= 3;
        }

        return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + size));
    }

    BoundedXml::Result parseChecked (const juce::String& text)
    {
        BoundedXml::Result result;
        juce::XmlDocument document (text);
        result.root = document.getDocumentElement();

        // A parse error with a root still returned also counts as failure: root is reset so
        // failed() is true and problem says why.
        if (result.root == nullptr || document.getLastParseError().isNotEmpty())
        {
            result.root.reset();
            result.problem = "it is not well-formed XML (" + document.getLastParseError() + ")";
        }

        return result;
    }
} // namespace

namespace BoundedXml
{
    juce::String check (const void* data, size_t size, const Limits& limits)
    {
        const auto* bytes = static_cast<const uint8_t*> (data);

        // The size is checked against the caller's limit first, then against the largest int,
        // whichever limit is set.
        if ((juce::int64) size > limits.maxBytes)
            return describeSize ((juce::int64) size, limits.maxBytes);

        if (size > (size_t) std::numeric_limits<int>::max())
            return describeSize ((juce::int64) size, std::numeric_limits<int>::max());

        if (size == 0)
            return "it is empty";

        // A UTF-16 byte order mark is tested before the zero-byte test below, so UTF-16 text with
        // a mark gets the more specific message.
        if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
            return "it is UTF-16 text, not UTF-8";

        if (std::memchr (bytes, 0, size) != nullptr)
            return "it is not UTF-8 text: it holds zero bytes (UTF-16 text or binary data)";

        // When the well-formed run stops short of size, its length is the offset of the first byte
        // that starts no character.
        if (const auto good = wellFormedUtf8Length (bytes, size); good != size)
            return "it is not UTF-8 text: byte " + juce::String ((juce::int64) good) +
                   " starts no UTF-8 character";

        return Scanner (bytes, size, limits).run();
    }

    Result parse (const void* data, size_t size, const Limits& limits)
    {
        Result result;
        result.problem = check (data, size, limits);

        if (result.problem.isNotEmpty())
            return result;

        return parseChecked (textOf (data, size));
    }

    Result parse (const juce::String& text, const Limits& limits)
    {
        Result result;
        // The text is checked as the exact UTF-8 bytes the parser will read.
        const auto* bytes = text.toRawUTF8();
        result.problem = check (bytes, text.getNumBytesAsUTF8(), limits);

        if (result.problem.isNotEmpty())
            return result;

        // The parser would take a byte order mark for text before the element.
        if (text.getNumBytesAsUTF8() >= 3 && std::memcmp (bytes, utf8Bom, 3) == 0)
            return parseChecked (text.substring (1));

        return parseChecked (text);
    }

    Result readFile (const juce::File& file, const Limits& limits)
    {
        Result result;

        // A link to nowhere is no file either.
        if (! file.exists())
        {
            result.missing = true;
            return result;
        }

        if (file.isDirectory())
        {
            result.problem = "it is a folder, not a file";
            return result;
        }

        if (! RegularFile::isRegular (file))
        {
            result.problem = "it is not a regular file (a device, a pipe or a broken link)";
            return result;
        }

        // An early refusal from the reported size, before reading anything.
        if (file.getSize() > limits.maxBytes)
        {
            result.problem = describeSize (file.getSize(), limits.maxBytes);
            return result;
        }

        juce::String text;
        // Reads no more than maxBytes even if the file grew after the size test; a negative count
        // means the read failed.
        const auto numBytes = RegularFile::readTextAtMost (file, limits.maxBytes, text);

        if (numBytes < 0)
        {
            // hasReadAccess only chooses between the two messages; the read itself has already
            // failed.
            result.problem = file.hasReadAccess() ? "it could not be read" : "it may not be read (no permission)";
            return result;
        }

        // Only the bytes actually read are checked, not the size reported earlier.
        result.problem = check (text.getCharPointer().getAddress(), (size_t) numBytes, limits);

        if (result.problem.isNotEmpty())
            return result;

        // The parser would take a byte order mark for text before the element.
        if (numBytes >= 3 && std::memcmp (text.getCharPointer().getAddress(), utf8Bom, 3) == 0)
            text = text.substring (1);

        return parseChecked (text);
    }

    bool looksLikeXml (const juce::String& text)
    {
        auto c = text.getCharPointer();
        // An empty or all-white text ends on the terminating character, which is not '<', so it
        // gives false.
        c.incrementToEndOfWhitespace();
        return *c == '<';
    }
} // namespace BoundedXml
