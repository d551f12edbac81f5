#include "ui/controls/MenuCloseItem.h"

juce::PopupMenu MenuCloseItem::withCloseItem (const juce::PopupMenu& menu)
{
    juce::PopupMenu result;
    result.addItem (itemId, text, true, false);
    result.addSeparator();

    // Sub-menus are copied as they are: the open menu window shows them itself, without a close item.
    for (juce::PopupMenu::MenuItemIterator iterator (menu); iterator.next();)
        result.addItem (iterator.getItem());

    return result;
}
