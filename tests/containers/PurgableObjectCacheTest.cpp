/*
 * Checks a fixed-size cache that hands out slots for objects and reuses the slot that matters
 * least when a new source arrives. Acquire finds or assigns a slot for the source's key, counts
 * the use, stamps the slot with an advancing clock and returns a reference to the slot's pointer,
 * which the caller fills when it is null. Purging empties a slot but leaves its key assigned, so
 * the same source gets the same slot back. The tests read slots through GetEntry and count living
 * tokens to see what was released. Several set the clock by hand to reach its wrap, and the long
 * run compares each choice with a plain search over the slots.
 */
#include "framework/containers/PurgableObjectCache.h"

#include "KeyedTestObjects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using keyed_test::Token;
using keyed_test::Tracker;

// The key is the source itself, so tests can use one number for both.
int SourceKey(const int& source)
{
    return source;
}

using Cache = VX::PurgableObjectCache<Token, int, int, &SourceKey, 8, &VX::GetBits<8, 4, int>>;

// Reaches the clock and the entries, to stand in for billions of hand-outs.
class ClockedCache : public Cache
{
public:
    using Cache::Cache;
    void SetUseClock(std::uint32_t clock) { m_useClock = clock; }
    Entry& Slot(int index) { return EntryAt(index); }
};

// A renderer's use: take the slot, and make the object when the slot is empty.
int Use(Cache& cache, Tracker& tracker, int source)
{
    // This is a reference into the cache, so assigning to it stores the object in the slot.
    VX::ConstRCPtr<Token>& slot = cache.Acquire(source);
    if (!slot)
        slot = Token::Make(tracker, std::to_string(source));
    // The slot's index is found by address, because Acquire returns only the reference.
    for (int i = 0; i < cache.GetCapacity(); ++i)
        if (&cache.GetEntry(i).object == &slot)
            return i;
    ADD_FAILURE() << "Acquire returned no slot of the cache";
    return -1;
}

// Reads the sources back from the token names rather than the keys, so a slot that is assigned but
// empty is left out.
std::set<int> CachedSources(const Cache& cache)
{
    std::set<int> sources;
    for (int i = 0; i < cache.GetCapacity(); ++i)
        if (!cache.GetEntry(i).IsEmpty())
            sources.insert(std::stoi(cache.GetEntry(i).object->Name()));
    return sources;
}

TEST(PurgableObjectCache, hand_outs_count_uses_and_stamp_the_clock)
{
    Tracker tracker;
    Cache cache(16);
    VX::ConstRCPtr<Token>& slot = cache.Acquire(7);
    EXPECT_EQ(&slot, &cache.GetEntry(0).object);
    EXPECT_FALSE(slot);
    // The clock starts at 0 and advances before the stamp, so the first hand-out is stamped 1.
    EXPECT_EQ(cache.GetUseClock(), 1u);
    EXPECT_EQ(cache.GetEntry(0).uses, 1u);
    EXPECT_EQ(cache.GetEntry(0).lastUse, 1u);
    slot = Token::Make(tracker, "7");

    VX::ConstRCPtr<Token>& again = cache.Acquire(7);
    EXPECT_EQ(&again, &slot);
    EXPECT_EQ(again->Name(), "7");
    EXPECT_EQ(cache.GetEntry(0).uses, 2u);
    EXPECT_EQ(cache.GetEntry(0).lastUse, 2u);

    // The second argument discards the cached object. The slot stays with its source, its use
    // count restarts at 1, and the clock still advances to 3.
    VX::ConstRCPtr<Token>& discarded = cache.Acquire(7, true);
    EXPECT_EQ(&discarded, &slot);
    EXPECT_FALSE(discarded);
    EXPECT_EQ(tracker.live, 0);
    EXPECT_EQ(cache.GetEntry(0).uses, 1u);
    EXPECT_EQ(cache.GetEntry(0).lastUse, 3u);
}

