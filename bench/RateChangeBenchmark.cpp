// What a change of the device's rate costs a large session, against loading the same session at the rate it has:
// 8 tracks of 50 sounds each, every track naming the same 50 stereo WAV files at 44.1 kHz (synthesised tones and
// noise, written to a temporary folder), given once as a state that names the files and once as a multi sound map
// that holds the 400 sounds' data.
//
//   files: the state loaded with the processor at 44.1 kHz (nothing converted); the loaded session brought to
//          48 kHz (prepareToPlay, then finishAll, which makes every sound again from its file on the converter's
//          thread and puts it in); the same state loaded with the processor already at 48 kHz.
//   map:   the map read and installed with the processor at 44.1 kHz; brought to 48 kHz (made again from the data
//          the map gave); the map read and installed with the processor already at 48 kHz.
//
// Every step ends with one block rendered, so the sounds' swaps are served. No audio thread runs: the map's
// clear-all is served by the installing thread at once. The files sit in the page cache after the first run.
// Last, the conversion against the read floor: the time to bring the files' 400 sounds from 44.1 to 48 kHz (and to
// load them at 48 kHz) over the time to load them with no conversion.
// Run from a Release build:
//   taskset -c 0,1 build/bench/RateChangeBenchmark [runs]

#include "BenchProcessor.h"
#include "engine/platform/RegistryStandIn.h"
#include "engine/sounds/SoundMapFile.h"
#include "engine/sounds/SoundMapInstall.h"
#include "engine/sounds/SoundResampler.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
    constexpr double fileRate = 44100.0;
    constexpr double newRate = 48000.0;
    constexpr int numFiles = 50; // each track names every one of them
    constexpr double soundSeconds = 1.0;
    constexpr int numChannels = 2;
    constexpr int fileBits = 24;
    constexpr int blockSize = 512;
    constexpr int defaultRuns = 5; // the first argument may change it
    constexpr int numSounds = EngineLimits::numTracks * numFiles;

    double millisecondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }

    [[noreturn]] void fail (const juce::String& what)
    {
        std::fprintf (stderr, "RateChangeBenchmark: %s\n", what.toRawUTF8());
        std::fflush (stdout);
        std::exit (1);
    }

    /** A processor as a host runs it, with the formats the data-folder loader registers, and no audio thread:
        requests that wait for one are served by the waiting thread at once. */
    std::unique_ptr<PeloxKvt1AudioProcessor> makeProcessor (double rate)
    {
        auto processor = makeBenchProcessor (rate, blockSize);
        processor->formatManager.registerBasicFormats();
        processor->requestWaitRounds = 0;
        return processor;
    }

    /** What the audio thread does next: one block, which serves every swap waiting. */
    void renderOneBlock (PeloxKvt1AudioProcessor& processor)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    void changeRate (PeloxKvt1AudioProcessor& processor, double rate)
    {
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        processor.rateConverter.finishAll();
        renderOneBlock (processor);
    }

    /** File k: a decaying tone of its own pitch under a little noise, the right channel a fifth above the left. */
    juce::AudioBuffer<float> synthesise (int k)
    {
        const int numFrames = (int) std::lround (soundSeconds * fileRate);
        juce::AudioBuffer<float> samples (numChannels, numFrames);
        juce::Random random (1000 + k);
        const double hz = 55.0 * std::pow (2.0, k / 12.0);
        const double decayPerSecond = 1.0 + k % 7;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* out = samples.getWritePointer (channel);
            const double step = juce::MathConstants<double>::twoPi * hz * (channel == 0 ? 1.0 : 1.5) / fileRate;

            for (int frame = 0; frame < numFrames; ++frame)
            {
                const double envelope = std::exp (-decayPerSecond * frame / fileRate);
                out[frame] = (float) (0.6 * envelope * std::sin (step * frame)) + 0.05f * (random.nextFloat() - 0.5f);
            }
        }

        return samples;
    }

    void writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples)
    {
        file.deleteFile();
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), fileRate, (unsigned int) numChannels, fileBits, {}, 0));

        if (writer == nullptr)
            fail ("cannot write " + file.getFullPathName());

        stream.release();

        if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
            fail ("cannot write " + file.getFullPathName());
    }

    /** The session's files, state and map, in a folder of its own that goes with it. */
    struct Session
    {
        Session() : folder (juce::File::createTempFile ("pelox-rate-bench")) { folder.createDirectory(); }
        ~Session() { folder.deleteRecursively(); }

        juce::File folder;
        std::vector<juce::File> wavs;
        juce::MemoryBlock state;
        juce::File map;
        juce::int64 wavBytes = 0;
        double mapWriteMs = 0.0;
    };

    /** Writes the files, then makes the session the way the program does (every sound loaded from its file) and
        saves it with the program's own writers: the state names the files, the map holds the sounds' data. */
    void makeSession (Session& session)
    {
        for (int k = 0; k < numFiles; ++k)
        {
            session.wavs.push_back (
                session.folder.getChildFile ("sound" + juce::String (k).paddedLeft ('0', 2) + ".wav"));
            writeWav (session.wavs.back(), synthesise (k));
            session.wavBytes += session.wavs.back().getSize();
        }

        auto processor = makeProcessor (fileRate);
        processor->suspendProcessing (true);

        for (auto& track : processor->sequencer.tracks)
        {
            for (auto& file : session.wavs)
            {
                auto sound = std::make_unique<TrackSound>();
                bool samplesLoaded = false;
                processor->loadSoundFile (file, sound.get(), 0, &samplesLoaded);

                if (! samplesLoaded)
                    fail ("cannot load " + file.getFullPathName());

                sound->requestSwap();
                track.addSound (std::move (sound));
            }
        }

        processor->suspendProcessing (false);
        renderOneBlock (*processor);

        processor->embeddedAudio = false;
        processor->getStateInformation (session.state);
        session.map = session.folder.getChildFile (juce::String ("session") + SoundMapFile::multiMapExtension);
        const auto mapStart = std::chrono::steady_clock::now();
        const auto error =
            SoundMapFile::writeFile (session.map, processor->sequencer.tracks, 0, EngineLimits::numTracks - 1);

        if (error.isNotEmpty())
            fail ("cannot write the sound map: " + error);

        session.mapWriteMs = millisecondsSince (mapStart);
    }

    enum class Origin
    {
        file, // what plays was read from the sound's file (at the rate, or converted by the loader)
        data  // what plays was made from data the sound was given
    };

    /** Fails the benchmark unless every sound is in place, at the rate, made as the step should have made it. */
    void check (PeloxKvt1AudioProcessor& processor, double rate, Origin origin, const char* step)
    {
        const int sourceFrames = (int) std::lround (soundSeconds * fileRate);
        const auto expectedFrames = (double) SoundResampler::convertedLength (sourceFrames, fileRate, rate);
        int numFound = 0;

        for (auto& track : processor.sequencer.tracks)
        {
            for (auto& sound : track.sounds)
            {
                ++numFound;
                const auto& samples = sound->activeSamples();
                const bool fromFile = sound->sourceFile.isValid();
                const bool ok = ! sound->isSwapRequested() && ! sound->awaitingLoad &&
                                sound->sampleRate == (float) rate && samples.getNumChannels() == numChannels &&
                                std::abs (samples.getNumSamples() - expectedFrames) <= 2.0 &&
                                fromFile == (origin == Origin::file);

                if (! ok)
                    fail (juce::String (step) + ": a sound is not in place at " + juce::String (rate) + " Hz (" +
                          juce::String (samples.getNumSamples()) + " frames at " + juce::String (sound->sampleRate) +
                          " Hz, swap pending " + juce::String ((int) sound->isSwapRequested()) + ", from file " +
                          juce::String ((int) fromFile) + ")");
            }
        }

        if (numFound != numSounds)
            fail (juce::String (step) + ": " + juce::String (numFound) + " sounds instead of " +
                  juce::String (numSounds));

        if (processor.soundLoadReport.hasPendingReport() || processor.rateConverter.isBusy())
            fail (juce::String (step) + ": a load failed, or the conversion has not finished");
    }

    struct Figures
    {
        std::vector<double> filesLoad, filesChange, filesLoadAtNew;
        std::vector<double> mapImport, mapRead, mapChange, mapImportAtNew, mapReadAtNew;
    };

    void loadState (PeloxKvt1AudioProcessor& processor, const juce::MemoryBlock& state)
    {
        processor.setStateInformation (state.getData(), (int) state.getSize());
        processor.rateConverter.finishAll(); // the files load off the message thread: timed to the last
        renderOneBlock (processor);
    }

    void timeFiles (const Session& session, Figures& figures)
    {
        {
            auto processor = makeProcessor (fileRate);
            auto start = std::chrono::steady_clock::now();
            loadState (*processor, session.state);
            figures.filesLoad.push_back (millisecondsSince (start));
            check (*processor, fileRate, Origin::file, "files, loaded at 44.1 kHz");

            start = std::chrono::steady_clock::now();
            changeRate (*processor, newRate);
            figures.filesChange.push_back (millisecondsSince (start));
            check (*processor, newRate, Origin::file, "files, 44.1 to 48 kHz");
        }

        auto processor = makeProcessor (newRate);
        const auto start = std::chrono::steady_clock::now();
        loadState (*processor, session.state);
        figures.filesLoadAtNew.push_back (millisecondsSince (start));
        check (*processor, newRate, Origin::file, "files, loaded at 48 kHz");
    }

    /** Reads and installs the map as the import command does; returns the milliseconds the read took. */
    double importMap (PeloxKvt1AudioProcessor& processor, const juce::File& file)
    {
        const auto start = std::chrono::steady_clock::now();
        auto map = SoundMapFile::readFile (file, 0);
        const double readMs = millisecondsSince (start);

        if (! map.succeeded())
            fail ("cannot read the sound map: " + map.error);

        SoundMapInstall::replaceAllSounds (processor, map);
        renderOneBlock (processor);
        return readMs;
    }

    void timeMap (const Session& session, Figures& figures)
    {
        {
            auto processor = makeProcessor (fileRate);
            auto start = std::chrono::steady_clock::now();
            figures.mapRead.push_back (importMap (*processor, session.map));
            figures.mapImport.push_back (millisecondsSince (start));
            check (*processor, fileRate, Origin::data, "map, imported at 44.1 kHz");

            start = std::chrono::steady_clock::now();
            changeRate (*processor, newRate);
            figures.mapChange.push_back (millisecondsSince (start));
            check (*processor, newRate, Origin::data, "map, 44.1 to 48 kHz");
        }

        auto processor = makeProcessor (newRate);
        const auto start = std::chrono::steady_clock::now();
        figures.mapReadAtNew.push_back (importMap (*processor, session.map));
        figures.mapImportAtNew.push_back (millisecondsSince (start));
        check (*processor, newRate, Origin::data, "map, imported at 48 kHz");
    }

    double medianOf (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.size() % 2 == 1 ? values[values.size() / 2]
                                      : 0.5 * (values[values.size() / 2 - 1] + values[values.size() / 2]);
    }

    void printRow (const char* what, std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const double median = medianOf (values);
        std::printf ("%-44s %9.1f  %9.1f - %-9.1f %8.2f\n", what, median, values.front(), values.back(),
                     median / numSounds);
    }
} // namespace

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : defaultRuns;

    juce::ScopedJuceInitialiser_GUI juce;
    const auto registryFile = juce::File::createTempFile ("pelox-bench-registry.xml");
    Registry::setStandInFile (registryFile);

    {
        Session session;
        const auto setUpStart = std::chrono::steady_clock::now();
        makeSession (session);

        std::printf ("%d tracks x %d sounds = %d sounds, naming %d stereo %d-bit WAV files of %.1f s at 44.1 kHz "
                     "(%.1f MB in all); state %.1f kB; multi sound map of the same sounds' data at 44.1 kHz %.1f MB. "
                     "Set up in %.1f s (the map written in %.1f s).\n"
                     "%d runs; every step ends with one block rendered (no audio thread runs); files in the page "
                     "cache. ms: median, min - max of the runs; per sound: median / %d.\n\n",
                     EngineLimits::numTracks, numFiles, numSounds, numFiles, fileBits, soundSeconds,
                     (double) session.wavBytes / 1.0e6, (double) session.state.getSize() / 1.0e3,
                     (double) session.map.getSize() / 1.0e6, millisecondsSince (setUpStart) / 1000.0,
                     session.mapWriteMs / 1000.0, runs, numSounds);
        std::fflush (stdout);

        Figures figures;

        for (int run = 0; run < runs; ++run)
        {
            timeFiles (session, figures);
            timeMap (session, figures);
        }

        std::printf ("%-44s %9s  %-21s %8s\n", "step", "median ms", "min - max ms", "ms/sound");
        printRow ("files: load state, processor at 44.1 kHz", figures.filesLoad);
        printRow ("files: loaded session 44.1 -> 48 kHz", figures.filesChange);
        printRow ("files: load state, processor at 48 kHz", figures.filesLoadAtNew);
        printRow ("map:   import, processor at 44.1 kHz", figures.mapImport);
        printRow ("         of which reading the map file", figures.mapRead);
        printRow ("map:   imported session 44.1 -> 48 kHz", figures.mapChange);
        printRow ("map:   import, processor at 48 kHz", figures.mapImportAtNew);
        printRow ("         of which reading the map file", figures.mapReadAtNew);

        // What the conversion costs over reading the same files with none (the floor): the session at 44.1 kHz
        // brought to 48, and the session loaded straight at 48, each against its load at 44.1.
        const double floorMs = medianOf (figures.filesLoad);
        std::printf ("\nconversion against the read floor (%.1f ms, %d files read for %d sounds, %d threads):\n"
                     "  files 44.1 -> 48 kHz: %.2fx   files loaded at 48 kHz: %.2fx   map 44.1 -> 48 kHz: %.2fx of "
                     "its import at 44.1\n",
                     floorMs, numFiles, numSounds, SoundRateConverter::numThreads(),
                     medianOf (figures.filesChange) / floorMs, medianOf (figures.filesLoadAtNew) / floorMs,
                     medianOf (figures.mapChange) / medianOf (figures.mapImport));
        std::fflush (stdout);
    }

    Registry::setStandInFile ({});
    registryFile.deleteFile();
    return 0;
}
