// The registry stand-in: the one place the data folder's path is kept between runs.

#include "engine/platform/RegistryStandIn.h"

#include <gtest/gtest.h>

namespace
{
    struct StandInFileRemover
    {
        ~StandInFileRemover() { Registry::getStandInFile().deleteFile(); }
    };
} // namespace

TEST (RegistryStandIn, MissingOrEmptyValuesGiveTheDefault)
{
    StandInFileRemover remover;
    Registry::getStandInFile().deleteFile();
    EXPECT_EQ (readRegistryString ("Data Path", "fallback"), "fallback");

    ASSERT_TRUE (writeRegistryString ("Other", "x"));
    EXPECT_EQ (readRegistryString ("Data Path", "fallback"), "fallback");

    ASSERT_TRUE (writeRegistryString ("Data Path", ""));
    EXPECT_EQ (readRegistryString ("Data Path", "fallback"), "fallback");
}

TEST (RegistryStandIn, ValuesSurviveAndOverwrite)
{
    StandInFileRemover remover;
    ASSERT_TRUE (writeRegistryString ("Data Path", "/one/"));
    ASSERT_TRUE (writeRegistryString ("Other", "kept"));
    ASSERT_TRUE (writeRegistryString ("Data Path", "/two/with \"quotes\" & <marks>/"));

    EXPECT_EQ (readRegistryString ("Data Path", {}), "/two/with \"quotes\" & <marks>/");
    EXPECT_EQ (readRegistryString ("Other", {}), "kept");

    auto xml = juce::parseXML (Registry::getStandInFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (xml->getChildByAttribute ("path", "HKEY_CURRENT_USER\\Software\\Pelox\\Pelox KVT0\\"), nullptr);
}

TEST (RegistryStandIn, AnUnreadableFileReadsAsEmptyAndIsReplacedOnWrite)
{
    StandInFileRemover remover;
    ASSERT_TRUE (Registry::getStandInFile().replaceWithText ("<REGISTRY><KEY path=\"unterminated"));
    EXPECT_EQ (readRegistryString ("Data Path", "none"), "none");

    ASSERT_TRUE (writeRegistryString ("Data Path", "/data/"));
    EXPECT_EQ (readRegistryString ("Data Path", {}), "/data/");
}
