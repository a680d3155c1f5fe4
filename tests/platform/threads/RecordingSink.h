/*
 * Turns what arrives on other threads into lists that a test can wait for and read. A callback
 * appends under the mutex and wakes the waiters; WaitFor blocks until enough entries are there,
 * and the getters hand out copies, so a test can look through them while more arrive. Nothing is
 * ever removed, so counts run from the creation of the object.
 */
#pragma once

#include "platform/testing/MidiLoopback.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

// Collects what an input delivers; waits are bounded so a lost message fails instead of hanging.
struct RecordingSink : VX::Platform::IMidiInputSink
{
    struct Event
    {
        bool sysEx = false;
        VX::Platform::Testing::MidiBytes bytes;
        bool endsMessage = false;
    };

    void OnMidiShortMessage(const std::uint8_t* bytes, std::size_t count, std::uint32_t) override
    {
        // The bytes are copied, so the record does not depend on the caller's buffer. A short
        // message comes whole and therefore also ends itself.
        Record({false, {bytes, bytes + count}, true});
    }
    void OnMidiSysExChunk(const std::uint8_t* bytes, std::size_t count, bool endsMessage) override
    {
        Record({true, {bytes, bytes + count}, endsMessage});
    }

    // Counts everything recorded so far, so it returns at once if enough has already come; false
    // means that the limit passed first.
    bool WaitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return events.size() >= count; });
    }
    std::vector<Event> Events()
    {
        std::lock_guard lock(mutex);
        return events;
    }
    // The SysEx pieces joined, once the last one came.
    VX::Platform::Testing::MidiBytes JoinedSysEx()
    {
        VX::Platform::Testing::MidiBytes joined;
        // Walks over a copy, so the lock is not held while joining. The pieces of several messages
        // would follow one another in a single result.
        for (const Event& event : Events())
            if (event.sysEx)
                joined.insert(joined.end(), event.bytes.begin(), event.bytes.end());
        return joined;
    }

    std::function<void()> onEvent; // runs on the delivery thread, after recording

private:
    void Record(Event event)
    {
        {
            std::lock_guard lock(mutex);
            events.push_back(std::move(event));
            changed.notify_all();
        }
        // Called after the lock is released: the callback may call Events or close the input, and
        // the mutex, which is not recursive, would block it if it were still held.
        if (onEvent)
            onEvent();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
};

// Counts the completions of long messages. Declare it before the loopback that calls it.
struct SendLog
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<VX::Platform::MidiSendOutcome> outcomes;

    VX::Platform::MidiSendDone Callback()
    {
        // The callback holds a plain pointer to this log, so the copies of it all add to the same
        // list.
        return [this](VX::Platform::MidiSendOutcome outcome) {
            std::lock_guard lock(mutex);
            outcomes.push_back(outcome);
            changed.notify_all();
        };
    }
    bool WaitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return outcomes.size() >= count; });
    }
    std::vector<VX::Platform::MidiSendOutcome> Outcomes()
    {
        std::lock_guard lock(mutex);
        return outcomes;
    }
};
