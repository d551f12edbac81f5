#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    The one way the engine shows a message box to the user.

    By default a message is shown as the framework's synchronous alert window, which waits until the user
    closes it. A test (or a tool that runs without a display) installs a handler of its own that records or
    prints the messages instead. [message thread]
*/
namespace Notifier
{
    enum class Icon
    {
        none,
        info,
        warning,
        question
    };

    using Handler = std::function<void (Icon icon, const juce::String& title, const juce::String& text)>;

    /** Shows a modal message box, or hands it to the installed handler. */
    void showMessageBox (Icon icon, const juce::String& title, const juce::String& text);

    /** Replaces the way messages are shown; an empty handler brings back the alert window. Returns the
        handler that was installed before. */
    Handler setHandler (Handler newHandler);

    /** Installs a handler for its lifetime and puts the previous one back when it goes. */
    class ScopedHandler
    {
    public:
        explicit ScopedHandler (Handler handler) : previous (setHandler (std::move (handler))) {}
        ~ScopedHandler() { setHandler (std::move (previous)); }

    private:
        Handler previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedHandler)
    };
} // namespace Notifier
