/*
 * Exercises the in-memory program model: the root module, the tree of modules below it and the
 * cache that holds the values. A write enters at the root or at a leaf, is checked against the
 * module that owns the identifier, and ends in the cache; it is reported through the root's
 * callback if it changed the value, and when online it is also sent to the device. The Model
 * fixture wires a root to a cache of 84 values, a fake communication and a recording callback, so
 * tests compare return codes, reports and the fake's call log. Some tree and cache tests build
 * their objects alone to show behaviour without a parent.
 */
#include "device/DeviceModules.h"
#include "device/ProgramLayout.h"
#include "device/RootModule.h"
#include "FakeDeviceCommunication.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using VX::ParamDescriptor;
using VX::ParamValue;
using VX::Variant;

Variant Bytes(std::initializer_list<std::uint8_t> bytes)
{
    Variant v;
    std::vector<std::uint8_t> data(bytes);
    v.SetBytes(data.data(), static_cast<std::uint32_t>(data.size()));
    return v;
}

// Returning a vector lets a test compare length and content in one step: {0x40} is not equal to
// {0x40, 0}.
std::vector<std::uint8_t> BytesOf(const Variant& v)
{
    std::uint32_t size = 0;
    const std::uint8_t* data = v.GetData(size);
    return std::vector<std::uint8_t>(data, data + size);
}

// Builds the address of a value. The value part stays empty because the setters take the new value
// as a separate argument.
ParamValue Record(std::int32_t id)
{
    return ParamValue{ParamDescriptor(id), Variant()};
}

// A root module initialised like the application's: offline, numbered from first, with a
// callback that records every reported change.
struct Model
{
    explicit Model(std::int32_t first = 0)
    {
        communication = VX::RCPtr<FakeDeviceCommunication>(new FakeDeviceCommunication);
        root = VX::LRootModule::New(true);
        // The root receives this object's address as callback context, so a Model must stay where
        // it was built and not be copied or moved. The cache size of 84 covers the identifiers
        // first to first + 83.
        root->Initialize(&Model::Record, this, LParamCache::New(84), communication, first);
    }

    // The callback is a plain function, so the model comes back through self. One call may carry
    // several changes: reported grows by one per change but flags by one per call, and their
    // indexes match just while calls carry a single change.
    static std::int32_t Record(void* self, VX::Array<ParamValue>* changes, std::int32_t flags)
    {
        auto* model = static_cast<Model*>(self);
        for (std::uint32_t i = 0; i < changes->GetCount(); ++i)
            model->reported.push_back(changes->GetAtConst(i));
        model->flags.push_back(flags);
        return 0;
    }

    // Shared with the root, so a test can set results before an operation and read the logged
    // calls after it.
    VX::RCPtr<FakeDeviceCommunication> communication;
    VX::RCPtr<VX::LRootModule> root;
    std::vector<ParamValue> reported;
    std::vector<std::int32_t> flags;
};

TEST(RootModule, after_initialize_every_identifier_reads_its_default_without_a_report)
{
    Model model;
    const auto block = VX::ProgramLayout::DefaultBlock();
    for (const VX::ProgramParamInfo& info : VX::ProgramLayout::All())
    {
        // The model is numbered from 0 here, so an offset in the layout can be used directly as an
        // identifier.
        Variant value;
        ASSERT_EQ(model.root->GetModuleParamValue(Record(info.offset), value), 0);
        EXPECT_EQ(value.GetType(), VX::VariantTag::Bytes);
        // Identifiers and block positions are separate numbers because a value may span several
        // bytes. An entry with blockOffset 30 and length 6, for instance, is compared with bytes
        // 30 to 35 of the block.
        const std::vector<std::uint8_t> expected(block.begin() + info.blockOffset,
                                                 block.begin() + info.blockOffset + info.length);
        EXPECT_EQ(BytesOf(value), expected) << info.offset;
    }
    // Loading the defaults is not an edit, so it must not reach the callback.
    EXPECT_TRUE(model.reported.empty());
    EXPECT_TRUE(model.communication->enabled);
    // The cast selects the receiver base of the root, whose address can differ from that of the
    // root object itself.
    EXPECT_EQ(model.communication->receiver, static_cast<DeviceCommunicationReceiver*>(model.root.Get()));
}

