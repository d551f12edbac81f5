// What writing a sound map file costs, as the export command writes it: the kit of SoundMapKit.h (8 tracks x 50
// stereo sounds of 1 s, about 141 MB of sample data) written from the sounds' own data (takeSettings, no copy)
// with SoundMapFile::writeFile into a temporary folder, and beside it what a copy of the sounds first
// (takeSnapshot: as much memory again as the sounds hold) would add in time.
// Beside it, the same uncompressed bytes given to zlib's deflate in one call at each level asked for (by default
// the framework's default level, 6, and the fastest, 1): what that level itself needs, with no stream around it.
//
// Prints medians (min - max) of the runs for the time and the processor time, and the file's size. Run from a
// Release build:
//   taskset -c 2 build/bench/SoundMapWriteBench [runs [levels...]]

#include "SoundMapKit.h"
#include "engine/sounds/SoundMapFile.h"

#include <juce_events/juce_events.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace
{
    constexpr int defaultRuns = 5;

    struct Figures
    {
        std::vector<double> times, cpuTimes;
        juce::int64 bytes = 0;
    };

    Figures measure (int runs, const std::function<juce::int64()>& work)
    {
        Figures figures;

        for (int run = 0; run < runs; ++run)
        {
            const auto start = std::chrono::steady_clock::now();
            const auto cpuStart = std::clock();
            figures.bytes = work();
            figures.cpuTimes.push_back (1000.0 * (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC);
            figures.times.push_back (
                std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        }

        std::sort (figures.times.begin(), figures.times.end());
        std::sort (figures.cpuTimes.begin(), figures.cpuTimes.end());
        return figures;
    }

    void print (const char* what, const Figures& f)
    {
        std::printf ("%-34s %8.1f ms median (%.1f - %.1f), processor time %8.1f ms median (%.1f - %.1f); %.2f MB\n",
                     what, f.times[f.times.size() / 2], f.times.front(), f.times.back(),
                     f.cpuTimes[f.cpuTimes.size() / 2], f.cpuTimes.front(), f.cpuTimes.back(),
                     (double) f.bytes / 1.0e6);
    }
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int runs = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : defaultRuns;
    std::vector<int> levels;

    for (int i = 2; i < argc; ++i)
        levels.push_back (juce::String (argv[i]).getIntValue());

    if (levels.empty())
        levels = { Z_DEFAULT_COMPRESSION, 1 };

    const auto tracks = SoundMapKit::makeTracks (1.0);
    const auto last = EngineLimits::numTracks - 1;
    const juce::TemporaryFile temporary (SoundMapFile::multiMapExtension);
    const auto file = temporary.getFile();

    juce::MemoryOutputStream data;
    SoundMapFile::writeData (data, tracks.data(), 0, last);
    std::printf ("%d runs; the map unpacks to %.1f MB\n", runs, (double) data.getDataSize() / 1.0e6);

    // The export writes the sounds from where they lie, held until the file is written.
    const auto writeFrom = [&] (const SoundMapFile::Snapshot& snapshot)
    {
        if (SoundMapFile::writeFile (file, snapshot).kind != SoundMapFile::WriteOutcome::Kind::written)
            std::printf ("the write failed\n");

        return file.getSize();
    };

    const auto settings = SoundMapFile::takeSettings (tracks.data(), 0, last);
    print ("writeFile from the sounds' data", measure (runs, [&] { return writeFrom (settings); }));

    // For comparison: a copy of the sounds taken first, and the copy written.
    print ("copy of the sounds",
           measure (runs, [&] { return SoundMapFile::takeSnapshot (tracks.data(), 0, last).dataBytes(); }));
    const auto copy = SoundMapFile::takeSnapshot (tracks.data(), 0, last);
    print ("writeFile of the copy", measure (runs, [&] { return writeFrom (copy); }));

    for (int level : levels)
    {
        std::vector<Bytef> packed (compressBound ((uLong) data.getDataSize()));
        const auto figures =
            measure (runs,
                     [&]
                     {
                         auto packedSize = (uLongf) packed.size();
                         compress2 (packed.data(), &packedSize, static_cast<const Bytef*> (data.getData()),
                                    (uLong) data.getDataSize(), level);
                         return (juce::int64) packedSize;
                     });
        const auto name = "zlib compress2, level " + juce::String (level < 0 ? 6 : level) +
                          (level == Z_DEFAULT_COMPRESSION ? " (default)" : "");
        print (name.toRawUTF8(), figures);
    }

    return 0;
}
