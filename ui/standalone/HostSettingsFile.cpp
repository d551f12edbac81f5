#include "ui/standalone/HostSettingsFile.h"

#include "engine/platform/RegularFile.h"
#include "engine/state/StateStreamFormat.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // The alphabet of juce::MemoryBlock::toBase64Encoding, in its order.
    constexpr const char* base64Alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    constexpr int maxSizeDigits = 10;

    // How the framework's properties file takes a value that is an element.
    const auto elementText = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    constexpr int maxLinkHops = 40; // as the system follows them
    constexpr const char* temporaryMark = "_temp"; // juce::TemporaryFile's name: <name>_temp<hex><extension>

    bool isBase64Character (uint8_t c) noexcept
    {
        static const auto table = [] {
            std::array<bool, 256> result {};

            for (const char* p = base64Alphabet; *p != 0; ++p)
                result[(uint8_t) *p] = true;

            return result;
        }();

        return table[c];
    }

    juce::File keptCopyName (const juce::File& file)
    {
        return file.getSiblingFile (file.getFileName() + ".damaged").getNonexistentSibling (false);
    }

    juce::String composeMessage (const juce::File& file, const HostSettingsFile::Preparation& preparation,
                                 bool sessionLost)
    {
        juce::String text;

        if (sessionLost)
            text << "The saved session could not be read, so the program started with a new one.\n\n";
        else
            text << "Some saved settings could not be read, so the program started without them; the saved "
                    "session was loaded.\n\n";

        text << "File: " << file.getFullPathName() << "\n"
             << "Problem: " << preparation.reason << "\n\n";

        if (preparation.keptCopy != juce::File())
            text << "The damaged file was kept as:\n" << preparation.keptCopy.getFullPathName();
        else
            text << "No copy of the damaged file could be kept beside it.";

        return text;
    }

    // A value of the file, as the framework's properties file takes it: the text of its one element, or its
    // "val" attribute. Anything else in it (more elements, text) would be passed over: such a value is refused.
    juce::String readValue (const juce::XmlElement& entry, bool& isElement, juce::String& problem)
    {
        isElement = false;
        const auto numChildren = entry.getNumChildElements();

        if (numChildren == 0)
            return entry.getStringAttribute ("val");

        auto* child = entry.getFirstChildElement();

        if (numChildren > 1 || child->isTextElement() || entry.hasAttribute ("val"))
        {
            problem = "it holds more than one value";
            return {};
        }

        isElement = true;
        return child->toString (elementText);
    }

    // Why a value the program reads cannot be used, or nothing.
    juce::String checkValue (const juce::String& name, const juce::String& value, bool isElement)
    {
        if (name == HostSettingsFile::sessionKey)
        {
            auto reason = HostSettingsFile::checkStoredSession (value);

            if (reason.isEmpty() && value.isNotEmpty())
                reason = HostSettingsFile::checkSessionStart (value);

            return reason;
        }

        // The values the framework parses as XML: the audio setup, and whatever was stored as an element.
        if ((isElement || name == HostSettingsFile::audioSetupKey) && BoundedXml::looksLikeXml (value))
        {
            const auto parsed = BoundedXml::parse (value, HostSettingsFile::xmlValueLimits);

            if (parsed.failed())
                return "the saved value " + name.quoted() + " could not be used: " + parsed.problem;
        }

        return {};
    }

    // The values of a properties file, each name once, each checked; what is left out goes into reasons.
    // Returns whether the session was among them.
    bool collectValues (const juce::XmlElement& properties, juce::StringPairArray& values, juce::StringArray& reasons)
    {
        juce::StringArray names, twice;
        juce::Array<bool> elements;
        juce::StringArray texts, problems;
        bool sessionLeftOut = false;

        for (auto* entry : properties.getChildWithTagNameIterator ("VALUE"))
        {
            const auto name = entry->getStringAttribute ("name");

            if (name.isEmpty())
                continue; // the framework passes over such entries too

            if (names.contains (name))
            {
                twice.addIfNotAlreadyThere (name);
                continue;
            }

            bool isElement = false;
            juce::String problem;
            texts.add (readValue (*entry, isElement, problem));
            names.add (name);
            elements.add (isElement);
            problems.add (problem.isEmpty() ? juce::String() : "the saved value " + name.quoted() + ": " + problem);
        }

        for (int i = 0; i < names.size(); ++i)
        {
            const auto& name = names[i];
            auto reason = twice.contains (name) ? "it holds the saved value " + name.quoted() + " twice"
                                                : problems[i];

            if (reason.isEmpty())
                reason = checkValue (name, texts[i], elements[i]);

            if (reason.isEmpty())
            {
                values.set (name, texts[i]);
                continue;
            }

            reasons.add (reason);
            sessionLeftOut = sessionLeftOut || name == HostSettingsFile::sessionKey;
        }

        return sessionLeftOut;
    }

    // The file's permissions for the file that replaces it, so that a file only its owner may read stays so.
    void keepPermissions (int descriptor, const juce::File& target)
    {
        struct stat info;

        if (::stat (target.getFullPathName().toRawUTF8(), &info) == 0)
            ::fchmod (descriptor, info.st_mode & 07777);
    }

    bool isTemporaryOf (const juce::File& candidate, const juce::File& file)
    {
        const auto prefix = file.getFileNameWithoutExtension() + temporaryMark;
        const auto extension = file.getFileExtension();
        const auto name = candidate.getFileName();

        if (! name.startsWith (prefix) || ! name.endsWith (extension) ||
            name.length() <= prefix.length() + extension.length())
            return false;

        // A random hexadecimal number, and maybe a number the framework added to find a name not in use (after an
        // underscore when the name ended in a digit).
        return name.substring (prefix.length(), name.length() - extension.length()).containsOnly ("0123456789abcdef_");
    }

    // Removes the file when it is a regular file that no save holds locked.
    bool removeIfUnlocked (const juce::File& file)
    {
        const int descriptor =
            ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

        if (descriptor < 0)
            return false;

        const juce::ScopeGuard closeDescriptor { [descriptor] { ::close (descriptor); } };
        struct stat info;

        return ::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode) &&
               ::flock (descriptor, LOCK_EX | LOCK_NB) == 0 && ::unlink (file.getFullPathName().toRawUTF8()) == 0;
    }
} // namespace

