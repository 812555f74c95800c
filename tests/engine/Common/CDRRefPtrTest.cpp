/*
 * Checks CDRRefPtr, a holder that counts references through the CDRReference side of an object.
 * Adopt takes over the reference the creator already has, while Share adds one. Copies and
 * converting copies add a reference, moves transfer it, and Detach hands it to the caller
 * uncounted. CThing increments a caller's integer in its destructor, so each test can see exactly
 * when the last release destroyed it. Objects with no counting side are held without counting, and
 * copying one holder on eight threads at once leaves the count where it started.
 */
#include "Common/CDRRefPtr.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "Common/CDRReference.h"
#include "DataRecoveryCommon/IDRUnknown.h"

namespace NORV {
namespace {

// One pure method lets the tests confirm that calls through the holder reach the object via its
// interface type.
class IDRThing : public IDRUnknown {
public:
    virtual int Value() = 0;
};

class CThing : public IDRThing, public CDRReference {
public:
    explicit CThing(int& destroyed) : m_destroyed(destroyed) {}
    ~CThing() override { ++m_destroyed; }
    // The Detach test relies on this lookup answering "IDRReferenceInterface" with the counted
    // side.
    void* GetInterface(const char* name) override { return FindInterface(name, this, this); }
    int Value() override { return 9; }

private:
    // Refers to the test's local counter, which must outlive the object.
    int& m_destroyed;
};

// An interface object without a counting side, like a stand-alone store.
class CUncounted {
public:
    virtual ~CUncounted() = default;
};

TEST(CDRRefPtr, AdoptTakesOverTheFactoryReference)
{
    int destroyed = 0;
    CThing* thing = new CThing(destroyed);
    {
        // Adopt leaves the count at 1, so leaving the scope drops it to 0 and destroys the object.
        CDRRefPtr<IDRThing> held = CDRRefPtr<IDRThing>::Adopt(thing);
        EXPECT_EQ(thing->GetCount(), 1);
        EXPECT_EQ(held->Value(), 9);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(CDRRefPtr, ShareAddsAReferenceOfItsOwn)
{
    int destroyed = 0;
    CThing* thing = new CThing(destroyed);
    {
        CDRRefPtr<IDRThing> held = CDRRefPtr<IDRThing>::Share(thing);
        // Share adds its own reference, so the creator's reference remains and must still be
        // released by hand.
        EXPECT_EQ(thing->GetCount(), 2);
    }
    EXPECT_EQ(thing->GetCount(), 1);
    thing->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(CDRRefPtr, CopiesCountAndMovesDoNot)
{
    int destroyed = 0;
    CThing* thing = new CThing(destroyed);
    CDRRefPtr<IDRThing> first = CDRRefPtr<IDRThing>::Adopt(thing);
    CDRRefPtr<IDRThing> copy = first;
    EXPECT_EQ(thing->GetCount(), 2);
    // The move keeps the count at 2 and leaves the source empty.
    CDRRefPtr<IDRThing> moved = std::move(copy);
    EXPECT_EQ(thing->GetCount(), 2);
    EXPECT_FALSE(copy);
    CDRRefPtr<IDRUnknown> base = moved;  // converting copy
    EXPECT_EQ(thing->GetCount(), 3);
    CDRRefPtr<IDRUnknown> baseMoved = std::move(moved);  // converting move
    EXPECT_EQ(thing->GetCount(), 3);
    EXPECT_FALSE(moved);
    base = baseMoved;  // the same object: the count must not drop to 0 on the way
    EXPECT_EQ(thing->GetCount(), 3);
    // Trace: first, base and baseMoved hold 3; the two resets bring the count to 1, so only the
    // nullptr assignment destroys the object.
    first.Reset();
    base.Reset();
    EXPECT_EQ(destroyed, 0);
    baseMoved = nullptr;
    EXPECT_EQ(destroyed, 1);
}

TEST(CDRRefPtr, DetachHandsTheReferenceOn)
{
    int destroyed = 0;
    CDRRefPtr<IDRThing> held = CDRRefPtr<IDRThing>::Adopt(new CThing(destroyed));
    // Detach empties the holder without releasing; IDRThing has no Release, so the caller reaches
    // it through the interface lookup.
    IDRThing* raw = held.Detach();
    EXPECT_FALSE(held);
    EXPECT_EQ(destroyed, 0);
    static_cast<IDRReference*>(raw->GetInterface("IDRReferenceInterface"))->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(CDRRefPtr, ObjectWithoutACountIsHeldWithoutCounting)
{
    CUncounted object;
    {
        // CUncounted has no counting side, so Share and copies only keep the pointer; the stack
        // object is destroyed by its scope, not by a release.
        CDRRefPtr<CUncounted> held = CDRRefPtr<CUncounted>::Share(&object);
        CDRRefPtr<CUncounted> copy = held;
        EXPECT_EQ(copy.Get(), &object);
    }
    CDRRefPtr<CUncounted> empty = CDRRefPtr<CUncounted>::Adopt(nullptr);
    EXPECT_FALSE(empty);
}

TEST(CDRRefPtr, CopiesOnManyThreadsLeaveOneReference)
{
    int destroyed = 0;
    CDRRefPtr<IDRThing> held = CDRRefPtr<IDRThing>::Adopt(new CThing(destroyed));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // Each lambda captures its own copy of held; copies made and dropped on eight threads must
        // lose no increment or decrement.
        threads.emplace_back([held] {
            for (int i = 0; i < 10000; ++i) {
                CDRRefPtr<IDRThing> copy = held;
                EXPECT_EQ(copy->Value(), 9);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // GetCount lives on the CThing side, hence the cast; after the joins only held's reference
    // remains.
    EXPECT_EQ(static_cast<CThing*>(held.Get())->GetCount(), 1);
    held.Reset();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace NORV
