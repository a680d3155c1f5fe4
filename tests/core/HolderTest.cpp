/*
 * Checks the boxes that let plain values and uncounted classes be passed around as
 * reference-counted objects. LHolder keeps a value, LWrapper is a counted object that is also the
 * class it wraps, and LWrapperStringable makes the wrapped text the object's own text. Several
 * tests hand a box on as a pointer to the counted base and cast it back, which works only for the
 * right type and otherwise gives an empty pointer.
 */
#include "framework/core/Holder.h"
#include "framework/core/Locks.h"
#include "framework/core/ParamValues.h"
#include "framework/core/StringArray.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using VX::ConstRCPtr;
using VX::LRefCountedObject;
using VX::RCPtr;

TEST(LHolder, default_boxes_read_zero_and_value_boxes_their_copy)
{
    EXPECT_EQ(RCPtr<VX::LHolder<int>>::New()->GetValue(), 0);
    EXPECT_FALSE(RCPtr<VX::LHolder<bool>>::New()->GetValue());
    EXPECT_EQ(RCPtr<VX::LHolder<unsigned int>>::New(42u)->GetValue(), 42u);

    auto holder = RCPtr<VX::LHolder<int>>::New();
    // GetValue returns a reference, so the assignment changes the box itself.
    holder->GetValue() = -5;
    EXPECT_EQ(holder->GetValue(), -5);
    EXPECT_EQ(holder->GetRefCount(), 1);
}

TEST(LHolder, a_payload_casts_back_only_to_its_own_box_type)
{
    ConstRCPtr<LRefCountedObject> payload = RCPtr<VX::LHolder<int>>::New(3);
    // The value 3 would fit either type, but the cast goes by the type of the box and converts
    // nothing.
    EXPECT_FALSE(RCPtr<VX::LHolder<unsigned int>>(payload));
    RCPtr<VX::LHolder<int>> back(payload);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetValue(), 3);
    // The two references are payload and back; the failed cast above left none behind.
    EXPECT_EQ(payload->GetRefCount(), 2);
}

TEST(LHolder, a_box_made_unshareable_cannot_be_shared)
{
    auto holder = RCPtr<VX::LHolder<bool>>::New(true);
    holder->SetUnshareable(true);
    try
    {
        RCPtr<VX::LHolder<bool>> second;
        // Assigning would add a second reference. Since the box may not be shared, a copy is
        // needed instead, and this type has no CreateCopy, hence the exception.
        second = holder;
        FAIL() << "sharing an unshareable box must throw";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_NE(std::string(e.what()).find("Logic Error : CreateCopy() not implemented for RefCountedObject"),
                  std::string::npos)
            << e.what();
    }
    // The refused assignment leaves the count as it was.
    EXPECT_EQ(holder->GetRefCount(), 1);
}

TEST(LWrapper, a_wrapped_traffic_light_is_a_counted_manual_reset_event)
{
    auto light = RCPtr<VX::LWrapper<VX::TrafficLight>>::New();
    ConstRCPtr<LRefCountedObject> payload = light;
    EXPECT_FALSE(light->IsSet());
    light->Set();
    EXPECT_TRUE(light->IsSet());
    EXPECT_TRUE(light->IsSet()) << "manual reset: the poll consumes nothing";
    VX::TrafficLight& asLight = *light;
    // A timeout of 0 only polls; WAIT_OBJECT_0 means that the light is still set after both IsSet
    // calls.
    EXPECT_EQ(asLight.Wait(0), WAIT_OBJECT_0);
    EXPECT_TRUE(RCPtr<VX::LWrapper<VX::TrafficLight>>(payload));
    EXPECT_FALSE((RCPtr<VX::LWrapper<VX::ParamValues>>(payload)));
}

TEST(LWrapper, wraps_a_deep_copy_of_parameter_values)
{
    VX::ParamValue entries[2];
    entries[0].descriptor.id = 11;
    entries[0].value.SetInt32(100);
    entries[1].descriptor.id = 12;
    entries[1].value.SetString("pad");
    VX::ParamValues values;
    ASSERT_GE(values.SetFromParamValueArray(entries, 2), 0);

    auto wrapped = RCPtr<VX::LWrapper<VX::ParamValues>>::New(values);
    values = VX::ParamValues(); // the box keeps its own copy
    ASSERT_EQ(wrapped->GetCount(), 2u);
    VX::Variant value;
    VX::Variant qualifier;
    std::int32_t id = 0;
    // Entry 1 is read first, so value holds the string "pad" and has to be replaced by the integer
    // 100 in the next call.
    ASSERT_GE(wrapped->GetAt(1, value, id, qualifier), 0);
    EXPECT_EQ(id, 12);
    ASSERT_GE(wrapped->GetAt(0, value, id, qualifier), 0);
    EXPECT_EQ(id, 11);
    EXPECT_EQ(value.GetInt32(), 100);
    // Releasing the last reference frees the packed data (the leak checker watches this).
    wrapped = nullptr;
}

TEST(LWrapper, a_wrapped_string_array_starts_empty_and_is_an_array_in_every_respect)
{
    auto names = RCPtr<VX::LWrapper<VX::StringArray>>::New();
    EXPECT_EQ(names->GetCount(), 0u);
    names->Add(VX::String(L"/tmp/a.kestrel2"));
    names->Add(VX::String(L"/tmp/b.kestrel2"));
    ConstRCPtr<LRefCountedObject> payload = names;
    RCPtr<VX::LWrapper<VX::StringArray>> dropped(payload);
    ASSERT_TRUE(dropped);
    VX::StringArray& asArray = *dropped;
    // Find returns a position counted from 0, so the second name added is at 1.
    EXPECT_EQ(asArray.Find(VX::String(L"/tmp/b.kestrel2")), 1);
}

TEST(LWrapperStringable, holds_a_text_whose_object_text_is_the_text_itself)
{
    using Box = VX::LWrapperStringable<VX::String>;
    auto box = Box::Create(VX::String(L"Status: ready"));
    EXPECT_TRUE(box->ToString() == L"Status: ready");
    EXPECT_TRUE(static_cast<const VX::String&>(*box) == L"Status: ready");

    ConstRCPtr<LRefCountedObject> payload = box;
    EXPECT_TRUE(payload->ToString() == L"Status: ready") << "the text is reached through the counted base";
    EXPECT_TRUE(RCPtr<Box>(payload));
    EXPECT_FALSE(RCPtr<VX::LHolder<int>>(payload));

    // The tag is set through a pointer to another base and then read from the box, which works
    // because both refer to the same object.
    RCPtr<VX::LTaggableObject> taggable(payload);
    ASSERT_TRUE(taggable);
    taggable->SetTag(RCPtr<VX::LHolder<int>>::New(1));
    EXPECT_TRUE(box->GetTag());
}

} // namespace
