#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The program's combo box: its list opens with the "[X] Close" item and a separator in front, like every
    other menu of the program, also inside an alert window. Choosing the close item (or dismissing the list)
    keeps the selection. [message thread]
*/
class PComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    /** The list as it will be shown: the items with the selected one ticked ("(no choices)" when there are
        none), after the close item and a separator. */
    juce::PopupMenu buildPopupList();

    /** Applies the id the list closed with: the close item and 0 keep the selection. */
    void listClosed (int chosenId);

    void showPopup() override;
};
