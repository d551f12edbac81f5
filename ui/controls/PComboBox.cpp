/*
 * Replaces the framework's popup for this box: buildPopupList copies the box's root menu, ticks
 * the item matching the selected id and puts the close item and a separator in front. showPopup
 * shows that list asynchronously, and its callback hands the chosen id to listClosed, which hides
 * the popup and selects the id unless MenuCloseItem::resultOf turns it into 0.
 */
#include "ui/controls/PComboBox.h"

#include "ui/controls/MenuCloseItem.h"

juce::PopupMenu PComboBox::buildPopupList()
{
    juce::PopupMenu list (*getRootMenu());

    if (list.getNumItems() > 0)
    {
        const int selectedId = getSelectedId();

        for (juce::PopupMenu::MenuItemIterator iterator (list, true); iterator.next();)
        {
            auto& item = iterator.getItem();

            // Items with id 0, such as separators, are left alone; with no selection (id 0) no
            // item ends up ticked.
            if (item.itemID != 0)
                item.isTicked = (item.itemID == selectedId);
        }
    }
    else
    {
        // Disabled, so the placeholder can be seen but not chosen.
        list.addItem (1, getTextWhenNoChoicesAvailable(), false, false);
    }

    return MenuCloseItem::withCloseItem (list);
}

void PComboBox::listClosed (int chosenId)
{
    hidePopup();

    if (const int id = MenuCloseItem::resultOf (chosenId); id != 0)
        setSelectedId (id);
}

static void listClosedCallback (int chosenId, PComboBox* box)
{
    // forComponent hands over a null box when the box was deleted while its list was open; that
    // close is then ignored.
    if (box != nullptr)
        box->listClosed (chosenId);
}

void PComboBox::showPopup()
{
    auto list = buildPopupList();
    auto& lookAndFeel = getLookAndFeel();
    list.setLookAndFeel (&lookAndFeel);

    // The framework's options for a combo box list need the box's label, its only Label child.
    juce::PopupMenu::Options options;
    juce::Label* label = nullptr;

    for (auto* child : getChildren())
        if ((label = dynamic_cast<juce::Label*> (child)) != nullptr)
            break;

    if (label != nullptr)
        options = lookAndFeel.getOptionsForComboBoxPopupMenu (*this, *label);
    else
        options = options.withTargetComponent (this).withMinimumWidth (getWidth());

    list.showMenuAsync (options, juce::ModalCallbackFunction::forComponent (listClosedCallback, this));
}