// Each sequence of hand-outs ends with the slot the last source was given.
TEST(PurgableObjectCache, victim_is_the_first_empty_slot_else_the_least_recently_handed_out)
{
    struct Step
    {
        char op; // 'u' use and fill, 'e' acquire and leave empty, 'p' purge
        int source;
    };
    struct Case
    {
        const char* name;
        int capacity;
        std::vector<Step> steps;
        int lastSlot;
        std::set<int> cached;
    };
    // In the second case sources 1, 2, 1 leave slot 0 stamped 3 and slot 1 stamped 2, so source 3
    // takes slot 1. In the case with 'e', slot 2 has the newest stamp, yet it is empty and goes
    // first.
    const Case cases[] = {
        {"new sources fill slots in order", 3, {{'u', 1}, {'u', 2}, {'u', 3}}, 2, {1, 2, 3}},
        {"the second of two goes when the first is used again",
         2,
         {{'u', 1}, {'u', 2}, {'u', 1}, {'u', 3}},
         1,
         {1, 3}},
        {"the oldest hand-out goes", 3, {{'u', 1}, {'u', 2}, {'u', 3}, {'u', 2}, {'u', 1}, {'u', 4}}, 2, {1, 2, 4}},
        {"a purged slot goes before an older one",
         3,
         {{'u', 1}, {'u', 2}, {'u', 3}, {'p', 2}, {'u', 4}},
         1,
         {1, 3, 4}},
        {"the lowest empty slot goes first",
         3,
         {{'u', 1}, {'u', 2}, {'u', 3}, {'p', 3}, {'p', 2}, {'u', 4}},
         1,
         {1, 4}},
        {"a slot never filled counts as empty, however recent",
         3,
         {{'u', 1}, {'u', 2}, {'e', 3}, {'u', 4}},
         2,
         {1, 2, 4}},
        {"a purged slot keeps its source", 2, {{'u', 1}, {'u', 2}, {'p', 1}, {'u', 2}, {'u', 1}}, 0, {1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tracker tracker;
        Cache cache(c.capacity);
        int slot = -1;
        for (const Step& step : c.steps)
        {
            if (step.op == 'u')
                slot = Use(cache, tracker, step.source);
            else if (step.op == 'e')
                cache.Acquire(step.source);
            else
                EXPECT_EQ(cache.Purge(step.source), 0);
        }
        // The steps of each case end with a 'u', so this is the slot given to the last source.
        EXPECT_EQ(slot, c.lastSlot);
        EXPECT_EQ(CachedSources(cache), c.cached);
        EXPECT_EQ(tracker.live, int(c.cached.size())); // evicted objects were released
    }
}

TEST(PurgableObjectCache, evicted_source_is_no_longer_found)
{
    Tracker tracker;
    Cache cache(2);
    Use(cache, tracker, 1);
    Use(cache, tracker, 2);
    Use(cache, tracker, 3); // evicts 1
    EXPECT_EQ(cache.GetAssignedCount(), 2);
    // Purge returns 0 when the source has a slot and 1 when it has none. The evicted key must be
    // gone, while source 2 keeps its slot.
    EXPECT_EQ(cache.Purge(1), 1);
    EXPECT_EQ(cache.Purge(2), 0);
}

// Equal last uses happen only after the clock wraps; then fewer uses go, then the lower index.
TEST(PurgableObjectCache, ties_in_recency_go_to_fewer_uses_then_the_lower_index)
{
    struct Case
    {
        unsigned usesOfFirst, usesOfSecond;
        int victim;
    };
    const Case cases[] = {{1, 1, 0}, {2, 1, 1}, {1, 2, 0}, {3, 3, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.usesOfFirst << " against " << c.usesOfSecond);
        Tracker tracker;
        ClockedCache cache(2);
        for (unsigned i = 0; i < c.usesOfFirst; ++i)
            Use(cache, tracker, 1);
        // Turning the clock back by the number of uses to come makes both slots end on the same
        // stamp. For 2 against 1, slot 0 is stamped 2, the clock goes back to 1, and one use
        // stamps slot 1 with 2 as well. Slot 1 has fewer uses and is evicted.
        cache.SetUseClock(cache.GetUseClock() - c.usesOfSecond);
        for (unsigned i = 0; i < c.usesOfSecond; ++i)
            Use(cache, tracker, 2);
        ASSERT_EQ(cache.GetEntry(0).lastUse, cache.GetEntry(1).lastUse);
        EXPECT_EQ(Use(cache, tracker, 3), c.victim);
    }
}

TEST(PurgableObjectCache, recency_survives_the_clock_wrapping)
{
    Tracker tracker;
    ClockedCache cache(2);
    cache.SetUseClock(0xFFFFFFEF);
    Use(cache, tracker, 1); // last use 0xFFFFFFF0
    cache.SetUseClock(2);
    Use(cache, tracker, 2); // last use 3, after the wrap: the newer one
    // Age is the clock minus the stamp in unsigned arithmetic: at clock 3, slot 0 is 3 -
    // 0xFFFFFFF0 = 19 old and slot 1 is 0. Comparing the stamps directly would evict the newer
    // slot.
    EXPECT_EQ(Use(cache, tracker, 3), 0);

    cache.SetUseClock(0xFFFFFFFF);
    // Source 3 already sits in slot 0, so this hand-out only moves the clock from its maximum to 0
    // and stamps the slot with it.
    cache.Acquire(3);
    EXPECT_EQ(cache.GetUseClock(), 0u);
    EXPECT_EQ(cache.GetEntry(0).lastUse, 0u);
}

TEST(PurgableObjectCache, use_count_stops_at_its_maximum)
{
    ClockedCache cache(1);
    cache.Acquire(1);
    // One use below the maximum, so the next hand-out reaches it and the one after must leave it
    // there. Wrapping to 0 would make the most used slot look the least used.
    cache.Slot(0).uses = 0xFFFFFFFE;
    cache.Acquire(1);
    EXPECT_EQ(cache.GetEntry(0).uses, 0xFFFFFFFFu);
    cache.Acquire(1);
    EXPECT_EQ(cache.GetEntry(0).uses, 0xFFFFFFFFu);
}

// Slots 0..2 last used at 0xFFFFFFFE, 0xFFFFFFFF and 0 (the clock wrapped); slot 3 never.
TEST(PurgableObjectCache, purge_resets_slots_used_before_the_mark_by_signed_difference)
{
    struct Case
    {
        std::uint32_t mark;
        int purged;
        std::set<int> cached;
    };
    // A slot is purged when its stamp minus the mark is negative as a signed number. For mark
    // 0x7FFFFFFF, stamp 0xFFFFFFFE gives 0x7FFFFFFF and stays, while 0xFFFFFFFF gives 0x80000000
    // and goes, as do both stamps of 0, which makes three.
    const Case cases[] = {
        {0xFFFFFFFE, 0, {1, 2, 3}},
        {0xFFFFFFFF, 1, {2, 3}},
        {0, 2, {3}},
        {1, 4, {}}, // the slot never used counts too
        {0x7FFFFFFF, 3, {1}},
        {0x80000000, 2, {1, 2}}, // 2^31 or more ahead reads as behind
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mark " << c.mark);
        Tracker tracker;
        ClockedCache cache(4);
        // One before the first wanted stamp, because each hand-out advances the clock first.
        cache.SetUseClock(0xFFFFFFFD);
        Use(cache, tracker, 1);
        Use(cache, tracker, 2);
        Use(cache, tracker, 3);

        EXPECT_EQ(cache.PurgeOlderThan(c.mark), c.purged);
        EXPECT_EQ(CachedSources(cache), c.cached);
        EXPECT_EQ(tracker.live, int(c.cached.size()));
        EXPECT_EQ(cache.GetAssignedCount(), 3); // keys stay assigned
    }
}

TEST(PurgableObjectCache, purge_with_mark_zero_resets_nothing_below_half_the_clock)
{
    Tracker tracker;
    Cache cache(4);
    Use(cache, tracker, 1);
    Use(cache, tracker, 2);
    // Stamps 1 and 2 lie ahead of mark 0 and the two unused slots are level with it, so nothing
    // counts as older.
    EXPECT_EQ(cache.PurgeOlderThan(0), 0);
    // The mark is 3, ahead of the stamps 1 and 2 and of the 0 in both unused slots, so the result
    // counts four slots though only two held objects.
    EXPECT_EQ(cache.PurgeOlderThan(cache.GetUseClock() + 1), 4);
    EXPECT_EQ(tracker.live, 0);

    // The purged source finds its own slot again, empty.
    VX::ConstRCPtr<Token>& slot = cache.Acquire(2);
    EXPECT_EQ(&slot, &cache.GetEntry(1).object);
    EXPECT_FALSE(slot);
}

TEST(PurgableObjectCache, purge_of_one_source)
{
    Tracker tracker;
    Cache cache(4);
    Use(cache, tracker, 1);
    Use(cache, tracker, 2);
    // A source without a slot returns 1 and leaves the cached objects alone.
    EXPECT_EQ(cache.Purge(9), 1);
    EXPECT_EQ(tracker.live, 2);

    EXPECT_EQ(cache.Purge(2), 0);
    EXPECT_EQ(tracker.destroyed, std::vector<std::string>{"2"});
    // Purging also clears the use count, so the slot starts afresh when its source comes back.
    EXPECT_EQ(cache.GetEntry(1).uses, 0u);
    VX::ConstRCPtr<Token>& slot = cache.Acquire(2);
    EXPECT_EQ(&slot, &cache.GetEntry(1).object);
    EXPECT_FALSE(slot);
}

// A key that holds a reference, as the bitmap descriptor does: equal when all members are.
struct Drawn
{
    VX::ConstRCPtr<Token> bitmap;
    int width = 0;
    int height = 0;

    // Has to compare the sizes too, since the hash does not see them.
    bool operator==(const Drawn& other) const
    {
        return bitmap == other.bitmap && width == other.width && height == other.height;
    }
    // Only the bitmap's address picks the bucket, so sizes of one bitmap share it. Equal keys have
    // equal hashes because equality includes the bitmap. A stored key holds a reference, so the
    // address cannot pass to another object meanwhile.
    static unsigned GetHashBits(const Drawn& key)
    {
        return VX::GetBits<8, 4>(reinterpret_cast<std::intptr_t>(key.bitmap.Get()));
    }
    static Drawn GetSelf(const Drawn& key) { return key; }
};
using DrawnCache = VX::PurgableObjectCache<Token, Drawn, Drawn, &Drawn::GetSelf, 8, &Drawn::GetHashBits>;

TEST(PurgableObjectCache, keys_holding_references_are_released_with_their_slot)
{
    Tracker tracker;
    auto bitmap = Token::Make(tracker, "bitmap");
    auto other = Token::Make(tracker, "other");
    {
        DrawnCache cache(2);
        cache.Acquire({bitmap, 10, 10}) = Token::Make(tracker, "10x10");
        cache.Acquire({bitmap, 20, 10}) = Token::Make(tracker, "20x10");
        EXPECT_EQ(cache.GetAssignedCount(), 2);
        // Besides checking the find, this makes 10x10 the more recent entry, so the next new key
        // evicts 20x10.
        EXPECT_EQ(cache.Acquire({bitmap, 10, 10})->Name(), "10x10");
        EXPECT_GT(bitmap->GetRefCount(), 1);

        // The slot is left empty, so the 20x10 token is destroyed and no new one is made.
        cache.Acquire({other, 10, 10}); // evicts 20x10
        EXPECT_EQ(cache.Purge({bitmap, 20, 10}), 1);
        EXPECT_EQ(tracker.destroyed, std::vector<std::string>{"20x10"});
    }
    // The cache is gone by now, so each key's reference must have been returned and only the local
    // pointers remain.
    EXPECT_EQ(bitmap->GetRefCount(), 1);
    EXPECT_EQ(other->GetRefCount(), 1);
    EXPECT_EQ(tracker.live, 2);
}

// A key whose copy fails for one poisoned value, standing in for a failed allocation of the
// list's pair.
struct Fragile
{
    int id = 0;
    Fragile() = default;
    explicit Fragile(int id) : id(id) {}
    // Only copy construction can throw. The defaulted assignment does not, so the failure strikes
    // where a new copy is built.
    Fragile(const Fragile& other) : id(other.id)
    {
        if (id == poisoned)
            throw std::bad_alloc();
    }
    Fragile& operator=(const Fragile&) = default;
    bool operator==(const Fragile&) const = default;

    // Returns a temporary built in place, without a copy, so a poisoned id fails inside the cache
    // and not while the key is being made.
    static Fragile FromSource(const int& source) { return Fragile(source); }
    static unsigned Bits(const Fragile& key) { return VX::GetBits<8, 0>(key.id); }
    // Shared by all keys. The test uses positive ids, so -1 poisons none of them.
    static inline int poisoned = -1;
};
using FragileCache = VX::PurgableObjectCache<Token, int, Fragile, &Fragile::FromSource, 8, &Fragile::Bits>;

TEST(PurgableObjectCache, failed_eviction_leaves_the_victim_cached)
{
    Tracker tracker;
    FragileCache cache(2);
    cache.Acquire(1) = Token::Make(tracker, "1");
    cache.Acquire(2) = Token::Make(tracker, "2");

    Fragile::poisoned = 3;
    EXPECT_THROW(cache.Acquire(3), std::bad_alloc);
    // Reset before the checks, because the later Purge(3) has to work with a key of that id.
    Fragile::poisoned = -1;

    EXPECT_EQ(cache.GetAssignedCount(), 2);
    EXPECT_EQ(tracker.live, 2);
    // Proves that the entry survived and also renews it, which makes source 2 the oldest for the
    // eviction below.
    EXPECT_EQ(cache.Acquire(1)->Name(), "1");
    // The failed source must not stay behind as a half-made assignment.
    EXPECT_EQ(cache.Purge(3), 1);

    cache.Acquire(4) = Token::Make(tracker, "4"); // evicts 2, the oldest
    EXPECT_EQ(cache.Purge(2), 1);
    EXPECT_EQ(cache.Acquire(1)->Name(), "1");
    EXPECT_EQ(cache.Acquire(4)->Name(), "4");
}

// Long runs of hand-outs, some left empty, with purges between: every eviction takes the slot
// the rule names when every slot is compared.
TEST(PurgableObjectCache, evictions_follow_the_rule_over_long_mixed_runs)
{
    // Restates the eviction rule as a full scan: the first empty slot wins, then the greatest age,
    // then the fewest uses. The strict comparisons keep the lower index on a tie.
    const auto expectedVictim = [](const Cache& cache) {
        int best = 0;
        std::uint32_t bestAge = 0, bestUses = UINT32_MAX;
        for (int i = 0; i < cache.GetCapacity(); ++i)
        {
            const auto& entry = cache.GetEntry(i);
            if (entry.IsEmpty())
                return i;
            const std::uint32_t age = cache.GetUseClock() - entry.lastUse;
            if (age > bestAge || (age == bestAge && entry.uses < bestUses))
                best = i, bestAge = age, bestUses = entry.uses;
        }
        return best;
    };
    for (const int capacity : {1, 2, 7, 64, 65, 130})
    {
        SCOPED_TRACE(testing::Message() << "capacity " << capacity);
        Tracker tracker;
        Cache cache(capacity);
        // A fixed seed for each capacity makes a failing step repeatable.
        std::uint32_t seed = 99;
        const auto next = [&seed](std::uint32_t range) {
            seed = seed * 1103515245u + 12345u;
            // The high bits are used because the low bits of such a generator repeat after short
            // periods.
            return (seed >> 16) % range;
        };
        for (int step = 0; step < 4000; ++step)
        {
            // There are more than twice as many sources as slots, for example 0 to 4 for capacity
            // 1, so hand-outs both find known sources and force evictions.
            const int source = static_cast<int>(next(static_cast<std::uint32_t>(capacity) * 2 + 3));
            // Out of 100, values 0 to 2 purge one source, 3 purges by age, 4 to 7 discard on
            // acquiring, 8 to 11 acquire without filling, and the rest fill an empty slot.
            const std::uint32_t what = next(100);
            if (what < 3)
                cache.Purge(source);
            else if (what < 4)
                cache.PurgeOlderThan(cache.GetUseClock() - next(static_cast<std::uint32_t>(capacity) + 1));
            else
            {
                const std::set<int> before = CachedSources(cache);
                int known = -1;
                // Slots are assigned from index 0 upward, so only those below the assigned count
                // have a meaningful key. A purged slot still matches, since it keeps its key.
                for (int i = 0; i < cache.GetAssignedCount(); ++i)
                    if (cache.GetEntry(i).key == source)
                        known = i;
                // Worked out before Acquire, which changes keys and stamps. A known source keeps
                // its slot, a new one takes the next unassigned slot, and only a full cache
                // evicts.
                const int expected = known >= 0                                  ? known
                                     : cache.GetAssignedCount() < capacity ? cache.GetAssignedCount()
                                                                            : expectedVictim(cache);
                VX::ConstRCPtr<Token>& slot = cache.Acquire(source, what < 8);
                ASSERT_EQ(&slot, &cache.GetEntry(expected).object) << "step " << step;
                // Values below 12 leave an empty slot empty, so that later evictions meet empty
                // slots among the filled ones.
                if (what >= 12 && !slot)
                    slot = Token::Make(tracker, std::to_string(source));
            }
        }
    }
}

// A hint only spares the search: every hinted hand-out is the slot, the uses and the clock a
// plain one gives, whatever the hint held (none, out of range, another source's slot, a slot
// since given to another source), and leaves the hint at that slot.
TEST(PurgableObjectCache, hinted_hand_outs_are_the_plain_ones)
{
    Tracker tracker;
    Cache plain(2);
    Cache hinted(2);
    // The starting hints are no slot, an index beyond the capacity, and slot 0, which belongs to
    // source 1 when source 3 first arrives.
    std::map<int, std::int32_t> hints = {{1, -1}, {2, 99}, {3, 0}};
    // The repeats make hints go stale: source 3 takes slot 1 from source 2, so the next hand-out
    // of 2 arrives with hint 1 and must get slot 0 instead.
    const int sources[] = {1, 2, 1, 3, 2, 2, 1, 3, 3};
    for (const int source : sources)
    {
        // Saved for the failure message, because the call overwrites the hint.
        const std::int32_t before = hints[source];
        const int slot = Use(plain, tracker, source);
        VX::ConstRCPtr<Token>& object = hinted.AcquireHinted(source, hints[source]);
        if (!object)
            object = Token::Make(tracker, std::to_string(source));
        // Both caches receive the same sources in the same order, so the plain cache's slot index
        // is the one expected here.
        ASSERT_EQ(&object, &hinted.GetEntry(slot).object) << source << " hinted at " << before;
        EXPECT_EQ(hints[source], slot) << source;
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(hinted.GetEntry(i).key, plain.GetEntry(i).key) << "slot " << i;
            EXPECT_EQ(hinted.GetEntry(i).uses, plain.GetEntry(i).uses) << "slot " << i;
            EXPECT_EQ(hinted.GetEntry(i).lastUse, plain.GetEntry(i).lastUse) << "slot " << i;
        }
    }
    EXPECT_EQ(CachedSources(hinted), CachedSources(plain));
}

TEST(PurgableObjectCache, capacity_below_one_is_refused)
{
    // A cache without slots could not return the reference that Acquire promises, so the
    // constructor throws.
    EXPECT_THROW(Cache(0), std::invalid_argument);
}

} // namespace
