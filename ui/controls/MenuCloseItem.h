#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

/**
    The "[X] Close" item that every top-level menu of the program opens with, followed by a separator (and every
    combo box list: ComboBoxCloseItem).

    The framework never lets an item with id 0 be chosen, so the close item carries a reserved id of its own
    (negative, so a handler that reads "0 or less" as nothing chosen is safe even before the id is mapped);
    whoever shows the menu maps it to 0 with resultOf. [message thread]
*/
namespace MenuCloseItem
{
    inline constexpr int itemId = std::numeric_limits<int>::min();
    inline constexpr const char* text = "[X] Close";

    /** A copy of menu with the close item and a separator in front of its own items. */
    juce::PopupMenu withCloseItem (const juce::PopupMenu& menu);

    /** The id a menu shown with withCloseItem closed with, as the program reads it: 0 for the close item. */
    inline int resultOf (int chosenId) noexcept
    {
        return chosenId == itemId ? 0 : chosenId;
    }
} // namespace MenuCloseItem
