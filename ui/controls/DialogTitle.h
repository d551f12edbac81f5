#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The title of an alert window that carries its text in a text block. The window's name is its title for the
    window manager (which otherwise shows it as untitled). A look and feel that draws alert text shows the name
    as the window's heading too, so the text block holds the message alone; the version-2 skin's look draws no
    alert text, so there the text block starts with the title, an empty line and then the message.
    [message thread]
*/
namespace DialogTitle
{
    /** Whether alert windows drawn with this look and feel show their own title (null: the default look). */
    bool isDrawnBy (const juce::LookAndFeel* lookAndFeel);

    /** Names the window after title and adds the text block for the look and feel the window will be shown
        with. Called before the window's other components are added, so its layout counts the heading. */
    void addTitledText (juce::AlertWindow& window, const juce::String& title, const juce::String& message,
                        const juce::LookAndFeel* lookAndFeel);
} // namespace DialogTitle
