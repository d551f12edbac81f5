#include "ProcessorHarness.h"

#include <gtest/gtest.h>

TEST (Processor, Placeholder)
{
    ProcessorHarness harness;
    EXPECT_EQ (harness->getName(), "Pelox KVT0");
}
