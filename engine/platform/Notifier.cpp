#include "engine/platform/Notifier.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    Notifier::Handler& installedHandler()
    {
        static Notifier::Handler handler;
        return handler;
    }

    juce::MessageBoxIconType toAlertIcon (Notifier::Icon icon)
    {
        switch (icon)
        {
            case Notifier::Icon::info: return juce::MessageBoxIconType::InfoIcon;
            case Notifier::Icon::warning: return juce::MessageBoxIconType::WarningIcon;
            case Notifier::Icon::question: return juce::MessageBoxIconType::QuestionIcon;
            case Notifier::Icon::none: break;
        }

        return juce::MessageBoxIconType::NoIcon;
    }
} // namespace

void Notifier::showMessageBox (Icon icon, const juce::String& title, const juce::String& text)
{
    if (auto& handler = installedHandler())
    {
        handler (icon, title, text);
        return;
    }

    juce::AlertWindow::showMessageBox (toAlertIcon (icon), title, text);
}

Notifier::Handler Notifier::setHandler (Handler newHandler)
{
    auto previous = std::move (installedHandler());
    installedHandler() = std::move (newHandler);
    return previous;
}
