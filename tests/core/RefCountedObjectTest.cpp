/*
 * Checks when reference-counted objects die, including objects that hold references to themselves
 * through registrations. Next to the total count there is an internal count for such references.
 * When a release leaves only internal ones, the object is asked through ReleaseInternalReferences
 * to give them up, and it is destroyed if the total then reaches 0. Probe reports these steps
 * through counters outside itself, which stay readable after it is gone. The remaining cases cover
 * exclusive ownership, the base class defaults and the release of a tag.
 */
#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// Counts its own destruction; optionally holds a registration on itself.
class Probe : public virtual VX::LRefCountedObject
{
public:
    // Without a second counter the calls are counted in a member, so the pointer is never null.
    // Counters passed in must outlive the probe, as its destructor still writes to one.
    explicit Probe(int* destroyed, int* releaseInternalCalls = nullptr)
        : m_destroyed(destroyed), m_releaseInternalCalls(releaseInternalCalls ? releaseInternalCalls : &m_ownCalls)
    {
    }
    ~Probe() override { ++*m_destroyed; }

    // Simulates a registration that holds a reference on this object.
    void Register()
    {
        // Both counts rise together: the total keeps the object alive, and the internal count
        // marks this reference as one not held from outside.
        AddRef();
        AdjustInternalCount(+1);
        m_registered = true;
    }

    VXRESULT ReleaseInternalReferences() override
    {
        // Counted before the check, so a request that is turned down is seen as well.
        ++*m_releaseInternalCalls;
        if (m_registered && dropRegistration)
        {
            // The flag and the internal count are settled before Release, because that reference
            // may be the last one. Nothing in the object is touched afterwards.
            m_registered = false;
            AdjustInternalCount(-1);
            Release();
        }
        return S_OK;
    }

    // When false, the probe keeps its registration if asked to give it up, and so outlives its
    // last outside reference.
    bool dropRegistration = true;

private:
    int* m_destroyed;
    int m_ownCalls = 0;
    int* m_releaseInternalCalls;
    bool m_registered = false;
};

TEST(LRefCountedObject, first_reference_counts_one_and_last_release_destroys)
{
    int destroyed = 0;
    int calls = 0;
    // A plain pointer keeps every count change visible. The new object starts without references,
    // so the first AddRef answers 1.
    auto* probe = new Probe(&destroyed, &calls);
    EXPECT_EQ(probe->AddRef(), 1);
    EXPECT_EQ(probe->AddRef(), 2);
    EXPECT_EQ(probe->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(calls, 0) << "no registrations, no internal release";
    EXPECT_EQ(probe->Release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(LRefCountedObject, releasing_the_last_outside_reference_drops_registrations_and_destroys)
{
    int destroyed = 0;
    int calls = 0;
    auto* probe = new Probe(&destroyed, &calls);
    probe->AddRef();   // the outside reference
    probe->Register(); // count 2, internal 1
    // The count falls from 2 to 1, which equals the internal count, so the probe is asked and
    // drops its own reference as well. The pointer must not be used after this.
    EXPECT_EQ(probe->Release(), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(destroyed, 1);
}

TEST(LRefCountedObject, registration_that_is_kept_survives_and_is_asked_again_later)
{
    int destroyed = 0;
    int calls = 0;
    auto* probe = new Probe(&destroyed, &calls);
    probe->dropRegistration = false;
    probe->AddRef();
    probe->Register();
    // The probe was asked but kept its registration, so the count stays at 1 and the object lives
    // on with no outside holder.
    EXPECT_EQ(probe->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(calls, 1);

    probe->AddRef(); // an outside reference appears again: count 2
    probe->dropRegistration = true;
    probe->Release(); // guard was reset, so the object is asked once more and goes
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(destroyed, 1);
}

TEST(LRefCountedObject, default_release_internal_references_reports_whether_others_hold_it)
{
    VX::RCPtr<VX::LRefCountedObject> object(new VX::LRefCountedObject);
    EXPECT_EQ(object->ReleaseInternalReferences(), S_OK);
    VX::ConstRCPtr<VX::LRefCountedObject> second = object;
    // With a second holder the count is 2, and the default answers E_FAIL because it has no
    // registrations of its own to drop.
    EXPECT_EQ(object->ReleaseInternalReferences(), E_FAIL);
}

TEST(LRefCountedObject, unshareable_only_while_the_caller_holds_the_only_reference)
{
    VX::RCPtr<VX::LRefCountedObject> object(new VX::LRefCountedObject);
    {
        // The second reference makes the request throw and leaves the object shareable; asking for
        // false is still allowed. Leaving the block drops that reference, so the same request
        // succeeds below.
        VX::ConstRCPtr<VX::LRefCountedObject> second = object;
        EXPECT_THROW(object->SetUnshareable(true), std::runtime_error);
        EXPECT_TRUE(object->IsShareable());
        EXPECT_NO_THROW(object->SetUnshareable(false));
    }
    object->SetUnshareable(true);
    EXPECT_FALSE(object->IsShareable());
    object->SetUnshareable(false);
    EXPECT_TRUE(object->IsShareable());
}

TEST(LRefCountedObject, undo_create_copy_and_unshare_under_others_throw_from_the_base_source)
{
    VX::RCPtr<VX::LRefCountedObject> object(new VX::LRefCountedObject);
    // Needed for the SetUnshareable case, which would succeed for a sole holder.
    VX::RCPtr<VX::LRefCountedObject> other = object;
    const struct
    {
        std::function<void()> call;
        std::string start;
    } cases[] = {
        {[&] { object->CreateCopy(); },
         "Logic Error : CreateCopy() not implemented for RefCountedObject : VX::LRefCountedObject::CreateCopy : "},
        {[&] { object->Undo(); }, "Logic Error : Undo() not implemented for RefCountedObject : VX::LRefCountedObject::Undo : "},
        {[&] { object->SetUnshareable(true); }, "Runtime Error : VX::LRefCountedObject::SetUnshareable : "},
    };
    for (const auto& c : cases)
    {
        try
        {
            c.call();
            ADD_FAILURE() << "nothing thrown: " << c.start;
        }
        catch (const std::exception& e)
        {
            const std::string message = e.what();
            // Matches only the beginning of the message. The source path is checked, but the
            // number after the word Line is left open, so moving code in that source does not
            // break the test.
            EXPECT_EQ(message.rfind(c.start + "framework/core/RefCountedObject.cpp : Line ", 0), 0u) << message;
        }
    }
}

TEST(LRefCountedObject, default_text_names_the_dynamic_class)
{
    int destroyed = 0;
    VX::RCPtr<Probe> probe(new Probe(&destroyed));
    // The text comes from the base class, yet the type named in it is the most derived one.
    EXPECT_EQ(probe->ToString(), L"LRefCountedObject::ToString() not overridden. Returning TypeName: class (anonymous namespace)::Probe");
}

TEST(LTaggableObject, releases_its_tag_with_itself)
{
    int destroyed = 0;
    {
        VX::RCPtr<VX::LTaggableObject> owner(new VX::LTaggableObject);
        owner->SetTag(VX::ConstRCPtr<VX::LRefCountedObject>(new Probe(&destroyed)));
        // A count of 1 means the owner holds the only reference: the temporary pointer is gone and
        // reading the tag adds none. The probe must therefore die with its owner at the end of the
        // block.
        EXPECT_EQ(owner->GetTag()->GetRefCount(), 1);
    }
    EXPECT_EQ(destroyed, 1);
}

} // namespace
