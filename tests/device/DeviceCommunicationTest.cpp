/*
 * Exercises the device communication object with no client library loaded, with a complete test
 * library and with one that lacks an export. Without a library, device calls return failure codes
 * at once, while a few negative identifiers are still answered or echoed locally; after a
 * successful InitializeFrom the calls reach the library's functions. Further tests follow the
 * library's lifetime through its wrappers, the object's reference counts with its worker, and the
 * lookup of the library path in the registry settings. The registry store is process-wide state,
 * so the test that replaces it saves the previous one first and puts it back at the end.
 */
#include "device/DeviceCommunicationInterface.h"
#include "device/DeviceControlClient.h"
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using VX::ParamDescriptor;
using VX::Variant;

// Records the lists handed to it.
class Receiver : public DeviceCommunicationReceiver
{
public:
    // Entries keep the order of arrival, so the count shows how often the callback ran.
    std::vector<VX::ParamValues> lists;
    VXRESULT OnParamValuesReceived(const VX::ParamValues& values) override
    {
        lists.push_back(values);
        return 0;
    }
};

TEST(DeviceCommunication, without_the_library_every_device_call_fails_at_once)
{
    // Neither Initialize nor InitializeFrom is called on this object, which is the precondition
    // for the failure codes expected below.
    auto communication = LDeviceCommunicationInterface::New();
    const VX::Array<DeviceClassId> filter;
    VX::Array<Variant> devices;
    // The array starts with one element so that the later count of 0 proves it was emptied.
    devices.Add(Variant());
    Variant device;
    device.SetInt32(1);
    std::uint8_t info[256] = {};

    // The calls run while this array is initialised, in the order written, so device and devices
    // reach each call as the earlier ones left them.
    struct Case
    {
        const char* call;
        VXRESULT result;
    } cases[] = {
        {"ConnectDevice", communication->ConnectDevice(device)},
        {"FindDevices", communication->FindDevices(filter, devices)},
        {"FindRemoteDevices", communication->FindRemoteDevices(filter, devices, 0, 0, 1, 1, 0, 0)},
        {"SearchRemoteDevicesOnce", communication->SearchRemoteDevicesOnce(filter, devices)},
        {"DisconnectDevice", communication->DisconnectDevice()},
        {"RequestParamRanges", communication->RequestParamRanges(VX::ParamRanges())},
        {"RequestParamValues", communication->RequestParamValues(Variant())},
        {"SetParamValues", communication->SetParamValues(Variant())},
        {"GetConnectedDevice", communication->GetConnectedDevice(device)},
        {"GetDeviceInfo", communication->GetDeviceInfo(device, info, sizeof info)},
        {"GetDeviceValue", communication->GetDeviceValue(device)},
        {"SetDeviceValue", communication->SetDeviceValue(device)},
        {"SetParamValue -8", communication->SetParamValue(ParamDescriptor(-8), device)},
        {"SetParamValue 5", communication->SetParamValue(ParamDescriptor(5), device)},
        {"SetParamValue -4 without receiver", communication->SetParamValue(ParamDescriptor(-4), device)},
    };
    // Results are matched to cases by index: the first thirteen are -1, then identifier 5 and the
    // echo without a receiver give E_FAIL. A new case needs its result at the same index here,
    // because the loop is bounded by cases alone.
    const VXRESULT expected[] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, E_FAIL, E_FAIL};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].result, expected[i]) << cases[i].call;
    EXPECT_EQ(devices.GetCount(), 0u) << "FindDevices empties its out list even when it fails";
    EXPECT_FALSE(communication->IsDeviceConnected(1, 500));
}

TEST(DeviceCommunication, without_the_library_the_built_in_values_still_answer)
{
    auto communication = LDeviceCommunicationInterface::New();
    Variant value;
    EXPECT_EQ(communication->GetParamValue(ParamDescriptor(-2), value), 0);
    EXPECT_TRUE(value.GetBool());
    EXPECT_EQ(communication->GetParamValue(ParamDescriptor(-9), value), 0);
    EXPECT_STREQ(value.GetString(), "Orlen Zavovovivoru");
    EXPECT_EQ(communication->GetParamValue(ParamDescriptor(-10), value), 0);
    EXPECT_STREQ(value.GetString(), "Kestrel II Program Editor");
    // Being negative does not make an identifier built in: -8 still gives -1 here, while program
    // identifier 5 gives E_FAIL, the same split as for SetParamValue.
    EXPECT_EQ(communication->GetParamValue(ParamDescriptor(-8), value), -1);
    EXPECT_EQ(communication->GetParamValue(ParamDescriptor(5), value), E_FAIL);
}

