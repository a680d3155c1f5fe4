/*
 * Checks the smart pointers that keep their count inside the object they point to. Small class
 * families show that copying shares the object, that conversion tests the real class at run time,
 * and that Unshare swaps a shared object for a private copy made by CreateCopy. The failing cases
 * cover a class that does not provide CreateCopy and one whose copy has another class.
 */
#include "framework/core/RefCountedObject.h"

#include <gtest/gtest.h>

namespace
{

class Animal : public virtual VX::LRefCountedObject
{
};
class Dog : public Animal
{
};
// Shares only the counted base with Animal and Dog, so converting between them has to fail.
class Stone : public virtual VX::LRefCountedObject
{
};

// A copyable object; copies are counted.
class Sheet : public virtual VX::LRefCountedObject
{
public:
    explicit Sheet(int value) : value(value) {}
    // Builds the copy from the value alone, so the new object has its own count and does not take
    // over the unshareable mark.
    VX::ConstRCPtr<VX::LRefCountedObject> CreateCopy() const override
    {
        ++copies;
        return VX::ConstRCPtr<VX::LRefCountedObject>(new Sheet(value));
    }
    int value;
    // Shared by the whole class and kept between tests, so a test that reads it sets it to 0
    // first.
    static inline int copies = 0;
};

// Copies itself into an object of another class.
class Changeling : public virtual VX::LRefCountedObject
{
public:
    VX::ConstRCPtr<VX::LRefCountedObject> CreateCopy() const override
    {
        return VX::ConstRCPtr<VX::LRefCountedObject>(new Stone);
    }
};

TEST(RCPtr, assigning_the_same_object_changes_no_count)
{
    VX::RCPtr<Dog> a(new Dog);
    VX::RCPtr<Dog> b = a;
    EXPECT_EQ(a->GetRefCount(), 2);
    a = b;
    auto& self = a;
    // Self-assignment through a reference: the count must stay at 2, held by a and b.
    a = self;
    EXPECT_EQ(a->GetRefCount(), 2);
}

TEST(RCPtr, assigning_null_releases_and_empties)
{
    VX::RCPtr<Dog> a(new Dog);
    VX::RCPtr<Dog> b = a;
    b = nullptr;
    EXPECT_FALSE(b);
    EXPECT_EQ(a->GetRefCount(), 1);
    b = VX::RCPtr<Dog>::Null;
    EXPECT_TRUE(b.IsNull());
}

TEST(RCPtr, conversion_is_a_runtime_type_test)
{
    VX::RCPtr<Dog> dog(new Dog);
    VX::ConstRCPtr<Animal> animal = dog; // up: always
    EXPECT_EQ(animal.Get(), dog.Get());
    EXPECT_EQ(dog->GetRefCount(), 2);

    VX::ConstRCPtr<VX::LRefCountedObject> base = dog;
    VX::ConstRCPtr<Dog> down = base; // down: the object is a Dog
    EXPECT_EQ(down.Get(), dog.Get());

    VX::ConstRCPtr<Stone> across = base; // across: not a Stone, no reference taken
    EXPECT_FALSE(across);
    // The holders are dog, animal, base and down. The failed conversion to Stone added none.
    EXPECT_EQ(dog->GetRefCount(), 4);

    VX::ConstRCPtr<Animal> empty;
    VX::ConstRCPtr<Dog> stillEmpty = empty;
    EXPECT_FALSE(stillEmpty);
}

TEST(RCPtr, wrapping_an_address_already_held_adds_one_reference)
{
    VX::RCPtr<Dog> a(new Dog);
    // Works from a plain address because the count lives in the object: both pointers use the same
    // count, and neither believes it is the only owner.
    VX::RCPtr<Dog> b(a.Get());
    EXPECT_EQ(a->GetRefCount(), 2);
}

TEST(RCPtr, unshare_does_nothing_for_one_reference_and_copies_when_shared)
{
    Sheet::copies = 0;
    VX::RCPtr<Sheet> a(new Sheet(7));
    a.Unshare();
    EXPECT_EQ(Sheet::copies, 0);

    VX::RCPtr<Sheet> b = a;
    Sheet* original = a.Get();
    // With a count of 2, b moves to the copy and releases the original, so each object ends with a
    // count of 1.
    b.Unshare();
    EXPECT_EQ(Sheet::copies, 1);
    EXPECT_NE(b.Get(), original);
    EXPECT_EQ(b->value, 7);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(a->GetRefCount(), 1);

    VX::RCPtr<Sheet> empty;
    EXPECT_NO_THROW(empty.Unshare());
}

TEST(RCPtr, an_unshareable_object_is_copied_by_the_second_pointer_only)
{
    Sheet::copies = 0;
    auto* sheet = new Sheet(3);
    // Set while the count is still 0. The first pointer then takes the object itself, and the
    // second finds it held and gets a copy.
    sheet->SetUnshareable(true);
    VX::RCPtr<Sheet> first(sheet); // count 0 before: no copy
    EXPECT_EQ(first.Get(), sheet);
    EXPECT_EQ(Sheet::copies, 0);

    VX::RCPtr<Sheet> second = first;
    EXPECT_EQ(Sheet::copies, 1);
    EXPECT_NE(second.Get(), sheet);
    EXPECT_EQ(first.Get(), sheet);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    EXPECT_TRUE(second->IsShareable());
}

TEST(RCPtr, unshare_without_create_copy_throws_and_keeps_the_object)
{
    VX::RCPtr<Dog> a(new Dog);
    VX::RCPtr<Dog> b = a;
    // Dog does not override CreateCopy. The exception leaves b on the shared object, so the count
    // stays at 2.
    EXPECT_THROW(b.Unshare(), std::logic_error);
    EXPECT_EQ(b.Get(), a.Get());
    EXPECT_EQ(a->GetRefCount(), 2);
}

TEST(RCPtr, unshare_into_another_class_empties_the_pointer_and_names_the_type)
{
    VX::RCPtr<Changeling> a(new Changeling);
    VX::RCPtr<Changeling> b = a;
    try
    {
        b.Unshare();
        FAIL() << "nothing thrown";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "Logic Error : class (anonymous namespace)::Changeling : "
                               "VX::ConstRCPtr<class (anonymous namespace)::Changeling,"
                               "class (anonymous namespace)::Changeling *>::Unshare : "
                               "VXFramework/ObjectBase/RefCountedObject : Line 424");
    }
    // Here the copy succeeds but is a Stone, which does not convert to Changeling. Unlike a
    // missing CreateCopy, this leaves b empty and its reference to the original released.
    EXPECT_FALSE(b);
    EXPECT_EQ(a->GetRefCount(), 1);
}

TEST(RCPtr, factory_returns_a_count_of_one)
{
    // Passes its arguments to the constructor and returns the object already held once.
    auto sheet = VX::RCPtr<Sheet>::New(5);
    EXPECT_EQ(sheet->GetRefCount(), 1);
    EXPECT_EQ(sheet->value, 5);
}

} // namespace
