#pragma once

#include "engine/platform/Notifier.h"

#include <vector>

/** Records every message box the engine shows while it lives, instead of opening a window. */
class MessageRecorder
{
public:
    struct Message
    {
        Notifier::Icon icon;
        juce::String title;
        juce::String text;
    };

    MessageRecorder()
        : handler (
              [this] (Notifier::Icon icon, const juce::String& title, const juce::String& text) {
                  messages.push_back ({ icon, title, text });
              })
    {
    }

    juce::StringArray titles() const
    {
        juce::StringArray result;

        for (auto& message : messages)
            result.add (message.title);

        return result;
    }

    std::vector<Message> messages;

private:
    Notifier::ScopedHandler handler;
};
