// Feeds arbitrary bytes to the standalone program's settings file reader, as the file it reads at every start.
// Whatever the bounded check lets through, the framework's parser must read (the reader parses exactly the bytes
// it checked); a file the reader cannot use must be kept aside byte for byte; and the values it takes, written by
// the program's own save and read again, must come back as they were, in their order.

#include "FuzzSupport.h"

#include "engine/platform/BoundedXml.h"
#include "ui/standalone/HostSettingsFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Small bounds, which the fuzzer reaches.
    constexpr BoundedXml::Limits limits { 1 << 16, 6, 64, 4096 };

    if (BoundedXml::check (data, size, limits).isEmpty() && BoundedXml::parse (data, size, limits).failed())
        __builtin_trap();

    const auto file = FuzzSupport::writeScratchFile ("Pelox KVT0.settings", data, size);
    const auto read = HostSettingsFile::prepare (file);

    if (read.damaged)
    {
        juce::MemoryBlock kept;

        if (! read.keptCopy.loadFileAsData (kept) || kept != juce::MemoryBlock (data, size))
            __builtin_trap();

        read.keptCopy.deleteFile();
    }

    const auto saved = file.getSiblingFile ("saved.settings");

    if (HostSettingsFile::save (saved, read.values).failed())
        __builtin_trap();

    const auto again = HostSettingsFile::prepare (saved);

    if (again.damaged || again.values != read.values || again.values.getAllKeys() != read.values.getAllKeys())
        __builtin_trap();

    return 0;
}
