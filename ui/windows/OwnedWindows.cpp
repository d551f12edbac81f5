// The processor owns these windows but knows only their names; they are deleted here, where their types are known.

#include "engine/processor/PluginProcessor.h"
#include "ui/windows/FullScreenFlashWindow.h"
#include "ui/windows/FullScreenWindow.h"
#include "ui/windows/PClockMatrixWindow.h"

void OwnedWindowDeleter::operator() (FullScreenWindow* window) const
{
    delete window;
}
void OwnedWindowDeleter::operator() (PClockMatrixWindow* window) const
{
    delete window;
}
void OwnedWindowDeleter::operator() (FullScreenFlashWindow* window) const
{
    delete window;
}
void OwnedWindowDeleter::operator() (juce::AlertWindow* window) const
{
    delete window;
}
