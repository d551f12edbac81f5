// What reading a sound map file costs, for the maps a musician has and for damaged ones. Each kind of map is
// written to a temporary folder and read with SoundMapFile::readFile as the import command reads it:
//
//   large:   8 tracks x 50 stereo sounds of 1 s at 44.1 kHz (decaying tones under noise, on the 24-bit grid as if
//            loaded from 24-bit files): about 141 MB of sample data.
//   silent:  the same 400 sounds, each cut to its first tenth and then digital silence to its end.
//   bundled: the map of the bundled kit (data/Sound Maps).
//   damaged: one sound that claims 105 million samples and a zlib stream that gives them all as zeros (about
//            408 kB of file).
//   paths:   8 tracks of 1000 sounds of one sample each, every sound with a path of 8000 bytes (about 80 kB of
//            file).
//
// Prints the file's size, how far it unpacks, the read's time and the processor time it took (medians, min - max
// of the runs; on a shared machine the processor time varies less), whether it read, and the most memory the
// reads took beyond what the process held before them. The map is read in a process of its own. Run from a
// Release build:
//   taskset -c 2 build/bench/SoundMapReadBench large [runs [file to keep]]

#include "SoundMapBuilder.h"
#include "SoundMapKit.h"
#include "engine/sequencer/SequencerTrack.h"
#include "engine/sounds/SoundMapFile.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    constexpr int defaultRuns = 7;

    [[noreturn]] void fail (const juce::String& what)
    {
        std::fprintf (stderr, "SoundMapReadBench: %s\n", what.toRawUTF8());
        std::exit (1);
    }

    void writeKit (const juce::File& file, double silentAfter)
    {
        const auto tracks = SoundMapKit::makeTracks (silentAfter);
        const auto error = SoundMapFile::writeFile (file, tracks.data(), 0, EngineLimits::numTracks - 1);

        if (error.isNotEmpty())
            fail ("cannot write the map: " + error);
    }

    /** The zlib stream of a map whose one sound claims numSamples samples, followed by that many zeros. */
    void writeDamaged (const juce::File& file, juce::int64 numSamples)
    {
        namespace smb = SoundMapBuilder;
        smb::SoundRecord record;
        record.channelByte = 1;
        record.frames = numSamples;
        smb::Map map;
        map.tracks = { { 0, 0, smb::countOfSounds, { record } } };
        map.endMarker = false;
        const auto head = smb::data (map);

        juce::MemoryBlock compressed;
        {
            juce::MemoryOutputStream out (compressed, false);
            juce::GZIPCompressorOutputStream zlib (out, 9);
            zlib.write (head.getData(), head.getSize());
            const juce::HeapBlock<char> zeros ((size_t) 1 << 20, true);

            for (juce::int64 left = numSamples * 4; left > 0; left -= 1 << 20)
                zlib.write (zeros.get(), (size_t) juce::jmin<juce::int64> (left, 1 << 20));

            zlib.writeByte (99);
        }

        file.replaceWithData (compressed.getData(), compressed.getSize());
    }

    void writePaths (const juce::File& file)
    {
        namespace smb = SoundMapBuilder;
        smb::Map map;
        auto record = smb::SoundRecord::withSamples ({ { 0.5f } });
        record.path = juce::String::repeatedString ("a", 8000);

        for (int track = 0; track < EngineLimits::numTracks; ++track)
            map.tracks.push_back (
                { track, 0, smb::countOfSounds, std::vector<smb::SoundRecord> (EngineLimits::soundsPerTrack, record) });

        const auto compressed = smb::compress (smb::data (map));
        file.replaceWithData (compressed.getData(), compressed.getSize());
    }

    /** A line of the process's memory figures, in MB (Linux): VmHWM the peak, VmRSS the present. */
    double memoryMegabytes (const char* field)
    {
        const auto status = juce::File ("/proc/self/status").loadFileAsString();
        const auto line = status.fromFirstOccurrenceOf (field, false, false).upToFirstOccurrenceOf ("\n", false, false);
        return (double) line.trim().getLargeIntValue() / 1024.0;
    }

    /** Starts the peak over from the present (Linux: the peak is the memory in use from here on). */
    void resetPeak()
    {
        juce::File ("/proc/self/clear_refs").replaceWithText ("5");
    }

    juce::int64 unpackedBytes (const juce::File& file)
    {
        juce::FileInputStream in (file);
        juce::GZIPDecompressorInputStream zlib (&in, false, juce::GZIPDecompressorInputStream::zlibFormat);
        juce::HeapBlock<char> buffer ((size_t) 1 << 20);
        juce::int64 total = 0;

        for (int got; (got = zlib.read (buffer.get(), 1 << 20)) > 0;)
            total += got;

        return total;
    }
} // namespace

