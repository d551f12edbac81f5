// The bounded XML reader: what reaches the framework's parser is checked first, and read once.

#include "engine/platform/BoundedXml.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace
{
    std::string repeat (const std::string& text, int times)
    {
        std::string result;
        result.reserve (text.size() * (size_t) times);

        for (int i = 0; i < times; ++i)
            result += text;

        return result;
    }

    std::string nested (int depth, const std::string& inside = {})
    {
        return repeat ("<a>", depth) + inside + repeat ("</a>", depth);
    }

    juce::String problemOf (const std::string& bytes, const BoundedXml::Limits& limits = {})
    {
        return BoundedXml::check (bytes.data(), bytes.size(), limits);
    }

    struct ScratchFolder
    {
        ScratchFolder() { folder.createDirectory(); }
        ~ScratchFolder() { folder.deleteRecursively(); }

        juce::File folder = juce::File::createTempFile ("pelox-bounded-xml");
        juce::File file = folder.getChildFile ("file.xml");
    };
} // namespace

TEST (BoundedXml, RefusesWhatTheParserWouldReadDifferentlyOrWithoutBound)
{
    const BoundedXml::Limits small { 4096, 8, 20 };
    const BoundedXml::Limits large { 64 << 20, 32, 10000 };

    struct Case
    {
        const char* what;
        std::string bytes;
        const char* problem; // a part of the reason given
        BoundedXml::Limits limits = {};
    };

    const Case cases[] = {
        // The parser recurses once per level: a deep enough file ends the program.
        { "100,000 levels", nested (100000), "nests elements more than 32 deep" },
        { "1,000,000 levels in a value",
          "<PROPERTIES><VALUE name=\"x\">" + nested (1000000) + "</VALUE></PROPERTIES>", "more than 32 deep",
          large },
        { "one level too deep", nested (9), "more than 8 deep", small },
        // A document type makes the parser read the file it names, a device included, and defines entities
        // whose text it parses again as markup.
        { "a document type naming a device", "<!DOCTYPE a SYSTEM \"/dev/zero\"><a>&e;</a>", "document type" },
        { "a document type after a comment", "<!-- x --><!doctype a [<!ENTITY e \"<b/>\">]><a/>", "document type" },
        { "an entity the parser would look up", "<a>&e;</a>", "reference" },
        { "an entity whose name is markup", "<a>&<a><a><a>;</a></a></a></a>", "reference" },
        { "an entity in an attribute", "<a b=\"&e;\"/>", "reference" },
        { "a reference to character 0", "<a>&#0;</a>", "reference" },
        { "a reference beyond Unicode", "<a b=\"&#x110000;\"/>", "reference" },
        { "a reference to half a character", "<a b=\"&#xD800;\"/>", "reference" },
        { "a reference without its end", "<a>&#65</a>", "reference" },
        // Encodings the parser reads as something else, or as nothing.
        { "UTF-16 with its byte order mark", std::string ("\xff\xfe<\0a\0/\0>\0", 10), "UTF-16" },
        { "UTF-16 without one", std::string ("<\0a\0/\0>\0", 8), "zero bytes" },
        { "a zero byte that would end the text", std::string ("<a/>\0<b/>", 9), "zero bytes" },
        { "a malformed UTF-8 character", "<a>\xc0\x80</a>", "not UTF-8" },
        { "another encoding declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "not in UTF-8" },
        // What the parser would leave unread, or read as something else than this scan.
        { "a second element", "<a/><b/>", "goes on after its element" },
        { "text after the element", "<a/>more", "text outside its element" },
        { "text before the element", "x<a/>", "text outside its element" },
        { "an element left open", "<a><b></b>", "ends before its elements are closed" },
        { "a closing tag of another element", "<a><b></a></b>", "did not open" },
        { "a closing tag with more in it", "<a></a x>", "closing tag" },
        { "an attribute given twice", "<a x=\"1\" x=\"2\"/>", "\"x\" twice" },
        { "a '<' in an attribute", "<a x=\"<b/>\"/>", "holds a '<'" },
        { "an attribute without quotes", "<a x=1/>", "not quoted" },
        { "an attribute without value", "<a x/>", "no value" },
        { "an unclosed value", "<a x=\"1/>", "not closed" },
        { "a name with a letter beyond ASCII", "<a\xc3\xa9/>", "malformed" },
        { "a space after '<'", "< a/>", "starts no element" },
        { "a processing instruction inside", "<a><?php x?></a>", "processing instruction" },
        { "CDATA outside the element", "<![CDATA[x]]><a/>", "declaration" },
        { "an unclosed comment", "<a><!-- x</a>", "comment" },
        { "nothing", "", "empty" },
        { "only a declaration", "<?xml version=\"1.0\"?>", "no element" },
        // Text beside elements: the framework's writer, asked for one line (as its settings keep XML), writes a
        // null line end after it.
        { "text, then an element", "<a>text<b x=\"1\" y=\"2\"/></a>", "mixes text and elements" },
        { "an element, then text", "<a><b/>text</a>", "mixes text and elements" },
        { "CDATA beside an element", "<a><![CDATA[ ]]><b/></a>", "mixes text and elements" },
        { "a reference beside an element", "<a>&#32;<b/></a>", "mixes text and elements" },
        // Counts and sizes: every element, attribute and text block becomes an object of its own.
        { "too many elements", "<a>" + repeat ("<b/>", 20) + "</a>", "more than 20 elements", small },
        { "too many attributes", "<a " + repeat ("x=\"1\" ", 1) + "y=\"\" z=\"\"/>", "more than 2 elements",
          BoundedXml::Limits { 4096, 8, 2 } },
        { "larger than allowed", "<a>" + std::string (5000, 'x') + "</a>", "more than the 4096 bytes", small },
        // The parser copies an attribute's text again at each reference in it, and keeps every name it meets.
        { "a long value full of references", "<a x=\"" + repeat ("&lt;a&gt;", 100000) + "\"/>",
          "character references" },
        { "a name of 300 characters", "<a " + std::string (300, 'x') + "=\"1\"/>", "longer than 256" },
    };

    for (const auto& c : cases)
    {
        const auto problem = problemOf (c.bytes, c.limits);
        EXPECT_TRUE (problem.contains (c.problem)) << c.what << ": \"" << problem << "\"";

        const auto parsed = BoundedXml::parse (c.bytes.data(), c.bytes.size(), c.limits);
        EXPECT_EQ (parsed.root, nullptr) << c.what;
        EXPECT_EQ (parsed.problem, problem) << c.what;
    }
}

TEST (BoundedXml, ParsesWhatItCheckedAsTheFrameworkWritesIt)
{
    juce::XmlElement properties ("PROPERTIES");
    auto* session = properties.createNewChildElement ("VALUE");
    session->setAttribute ("name", "filterState");
    session->setAttribute ("val", "12.ABCDEFGHIJKLMNOP");
    auto* setupValue = properties.createNewChildElement ("VALUE");
    setupValue->setAttribute ("name", "audioSetup");
    auto* setup = setupValue->createNewChildElement ("DEVICESETUP");
    setup->setAttribute ("deviceType", "JACK & \"friends\" <x> 'y'\ttab\nline\x01control");
    setup->createNewChildElement ("MIDIINPUT")
        ->setAttribute ("name", juce::String::fromUTF8 ("Ke\xc3\xbf \xf0\x9f\x8e\xb9"));
    setup->createNewChildElement ("TEXT")->addTextElement ("text with < & >");

    for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine(),
                                juce::XmlElement::TextFormat().withoutHeader() })
    {
        const auto text = properties.toString (format);
        const auto parsed = BoundedXml::parse (text, {});
        ASSERT_NE (parsed.root, nullptr) << parsed.problem << "\n" << text;
        EXPECT_TRUE (parsed.root->isEquivalentTo (&properties, false)) << text;
    }

    // A byte order mark, comments around the element, CDATA, references, white space beside elements and a depth
    // of exactly the limit.
    const std::string accepted[] = {
        "<a>\n\t<b/> \r\n<c>text</c><!-- x --> </a>",
        "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!-- a --><a x='1 &amp; &#65;&#x42;'><![CDATA[<b>]]></a>\n<!-- b -->\n",
        nested (32, "&lt;text&gt;"),
    };

    for (const auto& bytes : accepted)
    {
        const auto parsed = BoundedXml::parse (bytes.data(), bytes.size(), {});
        EXPECT_NE (parsed.root, nullptr) << parsed.problem << ": " << bytes.substr (0, 80);
    }

    // The framework's writer writes control characters and all beyond ASCII as references.
    const std::string references = "<a x='1 &amp; &#65;&#x42;&#1;&#252;'>&lt;&quot;&apos;&gt;</a>";
    const auto parsed = BoundedXml::parse (references.data(), references.size(), {});
    ASSERT_NE (parsed.root, nullptr);
    EXPECT_EQ (parsed.root->getStringAttribute ("x"), juce::String::fromUTF8 ("1 & AB\x01\xc3\xbc"));
    EXPECT_EQ (parsed.root->getAllSubText(), "<\"'>");
}

