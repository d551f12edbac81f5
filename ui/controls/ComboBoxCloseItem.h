#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The close item in a combo box's list: "[X] Close" and a separator in front of the box's items, as every
    top-level menu of the program opens (MenuCloseItem). It works on any juce::ComboBox, also on one that the
    framework makes inside an alert window or a file browser: attach() lays a transparent opener over the box,
    which takes the clicks and the Return key that would open the framework's list and opens this list instead,
    through the modal seam. Choosing the close item, like dismissing the list, keeps the selection; choosing an
    item selects it as the framework's list does. Whoever builds a window or panel with combo boxes attaches
    them (attachAll) before it is shown. [message thread]
*/
namespace ComboBoxCloseItem
{
    /** Gives box the close item; a box that has it already is left as it is. */
    void attach (juce::ComboBox& box);

    /** Gives every combo box inside component, and component itself if it is one, the close item. */
    void attachAll (juce::Component& component);

    /** The component over box that opens its list, or null when box has no close item. */
    juce::Component* openerOf (const juce::ComboBox& box);

    /** The list as box shows it: the close item and a separator, then the box's items with the selected one
        ticked, or the box's disabled "no choices" line when it has none. */
    juce::PopupMenu listOf (const juce::ComboBox& box);

    /** Shows box's list through the modal seam and applies the answer. What a click or Return on the box runs
        (after the event that asked for it has been handled). */
    void showList (juce::ComboBox& box);
} // namespace ComboBoxCloseItem
