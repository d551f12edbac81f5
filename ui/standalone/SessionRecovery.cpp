#include "ui/standalone/SessionRecovery.h"

#include "engine/platform/RegularFile.h"

namespace SessionRecovery
{
    juce::File fileFor (const juce::File& settingsFile)
    {
        return settingsFile.getSiblingFile (settingsFile.getFileName() + ".recovery");
    }

    bool write (const juce::File& recoveryFile, const juce::MemoryBlock& state)
    {
        juce::TemporaryFile temporary (recoveryFile);

        {
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk() || ! out.write (state.getData(), state.getSize()))
                return false;

            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        return temporary.overwriteTargetFileWithTemporary();
    }

    std::optional<Found> find (const juce::File& settingsFile, juce::int64 maxBytes)
    {
        const auto file = fileFor (settingsFile);

        if (! RegularFile::isRegular (file))
            return std::nullopt;

        const auto written = file.getLastModificationTime();

        if (settingsFile.existsAsFile() && written <= settingsFile.getLastModificationTime())
            return std::nullopt;

        Found found;

        if (! RegularFile::readAtMost (file, maxBytes, found.state) || found.state.isEmpty())
            return std::nullopt;

        found.written = written;
        found.file = file;
        return found;
    }

    juce::uint64 fingerprint (const juce::MemoryBlock& state) noexcept
    {
        juce::uint64 value = 0xcbf29ce484222325ull;
        const auto* bytes = static_cast<const juce::uint8*> (state.getData());

        for (size_t i = 0; i < state.getSize(); ++i)
            value = (value ^ bytes[i]) * 0x100000001b3ull;

        return value;
    }
} // namespace SessionRecovery