juce::String HostSettingsFile::checkStoredSession (const juce::String& value)
{
    if (value.isEmpty())
        return {};

    // The session can be a gigabyte long: its bytes are looked at directly, once.
    const auto* text = reinterpret_cast<const uint8_t*> (value.toRawUTF8());
    const auto numBytes = (juce::int64) value.getNumBytesAsUTF8();
    const auto* dotAt = static_cast<const uint8_t*> (std::memchr (text, '.', (size_t) numBytes));

    if (dotAt == nullptr)
        return "the session has no size in front of its data";

    const auto dot = (juce::int64) (dotAt - text);
    const auto sizeText = value.substring (0, (int) juce::jmin (dot, (juce::int64) 24));

    if (sizeText.isEmpty() || dot > maxSizeDigits || ! sizeText.containsOnly ("0123456789"))
        return "the session's size \"" + sizeText + "\" is not a number of bytes";

    const auto size = sizeText.getLargeIntValue();

    if (size > maxBytes)
        return "the session's size (" + juce::String (size) + " bytes) is larger than any session can be";

    const auto expectedChars = (size * 8 + 5) / 6;
    const auto actualChars = numBytes - dot - 1;

    if (actualChars != expectedChars)
        return "the session says it holds " + juce::String (size) + " bytes, but its data is " +
               juce::String (actualChars) + " characters long instead of " + juce::String (expectedChars);

    for (auto* c = dotAt + 1; c < text + numBytes; ++c)
        if (! isBase64Character (*c))
            return "the session's data holds characters that are not part of its encoding";

    return {};
}

juce::int64 HostSettingsFile::storedSessionBytes (const juce::String& value)
{
    return value.upToFirstOccurrenceOf (".", false, false).getLargeIntValue();
}

