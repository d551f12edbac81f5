#pragma once

#include <juce_events/juce_events.h>

/** Runs the message loop until done() holds or the time is up; whether it holds. */
template <typename Condition> bool runUntil (Condition done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    return done();
}
