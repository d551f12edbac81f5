// The processor's window deleter in the builds that compile the engine without its interface
// (PELOX_BUILD_PROGRAM=OFF: the fuzz targets and the concurrency tests under ThreadSanitizer); every other build
// compiles OwnedWindows.cpp instead. There the interface's window classes are declared but not compiled: nothing
// can make one (its constructor does not link), so the processor's pointers to them stay empty and the three
// deleters below are never called; deleting one would need the window's whole interface.

#include "engine/processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

void OwnedWindowDeleter::operator() (FullScreenWindow*) const
{
    jassertfalse;
}
void OwnedWindowDeleter::operator() (PClockMatrixWindow*) const
{
    jassertfalse;
}
void OwnedWindowDeleter::operator() (FullScreenFlashWindow*) const
{
    jassertfalse;
}
void OwnedWindowDeleter::operator() (juce::AlertWindow* window) const
{
    delete window;
}