bool HostSettingsFile::decodeStoredSession (const juce::String& value, juce::MemoryBlock& state)
{
    state.reset();

    if (value.isEmpty() || checkStoredSession (value).isNotEmpty())
        return false;

    static const auto sixBits = [] {
        std::array<uint8_t, 256> result {};

        for (int i = 0; base64Alphabet[i] != 0; ++i)
            result[(uint8_t) base64Alphabet[i]] = (uint8_t) i;

        return result;
    }();

    const auto size = (size_t) storedSessionBytes (value);
    const auto* text = reinterpret_cast<const uint8_t*> (value.toRawUTF8());
    const auto* chars = text + value.indexOfChar ('.') + 1; // the size before it is ASCII digits
    state.setSize (size, true);
    auto* bytes = static_cast<uint8_t*> (state.getData());

    // Each character carries the next 6 bits, lowest first: four make three bytes.
    size_t byte = 0;

    for (; byte + 3 <= size; byte += 3, chars += 4)
    {
        const auto bits = (juce::uint32) sixBits[chars[0]] | (juce::uint32) sixBits[chars[1]] << 6 |
                          (juce::uint32) sixBits[chars[2]] << 12 | (juce::uint32) sixBits[chars[3]] << 18;
        bytes[byte] = (uint8_t) bits;
        bytes[byte + 1] = (uint8_t) (bits >> 8);
        bytes[byte + 2] = (uint8_t) (bits >> 16);
    }

    // The last one or two bytes from the two or three characters left; their bits past the end are dropped.
    const auto charsLeft = (size * 8 + 5) / 6 - byte / 3 * 4;
    juce::uint32 bits = 0;

    for (size_t i = 0; i < charsLeft; ++i)
        bits |= (juce::uint32) sixBits[chars[i]] << (6 * i);

    for (size_t i = 0; byte + i < size; ++i)
        bytes[byte + i] = (uint8_t) (bits >> (8 * i));

    return true;
}

juce::String HostSettingsFile::encodeSession (const juce::MemoryBlock& state)
{
    const auto size = state.getSize();
    const auto* bytes = static_cast<const uint8_t*> (state.getData());
    const auto numChars = (size * 8 + 5) / 6;

    // Written straight into the string's own storage, as the framework's encoder does.
    auto text = juce::String ((juce::int64) size) + ".";
    const auto start = text.getNumBytesAsUTF8();
    text.preallocateBytes (start + numChars + 1);
    auto* chars = text.getCharPointer().getAddress() + start;
    size_t byte = 0;

    for (; byte + 3 <= size; byte += 3, chars += 4)
    {
        const auto bits = (juce::uint32) bytes[byte] | (juce::uint32) bytes[byte + 1] << 8 |
                          (juce::uint32) bytes[byte + 2] << 16;

        for (int i = 0; i < 4; ++i)
            chars[i] = base64Alphabet[(bits >> (6 * i)) & 63];
    }

    const auto charsLeft = numChars - byte / 3 * 4;
    juce::uint32 bits = 0;

    for (size_t i = 0; byte + i < size; ++i)
        bits |= (juce::uint32) bytes[byte + i] << (8 * i);

    for (size_t i = 0; i < charsLeft; ++i)
        chars[i] = base64Alphabet[(bits >> (6 * i)) & 63];

    chars[charsLeft] = 0;
    return text;
}

juce::String HostSettingsFile::checkSessionBytes (const void* data, size_t numBytes, juce::int64 size)
{
    // A state starts with an identification text that begins with the product name, ended by a zero byte, then
    // its version. The rest of the text is not compared (other writers of the stream write other texts) and every
    // version is read (one of 1 or below as the first); random bytes do not start so.
    const juce::String productName ("Pelox KVT0");
    const auto nameBytes = (size_t) productName.getNumBytesAsUTF8();

    if (size < (juce::int64) nameBytes + 1 + 4 || numBytes < nameBytes + 1 + 4)
        return "the session holds " + juce::String (size) + " bytes, too few for a session of this program";

    const auto* bytes = static_cast<const char*> (data);
    const auto* end = static_cast<const char*> (std::memchr (bytes, 0, juce::jmin (numBytes, (size_t) maxHeaderBytes)));

    if (std::memcmp (bytes, productName.toRawUTF8(), nameBytes) != 0 || end == nullptr ||
        (juce::int64) (end - bytes) + 1 + 4 > size)
        return "the session's data is not a session of this program (it does not start as one does)";

    return {};
}

juce::String HostSettingsFile::checkSessionStart (const juce::String& value)
{
    const auto size = storedSessionBytes (value);

    if (size < 1)
        return "the session holds no bytes, too few for a session of this program";

    // Only the start is decoded: the encoding's characters each carry 6 bits, in order.
    const auto neededBytes = juce::jmin (size, (juce::int64) maxHeaderBytes + 4);
    const auto dot = value.indexOfChar ('.');
    const auto numChars = (int) ((neededBytes * 8 + 5) / 6);
    juce::MemoryBlock start;

    if (! start.fromBase64Encoding (juce::String (neededBytes) + "." + value.substring (dot + 1, dot + 1 + numChars)) ||
        (juce::int64) start.getSize() != neededBytes)
        return "the session's data could not be decoded";

    return checkSessionBytes (start.getData(), start.getSize(), size);
}

