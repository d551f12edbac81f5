/*
 * Tests the checks that decide whether a path may be read as a regular file. isRegular and
 * readAtMost must accept a regular file and a link to one. They must refuse a link to a device, a
 * FIFO, a folder, a missing file and an empty path. Each test builds its own scratch folder of
 * these entries and removes it with everything in it when the test ends.
 */
#include "engine/platform/RegularFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** A scratch folder holding one regular file, a link to it, and the things that are not regular files. */
    struct OddFiles
    {
        // The folder must exist before its children, and the regular file before the link made to
        // it.
        OddFiles()
        {
            folder.createDirectory();
            regular.replaceWithText ("twelve bytes");
            ::symlink (regular.getFullPathName().toRawUTF8(), linkToRegular.getFullPathName().toRawUTF8());
            ::symlink ("/dev/zero", linkToZero.getFullPathName().toRawUTF8());
            ::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600);
            subFolder.createDirectory();
        }

        ~OddFiles() { folder.deleteRecursively(); }

        // createTempFile gives a path for a file; the constructor creates a folder at that path.
        juce::File folder = juce::File::createTempFile ("pelox-odd-files");
        juce::File regular = folder.getChildFile ("regular.txt");
        juce::File linkToRegular = folder.getChildFile ("link.txt");
        juce::File linkToZero = folder.getChildFile ("zero.png");
        juce::File fifo = folder.getChildFile ("fifo.wav");
        juce::File subFolder = folder.getChildFile ("folder.wav");
        juce::File missing = folder.getChildFile ("missing.wav");
    };
} // namespace

TEST (RegularFile, OnlyRegularFilesAfterLinksAreRead)
{
    OddFiles files;

    struct Case
    {
        juce::File file;
        bool readable;
    };

    // The default juce::File at the end is an empty path.
    const Case cases[] = { { files.regular, true }, { files.linkToRegular, true }, { files.linkToZero, false },
                           { files.fifo, false },   { files.subFolder, false },    { files.missing, false },
                           { juce::File(), false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        EXPECT_EQ (RegularFile::isRegular (c.file), c.readable);

        // A FIFO without a writer must not block the read.
        juce::MemoryBlock data ("left over", 9);
        // On failure, data must be emptied rather than keep "left over"; the next line checks
        // that.
        EXPECT_EQ (RegularFile::readAtMost (c.file, 1024, data), c.readable);
        EXPECT_EQ (data.toString(), c.readable ? juce::String ("twelve bytes") : juce::String());
    }
}

TEST (RegularFile, ReadsUpToItsLimitAndNoFurther)
{
    OddFiles files;
    juce::MemoryBlock data;

    // The 12-byte file fits a limit of exactly 12; with 11 it is refused outright, not cut short,
    // and data is left empty.
    EXPECT_TRUE (RegularFile::readAtMost (files.regular, 12, data));
    EXPECT_EQ (data.getSize(), 12u);
    EXPECT_FALSE (RegularFile::readAtMost (files.regular, 11, data));
    EXPECT_EQ (data.getSize(), 0u);

    files.regular.replaceWithText ({});
    // An empty file within a zero limit still counts as read.
    EXPECT_TRUE (RegularFile::readAtMost (files.regular, 0, data));
    EXPECT_EQ (data.getSize(), 0u);
}