TEST(RootModule, a_write_is_reported_once_and_only_when_it_changes_the_value)
{
    Model model;
    EXPECT_EQ(model.root->SetModuleParamValue(Record(5), Bytes({0x40})), 0);
    ASSERT_EQ(model.reported.size(), 1u);
    EXPECT_EQ(model.reported[0].descriptor.id, 5);
    EXPECT_EQ(BytesOf(model.reported[0].value), std::vector<std::uint8_t>{0x40});
    EXPECT_EQ(model.flags[0], 0);

    // The next three writes return 0 although nothing changes, so 0 means accepted and not
    // changed. The report count of 1 is what tells them apart from a real edit.
    EXPECT_EQ(model.root->SetModuleParamValue(Record(5), Bytes({0x40})), 0) << "same value";
    EXPECT_EQ(model.root->SetModuleParamValue(Record(5), Variant()), 0) << "empty value";
    EXPECT_EQ(model.root->SetModuleParamValue(Record(4), Bytes({0x24})), 0) << "the default already held";
    EXPECT_EQ(model.reported.size(), 1u);

    Variant value;
    // Reads back 0x40 to show that the empty write was ignored and did not clear the value.
    model.root->GetModuleParamValue(Record(5), value);
    EXPECT_EQ(BytesOf(value), std::vector<std::uint8_t>{0x40});
}

TEST(RootModule, the_model_stores_any_length_and_content_unchanged)
{
    Model model;
    EXPECT_EQ(model.root->SetModuleParamValue(Record(0), Bytes({0x10})), 0) << "Global channel";
    // Neither length nor range is checked at this level: three bytes starting with 0xFF come back
    // exactly as written.
    EXPECT_EQ(model.root->SetModuleParamValue(Record(8), Bytes({0xFF, 1, 2})), 0);
    Variant value;
    model.root->GetModuleParamValue(Record(8), value);
    EXPECT_EQ(BytesOf(value), (std::vector<std::uint8_t>{0xFF, 1, 2}));
    model.root->GetModuleParamValue(Record(0), value);
    EXPECT_EQ(BytesOf(value), std::vector<std::uint8_t>{0x10});
}

TEST(RootModule, identifiers_outside_the_program_are_refused_offline)
{
    Model model;
    // Valid identifiers run from 0 to 83, so 84 is the first one past the end.
    EXPECT_EQ(model.root->SetModuleParamValue(Record(84), Bytes({1})), -1);
    EXPECT_EQ(model.root->SetModuleParamValue(Record(-1), Bytes({1})), -1);
    // The variant starts with content so that the check for emptiness proves the read cleared it.
    // Offline such a read returns 0 with an empty value, whereas the write is refused with -1.
    Variant value = Bytes({9});
    EXPECT_EQ(model.root->GetModuleParamValue(Record(84), value), 0);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_TRUE(model.reported.empty());
}

TEST(RootModule, a_first_identifier_other_than_zero_shifts_the_whole_block)
{
    Model model(1000);
    Variant value;
    // Identifier 1017 is offset 17 once the first identifier 1000 is subtracted. The valid range
    // moves to 1000 to 1083, so plain 17 is now refused and 1083 is the last one accepted.
    model.root->GetModuleParamValue(Record(1017), value);
    EXPECT_EQ(BytesOf(value), std::vector<std::uint8_t>{0x26}) << "pad 3 cc";
    EXPECT_EQ(model.root->SetModuleParamValue(Record(17), Bytes({1})), -1);
    EXPECT_EQ(model.root->SetModuleParamValue(Record(1083), Bytes({1})), 0);
    ASSERT_EQ(model.reported.size(), 1u);
    EXPECT_EQ(model.reported[0].descriptor.id, 1083);
}