HostSettingsFile::Preparation HostSettingsFile::prepare (const juce::File& settingsFile)
{
    Preparation result;
    const auto read = BoundedXml::readFile (settingsFile, fileLimits);

    // A link to nowhere reads as no file at all; the first save writes where it leads.
    if (read.missing)
        return result;

    juce::StringArray reasons;
    bool wholeFileDamaged = true;

    if (read.failed())
    {
        reasons.add (read.problem);
    }
    else if (! read.root->hasTagName ("PROPERTIES"))
    {
        reasons.add ("it is not a settings file of this program (its element is <" + read.root->getTagName() + ">)");
    }
    else
    {
        result.dropSession = collectValues (*read.root, result.values, reasons);

        if (reasons.isEmpty())
            return result;

        wholeFileDamaged = false;
    }

    result.damaged = true;
    result.reason = reasons.joinIntoString ("; ");
    const bool sessionLost = wholeFileDamaged || result.dropSession;
    result.title = sessionLost ? "Saved session not loaded" : "Saved settings not loaded";
    const auto copy = keptCopyName (settingsFile);

    // A file that can't be used at all goes aside whole (a pipe or a folder too); one whose only fault is some
    // of its values is copied, so the others stay.
    const bool kept = wholeFileDamaged ? settingsFile.moveFileTo (copy) : settingsFile.copyFileTo (copy);

    if (kept)
        result.keptCopy = copy;

    result.message = composeMessage (settingsFile, result, sessionLost);
    return result;
}

juce::File HostSettingsFile::fileToReplace (const juce::File& settingsFile)
{
    auto file = settingsFile;

    for (int hop = 0; hop < maxLinkHops && file.isSymbolicLink(); ++hop)
        file = file.getLinkedTarget();

    return file;
}

juce::Result HostSettingsFile::save (const juce::File& settingsFile, const juce::StringPairArray& values)
{
    const auto target = fileToReplace (settingsFile);
    juce::int64 bytes = 4096;

    for (const auto& value : values.getAllValues())
        bytes += (juce::int64) value.getNumBytesAsUTF8() + 64;

    const auto failure = [&] (const juce::String& reason) {
        return juce::Result::fail (reason.isNotEmpty() ? reason : describeWriteFailure (target, bytes));
    };

    if (target.isSymbolicLink())
        return juce::Result::fail ("its symbolic links lead round in a circle");

    // A link is written through only to a regular file (or to where none is yet): the new file would take the
    // place of a device or a pipe.
    if (target.exists() && ! target.isDirectory() && ! RegularFile::isRegular (target))
    {
        const auto what = target == settingsFile ? juce::String ("it")
                                                 : "its link leads to " + target.getFullPathName().quoted() + ", which";
        return juce::Result::fail (what + " is not a regular file (a device or a pipe); nothing was written over it");
    }

    if (target.isDirectory() || ! target.getParentDirectory().createDirectory())
        return failure ({});

    // As the framework's properties file writes it: a value that is XML as an element. Only a value in the form it
    // is read back as (the text of its element, as the framework's settings keep XML) becomes one, so that every
    // value reads back as it was.
    juce::XmlElement document ("PROPERTIES");

    for (int i = 0; i < values.size(); ++i)
    {
        auto* entry = document.createNewChildElement ("VALUE");
        entry->setAttribute ("name", values.getAllKeys()[i]);
        const auto& value = values.getAllValues()[i];

        if (BoundedXml::looksLikeXml (value))
        {
            auto parsed = BoundedXml::parse (value, xmlValueLimits);

            if (! parsed.failed() && parsed.root->toString (elementText) == value)
            {
                entry->addChildElement (parsed.root.release());
                continue;
            }
        }

        entry->setAttribute ("val", value);
    }

    const juce::TemporaryFile temporary (target);
    const auto temporaryPath = temporary.getFile().getFullPathName();

    // Held locked while it is written, so that a start of another instance meanwhile does not take it for the
    // remains of a save that was killed.
    const int descriptor = ::open (temporaryPath.toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

    if (descriptor < 0)
        return failure ({});

    const juce::ScopeGuard closeDescriptor { [descriptor] { ::close (descriptor); } };
    ::flock (descriptor, LOCK_EX);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (out.failedToOpen())
            return failure (out.getStatus().getErrorMessage());

        document.writeTo (out);
        out.flush();

        if (out.getStatus().failed())
            return failure (out.getStatus().getErrorMessage());
    }

    // On the disk before it takes the old file's place: a crash then leaves one or the other, whole.
    if (::fsync (descriptor) != 0)
        return failure (std::strerror (errno));

    keepPermissions (descriptor, target);

    if (! temporary.overwriteTargetFileWithTemporary())
        return failure ({});

    return juce::Result::ok();
}

