#pragma once
// Jobs, witnesses and log capture shared by the thread tests.

#include "framework/core/Thread.h"
#include "framework/core/detail/DebugLog.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace ThreadTest
{

// Every wait in these tests is bounded by this; reaching it fails the test instead of hanging.
constexpr std::uint32_t kBoundMs = 10000;

// Each run counts itself, signals started, and optionally waits for one proceed signal.
class Job : public VX::LThreadWorker
{
public:
    VXRESULT DoWork(VX::RCPtr<VX::LRefCountedObject>& parameters) override
    {
        lastParameters = parameters.Get();
        ++runs;
        started.Set();
        if (holdEachRun)
            proceedOk = proceed.Wait(kBoundMs) == WAIT_OBJECT_0 && proceedOk;
        if (throwText)
            throw std::runtime_error(throwText);
        return result;
    }

    std::atomic<int> runs{0};
    std::atomic<VX::LRefCountedObject*> lastParameters{nullptr};
    std::atomic<bool> holdEachRun{false};
    std::atomic<bool> proceedOk{true};
    std::atomic<const char*> throwText{nullptr};
    VXRESULT result = 7;
    VX::Event started{true};
    VX::Event proceed{true};
};

// Signals when it is destroyed.
class Witness : public virtual VX::LRefCountedObject
{
public:
    explicit Witness(VX::TrafficLight& gone) : m_gone(gone) {}
    ~Witness() override { m_gone.Set(); }

private:
    VX::TrafficLight& m_gone;
};

// Collects the debug lines written while it is installed.
class LogCapture
{
public:
    LogCapture() { m_previous = VX::detail::SetDebugLineSink(&Collect); }
    ~LogCapture()
    {
        VX::detail::SetDebugLineSink(m_previous);
        std::lock_guard lock(Mutex());
        Lines().clear();
    }

    static std::vector<std::string> Taken()
    {
        std::lock_guard lock(Mutex());
        return Lines();
    }

private:
    static void Collect(std::string_view line)
    {
        std::lock_guard lock(Mutex());
        Lines().emplace_back(line);
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    VX::detail::DebugLineSink m_previous;
};

class ScopedStopTimeout
{
public:
    explicit ScopedStopTimeout(std::uint32_t timeoutMs) : m_previous(VX::Thread::GetStopTimeout())
    {
        VX::Thread::SetStopTimeout(timeoutMs);
    }
    ~ScopedStopTimeout() { VX::Thread::SetStopTimeout(m_previous); }

private:
    std::uint32_t m_previous;
};

} // namespace ThreadTest
