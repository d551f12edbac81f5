// The processor owns these windows but knows only their names; they are deleted here, where their types are known.

#include "engine/PluginProcessor.h"
#include "ui/FullScreenFlashWindow.h"
#include "ui/FullScreenWindow.h"
#include "ui/PClockMatrixWindow.h"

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