juce::Array<juce::File> HostSettingsFile::removeStaleTemporaries (const juce::File& settingsFile)
{
    juce::Array<juce::File> removed;
    juce::Array<juce::File> named { settingsFile };
    named.addIfNotAlreadyThere (fileToReplace (settingsFile));

    for (const auto& file : named)
    {
        const auto folder = file.getParentDirectory();

        if (! folder.isDirectory())
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        {
            const auto candidate = entry.getFile();

            if (isTemporaryOf (candidate, file) && removeIfUnlocked (candidate))
                removed.add (candidate);
        }
    }

    return removed;
}

juce::String HostSettingsFile::unfinishedSaveMessage (const juce::File& settingsFile,
                                                      const juce::Array<juce::File>& removed)
{
    juce::String text;
    text << "The last save of the session did not finish (the program was ended while it saved), so what changed "
            "in that run is lost; the session saved before it was loaded.\n\n"
         << "File: " << settingsFile.getFullPathName() << "\n"
         << "The unfinished " << (removed.size() == 1 ? "file was" : "files were") << " removed:";

    for (const auto& file : removed)
        text << "\n" << file.getFullPathName();

    return text;
}

juce::String HostSettingsFile::describeWriteFailure (const juce::File& settingsFile, juce::int64 bytesToWrite)
{
    const auto folder = settingsFile.getParentDirectory();

    if (settingsFile.isDirectory())
        return "a folder of that name is in the way";

    for (auto ancestor = folder; ancestor.getFullPathName().isNotEmpty(); ancestor = ancestor.getParentDirectory())
    {
        if (ancestor.existsAsFile())
            return ancestor.getFullPathName() + " is a file, not a folder";

        if (ancestor.isDirectory() || ancestor.isRoot())
            break;
    }

    if (! folder.isDirectory())
    {
        if (const auto created = folder.createDirectory(); created.failed())
            return "the folder " + folder.getFullPathName() + " could not be made (" + created.getErrorMessage() + ")";
    }

    const auto probe = folder.getNonexistentChildFile (settingsFile.getFileNameWithoutExtension() + "_check",
                                                       ".tmp", false);
    juce::String reason;

    {
        juce::FileOutputStream out (probe);

        if (out.failedToOpen())
            return "a file could not be made in " + folder.getFullPathName() + " (" +
                   out.getStatus().getErrorMessage() + ")";

        juce::HeapBlock<char> zeros (64 * 1024, true);

        for (juce::int64 written = 0; written < bytesToWrite && out.getStatus().wasOk();)
        {
            const auto chunk = (size_t) juce::jmin ((juce::int64) 64 * 1024, bytesToWrite - written);

            if (! out.write (zeros.get(), chunk))
                break;

            written += (juce::int64) chunk;
        }

        out.flush();

        if (out.getStatus().failed())
            reason = out.getStatus().getErrorMessage();
    }

    probe.deleteFile();

    if (reason.isNotEmpty())
        return reason;

    if (settingsFile.existsAsFile() && ! settingsFile.hasWriteAccess())
        return "the file is read-only";

    return "the file could not be replaced";
}

juce::String HostSettingsFile::saveFailedMessage (const juce::File& settingsFile, const juce::String& reason)
{
    juce::String text;
    text << "This session could not be saved.\n\n"
         << "File: " << settingsFile.getFullPathName() << "\n"
         << "Problem: " << reason << "\n\n"
         << "The file holds what it held before; what changed since is lost when the program ends.";
    return text;
}