TEST(RootModule, negative_identifiers_go_to_the_device_communication)
{
    Model model;
    Variant value;
    EXPECT_EQ(model.root->GetModuleParamValue(Record(-2), value), 0);
    EXPECT_TRUE(value.GetBool());
    Variant echo;
    echo.SetInt64(77);
    EXPECT_EQ(model.root->SetModuleParamValue(Record(-4), echo), 0);
    // The log shows both operations in order, and that writing -4 arrives as an echo and not as an
    // ordinary SetParamValue.
    EXPECT_EQ(model.communication->calls, (std::vector<std::string>{"GetParamValue -2", "EchoValue 77"}));
}

TEST(RootModule, received_values_update_the_cache_and_are_reported_once)
{
    Model model;
    VX::ParamValues list;
    const ParamValue received{ParamDescriptor(5), Bytes({0x11})};
    // A single record is passed as an array of length one.
    list.SetFromParamValueArray(&received, 1);

    // The same list is delivered twice. The first stores 0x11 and reports it; the second finds the
    // value already held and stays silent.
    model.root->OnParamValuesReceived(list);
    model.root->OnParamValuesReceived(list);
    ASSERT_EQ(model.reported.size(), 1u);
    EXPECT_EQ(model.reported[0].descriptor.id, 5);
    EXPECT_TRUE(model.communication->calls.empty()) << "received values are not sent back";
}

TEST(RootModule, a_received_visit_request_is_reported_as_a_change_of_its_own)
{
    Model model;
    Variant yes;
    yes.SetBool(true);
    VX::ParamValues list;
    const ParamValue received{ParamDescriptor(-2), yes};
    list.SetFromParamValueArray(&received, 1);
    // Identifier -2 lies outside the 84 program values, so this report does not depend on a
    // changed program value.
    model.root->OnParamValuesReceived(list);
    ASSERT_EQ(model.reported.size(), 1u);
    EXPECT_EQ(model.reported[0].descriptor.id, -2);
}

TEST(RootModule, connecting_online_and_failing_back_to_offline)
{
    Model model;
    // The fake's failure code is handed back unchanged and the root ends up offline, ready for
    // another attempt.
    model.communication->connectResult = -1;
    EXPECT_EQ(model.root->ConnectDevice(Bytes({1})), -1);
    EXPECT_TRUE(model.root->IsOffline());

    // Drops the calls of the failed attempt so that the sequence checked below belongs to the
    // successful one.
    model.communication->calls.clear();
    model.communication->connectResult = 0;
    EXPECT_EQ(model.root->ConnectDevice(Bytes({1})), 0);
    EXPECT_FALSE(model.root->IsOffline());
    // The order is part of the check: any earlier connection is closed before the new one is
    // opened, and values are requested after that, first the whole program and then -8.
    EXPECT_EQ(model.communication->calls,
              (std::vector<std::string>{"DisconnectDevice", "ConnectDevice", "RequestParamRanges 0,84",
                                        "RequestParamDescriptorValues -8"}));

    // Online, a write goes through its owner, into the cache, and on to the device.
    model.communication->calls.clear();
    EXPECT_EQ(model.root->SetModuleParamValue(Record(20), Bytes({0x33})), 0);
    EXPECT_EQ(model.communication->calls, std::vector<std::string>{"SetParamValue 20"});
    ASSERT_EQ(model.reported.size(), 1u);
    // Online, an identifier past the end gives E_FAIL for both writing and reading, where the
    // offline model answers -1 and 0.
    EXPECT_EQ(model.root->SetModuleParamValue(Record(84), Bytes({1})), E_FAIL);
    Variant value;
    EXPECT_EQ(model.root->GetModuleParamValue(Record(84), value), E_FAIL);
    EXPECT_EQ(model.root->GetModuleParamValue(Record(20), value), 0);
    EXPECT_EQ(BytesOf(value), std::vector<std::uint8_t>{0x33});
}

