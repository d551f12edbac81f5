#pragma once

/**
    The first text a process measures or draws makes the framework open every font file the font configuration
    names (over a hundred on a plain desktop) to list the installed typefaces: a few hundred milliseconds of the
    first paint. start() does that work on a thread of its own while the program makes its window and loads its
    data folder; finish() waits for it.

    The framework's typeface list may be made by one thread only: nothing may measure or draw text between start()
    and finish(). The standalone program starts it first thing and the editor's constructor, the first code that
    uses fonts, finishes it; where it was never started (tests, benchmarks, hosts) finish() does nothing.
    [message thread]
*/
namespace TypefaceWarmUp
{
    /** Lists the installed typefaces on a thread of its own; does nothing when already started. */
    void start();

    /** Waits until the list is made; returns at once when start() was never called or the list is done. */
    void finish();
} // namespace TypefaceWarmUp
