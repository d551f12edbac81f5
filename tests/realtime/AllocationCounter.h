#pragma once

#include <cstddef>

/** The heap requests of the calling thread, as the replaced allocators in AllocationTests.cpp see them. */
namespace AllocationCounter
{
    /** The largest single request since the last call (0 when none), in bytes. */
    std::size_t takeLargestRequest() noexcept;
} // namespace AllocationCounter