// ---- the module tree

TEST(ModuleTree, numbering_from_the_root_gives_every_module_its_block)
{
    Model model;
    VX::RCPtr<IDevice> device = model.root->GetDevice();
    VX::RCPtr<IHardwarePads> pads = device->GetHardwarePads();
    VX::RCPtr<IHardwareKnobs> knobs = device->GetHardwareKnobs();
    // The expected numbers follow from the block sizes. Pads hold six identifiers starting at 4 +
    // 6 * index, so index 2 starts at 16 and index 7 covers 46 to 51. Knobs hold four starting at
    // 52 + 4 * index, so index 7 covers 80 to 83.
    EXPECT_EQ(pads->GetFirstParamID(), 1);
    EXPECT_EQ(pads->GetPad(2)->GetFirstParamID(), 16);
    EXPECT_EQ(knobs->GetKnob(7)->GetFirstParamID(), 80);
    // Indexes run from 0 to 7, and one outside that range gives null without throwing.
    EXPECT_EQ(pads->GetPad(8), nullptr);
    EXPECT_EQ(pads->GetPad(-1), nullptr);
    EXPECT_EQ(knobs->GetKnob(8), nullptr);

    // Owners of every identifier, resolved from the root.
    for (const VX::ProgramParamInfo& info : VX::ProgramLayout::All())
    {
        VX::ConstRCPtr<LParameterizedModule> owner = model.root->GetParamModuleConst(info.offset);
        ASSERT_TRUE(owner) << info.offset;
        switch (info.owner)
        {
        case VX::ParamOwnerKind::GlobalSettings:
            // Raw pointers are compared because the lookup must return the very module the tree
            // holds, not an equal one.
            EXPECT_EQ(owner.Get(), device->GetGlobalSettings().Get());
            break;
        case VX::ParamOwnerKind::Pads:
            EXPECT_EQ(owner.Get(), pads.Get());
            break;
        case VX::ParamOwnerKind::Pad:
            EXPECT_EQ(owner.Get(), pads->GetPad(info.ownerIndex).Get()) << info.offset;
            break;
        case VX::ParamOwnerKind::Knob:
            EXPECT_EQ(owner.Get(), knobs->GetKnob(info.ownerIndex).Get()) << info.offset;
            break;
        }
    }
    EXPECT_EQ(model.root->GetParamModuleConst(84), nullptr);
    // A module resolves identifiers inside its own subtree. Pads ends at 51 and does not know 52,
    // but the device, which is the parent of pads and knobs, finds knob 0 for it.
    EXPECT_EQ(pads->GetParamModuleConst(51).Get(), pads->GetPad(7).Get());
    EXPECT_EQ(pads->GetParamModuleConst(52), nullptr);
    EXPECT_EQ(device->GetParamModuleConst(52).Get(), knobs->GetKnob(0).Get());
}

