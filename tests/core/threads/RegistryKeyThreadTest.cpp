/*
 * Shares one registry key object between a writer thread that stores 1 to 200 in order and three
 * readers that query the same value and list subkeys, adding up failures in an atomic counter that
 * is checked after the threads have joined.
 */
#include "framework/core/RegistryKey.h"
#include "platform/testing/MemoryRegistryStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

TEST(RegistryKeyThreads, one_key_serves_several_threads)
{
    VX::Platform::SetRegistryStore(VX::Platform::Testing::CreateMemoryRegistryStore());
    auto key = VX::RCPtr<VX::LRegistryKey>::New(1, VX::String(L"Software\\Shared"), false);
    VX::Variant start;
    // Stored before the threads start, so a reader's first query finds a value; 0 also matches the
    // readers' initial last.
    start.SetInt32(0);
    ASSERT_EQ(key->SetValue(L"Counter", start), S_OK);

    std::atomic<int> failures{0};
    {
        // A jthread joins when destroyed, so leaving this block waits for all four threads before
        // the count is read.
        std::vector<std::jthread> threads;
        threads.emplace_back([&] {
            for (int i = 1; i <= 200; ++i)
            {
                VX::VariantEx value;
                value.SetInt32(i);
                failures += key->SetValue(L"Counter", value) != S_OK;
            }
        });
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&] {
                int last = 0;
                for (int i = 0; i < 200; ++i)
                {
                    VX::VariantEx value;
                    VX::StringArray names;
                    failures += key->QueryValue(L"Counter", value) != S_OK;
                    failures += value.GetInt32() < last; // values only grow
                    last = value.GetInt32();
                    failures += key->GetSubKeyNames(names) != S_OK;
                }
            });
    }
    EXPECT_EQ(failures.load(), 0);
    VX::VariantEx final;
    ASSERT_EQ(key->QueryValue(L"Counter", final), S_OK);
    EXPECT_EQ(final.GetInt32(), 200);
    VX::Platform::SetRegistryStore(nullptr);
}

} // namespace
