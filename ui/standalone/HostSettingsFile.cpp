#include "ui/standalone/HostSettingsFile.h"

#include "engine/platform/RegularFile.h"

namespace
{
    // The alphabet of juce::MemoryBlock::toBase64Encoding, in its order.
    constexpr const char* base64Alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    constexpr int maxSizeDigits = 10;

    juce::String describeFileKind (const juce::File& file)
    {
        if (file.isDirectory())
            return "it is a folder, not a file";

        return "it is not a regular file (a device, a pipe or a broken link)";
    }

    // The value the framework's properties file reads for a key, or an empty string.
    juce::String findStoredValue (const juce::XmlElement& properties, const juce::String& key)
    {
        for (auto* value : properties.getChildWithTagNameIterator ("VALUE"))
        {
            if (value->getStringAttribute ("name") != key)
                continue;

            if (auto* child = value->getFirstChildElement())
                return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

            return value->getStringAttribute ("val");
        }

        return {};
    }

    juce::File keptCopyName (const juce::File& file)
    {
        return file.getSiblingFile (file.getFileName() + ".damaged").getNonexistentSibling (false);
    }

    juce::String composeMessage (const juce::File& file, const HostSettingsFile::Preparation& preparation)
    {
        juce::String text;
        text << "The saved session could not be read, so the program started with a new one.\n\n"
             << "File: " << file.getFullPathName() << "\n"
             << "Problem: " << preparation.reason << "\n\n";

        if (preparation.keptCopy != juce::File())
            text << "The damaged file was kept as:\n" << preparation.keptCopy.getFullPathName();
        else
            text << "No copy of the damaged file could be kept beside it.";

        return text;
    }
} // namespace

juce::String HostSettingsFile::checkStoredSession (const juce::String& value)
{
    if (value.isEmpty())
        return {};

    const int dot = value.indexOfChar ('.');

    if (dot < 0)
        return "the session has no size in front of its data";

    const auto sizeText = value.substring (0, dot);

    if (sizeText.isEmpty() || sizeText.length() > maxSizeDigits || ! sizeText.containsOnly ("0123456789"))
        return "the session's size \"" + sizeText.substring (0, 24) + "\" is not a number of bytes";

    const auto size = sizeText.getLargeIntValue();

    if (size > maxBytes)
        return "the session's size (" + juce::String (size) + " bytes) is larger than any session can be";

    const auto expectedChars = (size * 8 + 5) / 6;
    const auto actualChars = (juce::int64) value.length() - dot - 1;

    if (actualChars != expectedChars)
        return "the session says it holds " + juce::String (size) + " bytes, but its data is " +
               juce::String (actualChars) + " characters long instead of " + juce::String (expectedChars);

    if (! value.substring (dot + 1).containsOnly (base64Alphabet))
        return "the session's data holds characters that are not part of its encoding";

    return {};
}

HostSettingsFile::Preparation HostSettingsFile::prepare (const juce::File& settingsFile)
{
    Preparation result;

    // A link to nowhere reads as no file at all, and the first save replaces it.
    if (! settingsFile.exists())
        return result;

    bool wholeFileDamaged = true;

    if (! RegularFile::isRegular (settingsFile))
    {
        result.reason = describeFileKind (settingsFile);
    }
    else if (settingsFile.getSize() > maxBytes)
    {
        result.reason = "it is " + juce::String (settingsFile.getSize()) + " bytes long, more than the " +
                        juce::String (maxBytes) + " bytes a settings file may have";
    }
    else
    {
        juce::MemoryBlock data;

        if (! RegularFile::readAtMost (settingsFile, maxBytes, data))
        {
            result.reason = "it could not be read";
        }
        else
        {
            const auto text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
            data.reset();
            juce::XmlDocument document (text);
            const auto root = document.getDocumentElement();

            if (root == nullptr || ! root->hasTagName ("PROPERTIES"))
            {
                result.reason = "it is not a settings file of this program (" +
                                (document.getLastParseError().isNotEmpty() ? document.getLastParseError()
                                                                            : juce::String ("no settings in it")) +
                                ")";
            }
            else
            {
                result.reason = checkStoredSession (findStoredValue (*root, sessionKey));

                if (result.reason.isEmpty())
                    return result;

                wholeFileDamaged = false;
            }
        }
    }

    result.damaged = true;
    result.dropSession = ! wholeFileDamaged;
    const auto copy = keptCopyName (settingsFile);

    // A file that can't be used at all goes aside whole (a pipe or a folder too); one whose only fault is its
    // session is copied, so the audio setup stays.
    const bool kept = wholeFileDamaged ? settingsFile.moveFileTo (copy) : settingsFile.copyFileTo (copy);

    if (kept)
        result.keptCopy = copy;

    result.message = composeMessage (settingsFile, result);
    return result;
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