TEST(ModuleTree, a_leaf_answers_its_defaults_and_refuses_foreign_identifiers)
{
    Model model;
    // Indexes count from 0, so index 2 is the third pad, with identifiers 16 to 21.
    VX::RCPtr<IHardwarePad> pad3 = model.root->GetDevice()->GetHardwarePads()->GetPad(2);
    EXPECT_EQ(BytesOf(pad3->GetParamValueDefault(17)), std::vector<std::uint8_t>{0x26});
    EXPECT_EQ(BytesOf(pad3->GetParamValueDefault(20)), (std::vector<std::uint8_t>{1, 0x7F, 0, 0, 0, 0}));
    // 22 is the first identifier of the next pad. Asking for its default here throws, since the
    // call returns the value itself and has no result code to refuse with.
    EXPECT_THROW(pad3->GetParamValueDefault(22), std::logic_error);

    // A pad's write with another pad's identifier is refused; its read throws.
    EXPECT_EQ(pad3->SetParamValueLocal(Record(10), Bytes({1}), false), -1);
    // 10 belongs to the pad at index 1, which covers 10 to 15. The write can answer -1, but the
    // read returns a value and therefore throws.
    EXPECT_THROW(pad3->GetParamValueLocal(Record(10)), std::logic_error);
    // The foreign write was stopped before it could reach the root, so nothing was reported.
    EXPECT_TRUE(model.reported.empty());

    // Its own identifier is carried up to the root and stored.
    EXPECT_EQ(pad3->SetParamValueLocal(Record(16), Bytes({0x50}), true), 0);
    // The leaf reads the value back after the root stored it, and the local flag did not hold the
    // program identifier back.
    EXPECT_EQ(BytesOf(pad3->GetParamValueLocal(Record(16))), std::vector<std::uint8_t>{0x50});
    EXPECT_EQ(model.reported.size(), 1u);

    // A module-level identifier with the local flag does nothing and answers 1; without it,
    // it goes to the device communication, and the answer is still 1.
    const ParamValue moduleLevel = Record(static_cast<std::int32_t>(0xFFFFFF00));
    EXPECT_EQ(pad3->SetParamValueLocal(moduleLevel, Bytes({1}), true), 1);
    EXPECT_TRUE(model.communication->calls.empty());
    // The fake is set to fail so that the 1 expected next shows that its result is not passed on
    // to the caller.
    model.communication->setResult = -1;
    EXPECT_EQ(pad3->SetParamValueLocal(moduleLevel, Bytes({1}), false), 1);
    // 0xFFFFFF00 read as a signed 32-bit number is -256, which is how the fake logs it.
    EXPECT_EQ(model.communication->calls, std::vector<std::string>{"SetParamValue -256"});
    EXPECT_EQ(model.reported.size(), 1u);
}

TEST(ModuleTree, block_checks_throw_invalid_first_param_id)
{
    VX::RCPtr<VX::LRootModule> root = VX::LRootModule::New(true);
    root->SetFirstParamID(nullptr, 0, 0);
    try
    {
        // The device hands its numbering down to its children, so the error comes from the global
        // settings module, as the message shows.
        root->GetDevice()->SetFirstParamID(root.Get(), 1, 0);
        // Without this the test would pass when no exception is thrown, because the checks sit in
        // the catch block.
        FAIL() << "nothing thrown";
    }
    catch (const std::logic_error& e)
    {
        // The text is compared in full, so the location named in it is part of the expected
        // message.
        EXPECT_STREQ(e.what(), "Logic Error : Invalid FirstParamID : VX::LGlobalSettings::SetFirstParamID : "
                               "..\\DeviceControl\\GeneratedCode\\Engine\\Src\\GlobalSettings : Line 77");
    }

    VX::RCPtr<VX::LHardwarePad> pad = VX::LHardwarePad::New();
    EXPECT_THROW(pad->SetFirstParamID(nullptr, 5, 0), std::logic_error);
}

TEST(ModuleTree, a_module_without_parameters_throws_for_a_program_identifier)
{
    // Created on its own and never attached, so it has no parent to pass a value up to.
    VX::RCPtr<VX::LHardwareKnobs> knobs = VX::LHardwareKnobs::New();
    try
    {
        knobs->SetParamValueLocal(Record(52), Bytes({1}), false);
        FAIL() << "nothing thrown";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "Logic Error : LParameterizedModule::SetParamValueLocal : "
                               "DeviceControl\\GeneratedCode\\Engine\\Inc\\RootModuleInterface : Line 109");
    }
    // A negative identifier takes the path to the parent instead of throwing. As there is none,
    // the answer is -1.
    EXPECT_EQ(knobs->SetParamValueLocal(Record(-200), Bytes({1}), true), -1) << "no parent";
}

// ---- the parameter cache

Variant Text(const char* s)
{
    Variant v;
    v.SetString(s);
    return v;
}

