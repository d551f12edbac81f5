#include "ui/controls/ComboBoxCloseItem.h"

#include "engine/platform/Notifier.h"
#include "ui/controls/MenuCloseItem.h"

namespace
{
    // The box's property that holds its opener (and so keeps it alive as long as the box).
    const juce::Identifier openerProperty { "peloxListOpener" };

    /**
        Lies over the whole box, above its text label (it stays on top of the box's other children), and takes
        what would open the framework's list: a press of the left button, and Return while the box has the
        keyboard. Over the text of a box whose text can be typed, the clicks go on to the label, as the framework
        leaves them to it. The box's property holds it: it goes when the box goes.
    */
    class ListOpener final : public juce::Component, public juce::ReferenceCountedObject, public juce::KeyListener
    {
    public:
        explicit ListOpener (juce::ComboBox& boxToOpen) : box (&boxToOpen)
        {
            setName ("List opener");
            setWantsKeyboardFocus (false);
            setAccessible (false);
            setAlwaysOnTop (true); // the label, made again on every change of look, comes in below it
            boxToOpen.addAndMakeVisible (this);
            boxToOpen.addKeyListener (this);
            setBounds (boxToOpen.getLocalBounds());
        }

        ~ListOpener() override
        {
            if (box != nullptr)
                box->removeKeyListener (this);
        }

        void parentSizeChanged() override
        {
            if (box != nullptr)
                setBounds (box->getLocalBounds());
        }

        bool hitTest (int x, int y) override
        {
            if (box == nullptr || ! box->isTextEditable())
                return true;

            for (auto* child : box->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    if (label->getBounds().contains (x, y))
                        return false;

            return true;
        }

        void mouseDown (const juce::MouseEvent& event) override
        {
            if (box != nullptr && box->isEnabled() && ! event.mods.isPopupMenu())
                openSoon();
        }

        // As the box's key listener, which hears a key before the box does.
        using juce::Component::keyPressed;
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            if (box == nullptr || key != juce::KeyPress::returnKey)
                return false;

            if (box->isEnabled())
                openSoon();

            return true;
        }

    private:
        /** Opens the list once the event that asked for it has been handled, so a list or menu that the same
            click closed is gone first (as the framework's box does); one list at a time. */
        void openSoon()
        {
            if (opening)
                return;

            opening = true;
            juce::MessageManager::callAsync (
                [safe = juce::Component::SafePointer<ListOpener> (this)]
                {
                    if (safe == nullptr)
                        return;

                    if (auto* boxToOpen = safe->box.getComponent())
                        ComboBoxCloseItem::showList (*boxToOpen);

                    if (safe != nullptr)
                        safe->opening = false;
                });
        }

        juce::Component::SafePointer<juce::ComboBox> box;
        bool opening = false;
    };
} // namespace

void ComboBoxCloseItem::attach (juce::ComboBox& box)
{
    if (openerOf (box) != nullptr)
        return;

    box.getProperties().set (openerProperty, juce::var (new ListOpener (box)));
}

void ComboBoxCloseItem::attachAll (juce::Component& component)
{
    if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
        attach (*box);

    for (auto* child : component.getChildren())
        attachAll (*child);
}

juce::Component* ComboBoxCloseItem::openerOf (const juce::ComboBox& box)
{
    return dynamic_cast<ListOpener*> (box.getProperties()[openerProperty].getObject());
}

juce::PopupMenu ComboBoxCloseItem::listOf (const juce::ComboBox& box)
{
    // As the framework's box builds its list: a copy of its items, the selected one ticked.
    juce::PopupMenu list (*box.getRootMenu());

    if (list.getNumItems() > 0)
    {
        const int selectedId = box.getSelectedId();

        for (juce::PopupMenu::MenuItemIterator iterator (list, true); iterator.next();)
        {
            auto& item = iterator.getItem();

            if (item.itemID != 0)
                item.isTicked = (item.itemID == selectedId);
        }
    }
    else
    {
        list.addItem (1, box.getTextWhenNoChoicesAvailable(), false, false);
    }

    return MenuCloseItem::withCloseItem (list);
}

void ComboBoxCloseItem::showList (juce::ComboBox& box)
{
    const juce::Component::SafePointer<juce::ComboBox> safeBox (&box);
    auto list = listOf (box);
    list.setLookAndFeel (&box.getLookAndFeel());
    const int chosenId = MenuCloseItem::resultOf (Notifier::seam().showList (list, box));

    // The box can have gone with its window while the list was open.
    if (safeBox != nullptr && chosenId != 0)
        safeBox->setSelectedId (chosenId);
}