TEST (BoundedXml, ReadsOnlyRegularFilesWithinTheLimitOnce)
{
    ScratchFolder scratch;
    BoundedXml::Limits limits;
    limits.maxBytes = 100;

    EXPECT_TRUE (BoundedXml::readFile (scratch.file, limits).missing);

    // A link to nowhere is no file either.
    ASSERT_EQ (::symlink ("/nonexistent/x", scratch.file.getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (BoundedXml::readFile (scratch.file, limits).missing);
    scratch.file.deleteFile();

    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        const char* problem;
    };

    const Case cases[] = {
        // A pipe would block the start until someone writes to it; a device would be read until memory runs out.
        { "a FIFO", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); },
          "not a regular file" },
        { "a link to /dev/zero", [] (const juce::File& f) { ::symlink ("/dev/zero", f.getFullPathName().toRawUTF8()); },
          "not a regular file" },
        { "a folder", [] (const juce::File& f) { f.createDirectory(); }, "folder" },
        { "one byte too long",
          [] (const juce::File& f) { f.replaceWithText ("<a>" + juce::String::repeatedString ("x", 94) + "</a>"); },
          "101 bytes long" },
        { "damaged", [] (const juce::File& f) { f.replaceWithText ("<a><b></a>"); }, "did not open" },
    };

    for (const auto& c : cases)
    {
        c.make (scratch.file);
        const auto result = BoundedXml::readFile (scratch.file, limits);
        EXPECT_FALSE (result.missing) << c.what;
        EXPECT_EQ (result.root, nullptr) << c.what;
        EXPECT_TRUE (result.problem.contains (c.problem)) << c.what << ": " << result.problem;
        scratch.file.deleteRecursively();
        scratch.file.deleteFile();
    }

    scratch.file.replaceWithText ("<a>" + juce::String::repeatedString ("x", 93) + "</a>");
    const auto atTheLimit = BoundedXml::readFile (scratch.file, limits);
    ASSERT_NE (atTheLimit.root, nullptr) << atTheLimit.problem;
    EXPECT_EQ (atTheLimit.root->getAllSubText().length(), 93);
}