/** Reads the file runs times and prints its figures: in a process of its own, so that the memory the map's making
    used is not counted, nor reused. */
int readAndReport (const juce::String& kind, const juce::File& file, int runs)
{
    const auto fileBytes = file.getSize();
    const auto unpacked = unpackedBytes (file);
    resetPeak();
    const auto before = memoryMegabytes ("VmRSS:");
    std::vector<double> times, cpuTimes;
    juce::String outcome;

    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto cpuStart = std::clock();
        const auto map = SoundMapFile::readFile (file, 0);
        cpuTimes.push_back (1000.0 * (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC);
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        outcome = map.succeeded() ? juce::String ("read") : "refused: " + map.error;
    }

    std::sort (times.begin(), times.end());
    std::sort (cpuTimes.begin(), cpuTimes.end());
    std::printf ("%s: file %.3f MB, unpacks to %.1f MB (%.1f:1); %d runs: %.1f ms median (%.1f - %.1f), processor time "
                 "%.1f ms median (%.1f - %.1f); %s; memory while reading: %.0f MB at most\n",
                 kind.toRawUTF8(), (double) fileBytes / 1.0e6, (double) unpacked / 1.0e6,
                 (double) unpacked / (double) juce::jmax<juce::int64> (1, fileBytes), runs, times[times.size() / 2],
                 times.front(), times.back(), cpuTimes[cpuTimes.size() / 2], cpuTimes.front(), cpuTimes.back(),
                 outcome.toRawUTF8(), memoryMegabytes ("VmHWM:") - before);
    return 0;
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::String kind = argc > 1 ? argv[1] : "";

    // The reading process: read KIND FILE RUNS.
    if (kind == "read" && argc == 5)
        return readAndReport (argv[2], juce::File (argv[3]), juce::jmax (1, juce::String (argv[4]).getIntValue()));

    const int runs = argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : defaultRuns;
    // A third argument names a file to write the map to and keep (to read it again with "read KIND FILE RUNS").
    const juce::TemporaryFile temporary (SoundMapFile::multiMapExtension);
    auto file = argc > 3 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]) : temporary.getFile();

    if (kind == "large")
        writeKit (file, 1.0);
    else if (kind == "silent")
        writeKit (file, 0.1);
    else if (kind == "bundled")
        file = juce::File (PELOX_SOURCE_DIR "/data/Sound Maps/Pelox Kit.PKVT1MultiSoundMap");
    else if (kind == "damaged")
        writeDamaged (file, 105000000);
    else if (kind == "paths")
        writePaths (file);
    else
        fail ("usage: SoundMapReadBench large|silent|bundled|damaged|paths [runs [file to keep]]");

    juce::ChildProcess reader;
    const juce::StringArray command {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(), "read", kind,
        file.getFullPathName(), juce::String (runs)
    };

    if (! reader.start (command))
        fail ("cannot start the reading process");

    std::printf ("%s", reader.readAllProcessOutput().toRawUTF8());
    return (int) reader.getExitCode();
}