TEST(ParamCache, plain_values_by_offset)
{
    VX::RCPtr<LParamCache> cache = LParamCache::New(84);
    // Starts with content, so an empty result shows that the read of an unwritten offset really
    // cleared it.
    Variant value = Bytes({1});
    EXPECT_EQ(cache->GetValue(ParamDescriptor(3), value), 0);
    EXPECT_TRUE(value.IsEmpty()) << "never written";
    // SetValue answers 0 when the value is stored as a change, 1 when the same value is already
    // held and -1 when the offset lies outside 0 to 83.
    EXPECT_EQ(cache->SetValue(ParamDescriptor(3), Bytes({7}), false), 0);
    EXPECT_EQ(cache->SetValue(ParamDescriptor(3), Bytes({7}), false), 1);
    cache->GetValue(ParamDescriptor(3), value);
    EXPECT_EQ(BytesOf(value), std::vector<std::uint8_t>{7});
    EXPECT_EQ(cache->SetValue(ParamDescriptor(84), Bytes({7}), false), -1);
    EXPECT_EQ(cache->GetValue(ParamDescriptor(-1), value), -1);
}

TEST(ParamCache, nested_values_keep_their_order_and_can_be_removed)
{
    VX::RCPtr<LParamCache> cache = LParamCache::New(84);
    struct Step
    {
        const char* path;
        std::int32_t value; // -1: remove
        std::int32_t result;
    } steps[] = {
        {"b", 2, 0}, {"a", 1, 0}, {"a", 1, 1}, {"a", -1, 0}, {"a", -1, 1},
    };
    // Traced through the steps: b and a are stored (0, 0), a is written again unchanged (1), a is
    // removed (0), and removing it again finds nothing (1). What remains is b with 2.
    for (const Step& step : steps)
    {
        Variant value;
        // For -1 the variant stays empty, and writing an empty variant through a path removes that
        // entry.
        if (step.value >= 0)
            value.SetInt32(step.value);
        EXPECT_EQ(cache->SetValue(ParamDescriptor(9, Text(step.path)), value, false), step.result) << step.path;
    }
    Variant value;
    EXPECT_EQ(cache->GetValue(ParamDescriptor(9, Text("b")), value), 0);
    EXPECT_EQ(value.GetInt32(), 2);
    // A missing entry answers 1, so a caller can tell it from the -1 for a path that cannot be
    // followed.
    EXPECT_EQ(cache->GetValue(ParamDescriptor(9, Text("a")), value), 1);

    // Order: writing a after b keeps the list sorted a, b.
    cache->SetValue(ParamDescriptor(9, Text("a")), Bytes({5}), false);
    Variant list;
    // Reading the offset without a path returns the whole packed list.
    cache->GetValue(ParamDescriptor(9), list);
    Variant first, qualifier;
    list.GetPackedElement(0, first);
    // Element 2 of a record is its qualifier. The first record carries "a" although b was written
    // earlier, which proves the sorting.
    first.GetPackedElement(2, qualifier);
    EXPECT_STREQ(qualifier.GetString(), "a");

    // A two-element path nests a list inside the record of its first element.
    Variant path;
    const Variant elements[] = {Text("x"), Text("y")};
    // The path x, y makes the value of record x a list of its own, in which y holds the bytes.
    path.SetValues(elements, 2);
    EXPECT_EQ(cache->SetValue(ParamDescriptor(9, path), Bytes({8}), false), 0);
    EXPECT_EQ(cache->GetValue(ParamDescriptor(9, path), value), 0);
    EXPECT_EQ(BytesOf(value), std::vector<std::uint8_t>{8});

    // A plain value read through a path is refused.
    cache->SetValue(ParamDescriptor(10), Bytes({1}), false);
    // Offset 10 holds plain bytes and no list, so the path has nothing to descend into and the
    // answer is -1 and not 1.
    EXPECT_EQ(cache->GetValue(ParamDescriptor(10, Text("a")), value), -1);
}

} // namespace