TEST(DeviceCommunication, an_echo_hands_the_receiver_the_value_and_readiness)
{
    auto communication = LDeviceCommunicationInterface::New();
    Receiver receiver;
    communication->SetReceiver(&receiver);
    Variant value;
    // The number does not fit in 32 bits, so any narrowing on the way to the receiver would change
    // it.
    value.SetInt64(-123456789012LL);
    EXPECT_EQ(communication->SetParamValue(ParamDescriptor(-4), value), 0);
    // The list is already there when SetParamValue returns, so the echo is delivered within the
    // call and the test needs no waiting.
    ASSERT_EQ(receiver.lists.size(), 1u);
    Variant pair, qualifier;
    std::int32_t id = 0;
    ASSERT_EQ(receiver.lists[0].GetAt(0, pair, id, qualifier), 0);
    EXPECT_EQ(id, -4);
    // The record's value is itself a packed pair: element 0 is the echoed number and element 1 the
    // readiness flag.
    Variant first, second;
    pair.GetPackedElement(0, first);
    pair.GetPackedElement(1, second);
    EXPECT_EQ(first.GetInt64(), -123456789012LL);
    EXPECT_TRUE(second.GetBool());
    // The receiver is registered by plain pointer and, being declared later, is destroyed before
    // communication. Clearing it keeps the object from holding a pointer to a dead receiver during
    // its own destruction.
    communication->SetReceiver(nullptr);
}

TEST(DeviceCommunication, a_library_that_does_not_load_is_a_failure)
{
    auto communication = LDeviceCommunicationInterface::New();
    EXPECT_EQ(communication->Initialize(), E_FAIL) << "no library beside the test program";
    EXPECT_EQ(communication->InitializeFrom("/nonexistent/libDeviceControlClient.so"), E_FAIL);
    // A failed load leaves the object usable, and a device call still answers -1 as if no load had
    // been tried.
    EXPECT_EQ(communication->ConnectDevice(Variant()), -1);
}

TEST(DeviceCommunication, a_loaded_library_is_reached_and_a_missing_export_answers_minus_one)
{
    auto communication = LDeviceCommunicationInterface::New();
    ASSERT_EQ(communication->InitializeFrom(TEST_CLIENT_LIBRARY), 0);
    EXPECT_EQ(communication->InitializeFrom(TEST_CLIENT_LIBRARY), 1) << "already loaded";
    Variant value;
    // The 3 here and the 5 below come from the test library. They differ from 0, -1 and E_FAIL, so
    // they show that the call really got there.
    EXPECT_EQ(communication->GetParamValue(ParamDescriptor(5), value), 3);
    EXPECT_EQ(communication->SetParamValues(Variant()), 5);

    auto partial = LDeviceCommunicationInterface::New();
    ASSERT_EQ(partial->InitializeFrom(TEST_CLIENT_LIBRARY_PARTIAL), 0);
    // A missing export does not make the load fail. It affects just the call that needs it, and
    // the read below still returns the library's 3.
    EXPECT_EQ(partial->SetParamValues(Variant()), -1);
    EXPECT_EQ(partial->GetParamValue(ParamDescriptor(5), value), 3);
}

