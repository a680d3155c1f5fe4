#pragma once
// The device-change count of a MIDI service and the watchers it tells of each change.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace VX::Platform::detail
{

class MidiDeviceChanges
{
public:
    std::uint64_t Count() const { return m_count.load(std::memory_order_acquire); }

    // After the change took effect: counts it, then tells every watcher.
    void Note()
    {
        m_count.fetch_add(1, std::memory_order_release);
        std::lock_guard lock(m_watchers->mutex);
        for (const auto& watcher : m_watchers->list)
            watcher.second();
    }

    // The watch ends when the handle goes; once it has, no call of changed runs. Calls are made
    // with the service's locks held: changed must not call back into the service.
    std::shared_ptr<void> Watch(std::function<void()> changed)
    {
        std::lock_guard lock(m_watchers->mutex);
        const std::uint64_t key = ++m_watchers->lastKey;
        m_watchers->list.emplace_back(key, std::move(changed));
        return std::make_shared<Handle>(m_watchers, key);
    }

private:
    struct Watchers;
    // Keeps the table, so it may outlive the service.
    class Handle
    {
    public:
        Handle(std::shared_ptr<Watchers> watchers, std::uint64_t key) : m_watchers(std::move(watchers)), m_key(key) {}
        ~Handle()
        {
            std::lock_guard lock(m_watchers->mutex);
            std::erase_if(m_watchers->list, [this](const auto& watcher) { return watcher.first == m_key; });
        }
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;

    private:
        std::shared_ptr<Watchers> m_watchers;
        std::uint64_t m_key;
    };

    struct Watchers
    {
        std::mutex mutex;
        std::uint64_t lastKey = 0;
        std::vector<std::pair<std::uint64_t, std::function<void()>>> list;
    };

    std::atomic<std::uint64_t> m_count{0};
    std::shared_ptr<Watchers> m_watchers = std::make_shared<Watchers>();
};

} // namespace VX::Platform::detail