TEST(DeviceControlClient, the_last_wrapper_to_go_tells_the_library_to_release_everything)
{
    // Keeps the library mapped between the wrappers and reads its counter.
    const auto library = VX::Platform::SharedLibrary::Load(TEST_CLIENT_LIBRARY);
    ASSERT_TRUE(library);
    // The function pointer stays valid for as long as library is held. Without that handle the
    // last call to releases() could run into unmapped code.
    const auto releases = reinterpret_cast<int (*)()>(library->FindSymbol("TestClient_ReleaseAllCount"));
    ASSERT_NE(releases, nullptr);
    // The counter runs on for the whole process, so the test compares differences. If it reads 4
    // here, it must still read 4 after the first wrapper goes and 5 after the second.
    const int before = releases();

    auto first = std::make_unique<VX::DeviceControlClientInterface>(TEST_CLIENT_LIBRARY);
    auto second = std::make_unique<VX::DeviceControlClientInterface>(TEST_CLIENT_LIBRARY);
    ASSERT_TRUE(first->IsLoaded());
    first.reset();
    EXPECT_EQ(releases(), before);
    second.reset();
    EXPECT_EQ(releases(), before + 1);
}

TEST(DeviceControlClient, a_file_name_without_a_folder_is_never_looked_up_in_the_library_path)
{
    // A name without a slash makes the system loader search its library path, where this one would
    // normally be found. Load has to refuse it before that search starts.
    EXPECT_FALSE(VX::Platform::SharedLibrary::Load("libc.so.6")) << "found only by the loader's search";
    EXPECT_FALSE(VX::DeviceControlClientInterface("libc.so.6").IsLoaded());
    // The same function accepts a full path, so the refusals above are due to the form of the
    // name.
    EXPECT_TRUE(VX::Platform::SharedLibrary::Load(TEST_CLIENT_LIBRARY));
}

TEST(DeviceCommunication, is_destroyed_when_the_last_outside_reference_goes)
{
    auto communication = LDeviceCommunicationInterface::New();
    // Of the two references one is this variable and one is internal, which leaves 2 - 1 = 1
    // outside reference.
    EXPECT_EQ(communication->GetRefCount(), 2) << "the worker holds one";
    EXPECT_EQ(communication->GetInternalCount(), 1);
    // A second outside reference comes and goes without shutting anything down, and the count
    // returns to 2.
    VX::RCPtr<LDeviceCommunicationInterface> second = communication;
    second = nullptr;
    EXPECT_EQ(communication->GetRefCount(), 2);
    // Releasing the last outside reference stops the worker and destroys the object; the
    // sanitizer build reports a leak if it does not.
    communication = nullptr;
}

} // namespace

#include "framework/core/RegistryKey.h"
#include "platform/RegistryStore.h"
#include "platform/testing/MemoryRegistryStore.h"

namespace
{

TEST(DeviceCommunication, initialize_loads_the_library_the_settings_name)
{
    auto previous = VX::Platform::GetRegistryStore();
    // An empty in-memory store keeps the test independent of the settings on the machine and
    // leaves those untouched.
    VX::Platform::SetRegistryStore(VX::Platform::Testing::CreateMemoryRegistryStore());
    const std::string library = TEST_CLIENT_LIBRARY;
    // The path is split at its last slash because the settings hold folder and file separately:
    // "/a/b/lib.so" becomes "/a/b" and "lib.so".
    const std::size_t slash = library.rfind('/');

    VX::RCPtr<VX::LRegistryKey> key(new VX::LRegistryKey(2, L"Software\\Brightwave\\Audio\\Drivers", false));
    Variant folder;
    folder.SetString(library.substr(0, slash).c_str());
    ASSERT_EQ(key->SetValue(L"SoftwarePath", folder), S_OK);
    // With just the folder set the lookup yields an empty path, and Initialize turns that into
    // E_FAIL.
    EXPECT_EQ(LDeviceCommunicationInterface::FindRegisteredLibrary(), "") << "both values are needed";
    EXPECT_EQ(LDeviceCommunicationInterface::New()->Initialize(), E_FAIL);

    Variant file;
    file.SetString(library.substr(slash + 1).c_str());
    ASSERT_EQ(key->SetValue(L"DeviceInterfaceLib", file), S_OK);
    // The lookup joins the two values with a slash again and must give back exactly the path that
    // was split above.
    EXPECT_EQ(LDeviceCommunicationInterface::FindRegisteredLibrary(), library);
    auto communication = LDeviceCommunicationInterface::New();
    EXPECT_EQ(communication->Initialize(), 0);
    Variant value;
    EXPECT_EQ(communication->GetParamValue(ParamDescriptor(5), value), 3) << "answered by the library";

    VX::Platform::SetRegistryStore(previous);
}

} // namespace
