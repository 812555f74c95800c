/*
 * Tests the progress record that a recovery fills on one thread while another polls it. Entries
 * are published through the atomic next index with release and acquire ordering, the current name
 * sits in a bounded buffer, and a byte counter is summed. The writer in the test allocates each
 * entry as a raw byte block, and the test frees every one of them at the end.
 */
#include "ProductAdapter/DRExchangeRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// One zeroed block holds the entry plus the name's characters, and the terminator is copied as
// well. nameLength counts that terminator, so "file_12.jpg" gives 12. The caller must free the
// block as unsigned char[], as the end of the polling test does.
tagRecoverEntry* MakeEntry(uint64_t size, const std::string& name)
{
    auto* bytes = new unsigned char[sizeof(tagRecoverEntry) + name.size()]();
    auto* entry = reinterpret_cast<tagRecoverEntry*>(bytes);
    entry->size = size;
    entry->nameLength = static_cast<int32_t>(name.size() + 1);
    std::memcpy(entry->name, name.c_str(), name.size() + 1);
    return entry;
}

// A recovery fills the record on its thread while the page polls it: the
// page sees every entry below the next index whole, and names only whole.
TEST(RecoverProgressRecord, ThePagePollsWhileTheRecoveryWrites)
{
    constexpr uint32_t kFiles = 400;
    std::vector<tagRecoverEntry*> entries(kFiles, nullptr);
    tagRecoverProgessInfo progress;
    progress.entries = entries.data();
    progress.capacity = kFiles;

    // The writer stores the entry pointer and the other fields before it bumps the index, so index
    // i is published only once entry i is whole.
    std::thread recovery([&] {
        for (uint32_t i = 0; i < kFiles; ++i) {
            const std::string name = "file_" + std::to_string(i) + ".jpg";
            progress.SetCurrentName(name.c_str(), name.size());
            progress.currentFileSize = i;
            progress.entries[i] = MakeEntry(i, name);
            progress.bytesDone += i;
            // The release increment pairs with the acquire load in the poller: a reader that sees
            // the new index also sees entry i filled in.
            progress.nextIndex.fetch_add(1, std::memory_order_release);
        }
    });
    uint32_t seen = 0;
    // Each pass checks only the entries newly below the index, so every entry is checked exactly
    // once before the loop ends at 400.
    while (seen < kFiles) {
        const uint32_t next = progress.nextIndex.load(std::memory_order_acquire);
        for (; seen < next; ++seen) {
            ASSERT_TRUE(progress.entries[seen]);
            EXPECT_EQ(progress.entries[seen]->size, seen);
            EXPECT_EQ(std::string(progress.entries[seen]->name), "file_" + std::to_string(seen) + ".jpg");
        }
        const std::string name = progress.GetCurrentName();
        // The name can change while it is read, so it must come back either empty or ending in
        // ".jpg", never as a torn mix of two names.
        EXPECT_TRUE(name.empty() || name.compare(name.size() - 4, 4, ".jpg") == 0) << name;
    }
    recovery.join();
    // Each file adds its index, so the total is 0+1+…+399 = 400·399/2 = 79800.
    EXPECT_EQ(progress.bytesDone.load(), uint64_t{kFiles} * (kFiles - 1) / 2);
    for (tagRecoverEntry* entry : entries) delete[] reinterpret_cast<unsigned char*>(entry);
}

TEST(RecoverProgressRecord, CurrentNameKeepsAtMost1023Bytes)
{
    tagRecoverProgessInfo progress;
    const std::string longName(2000, 'n');
    progress.SetCurrentName(longName.c_str(), longName.size());
    // Of the 2000 bytes, only the first 1023 are kept.
    EXPECT_EQ(progress.GetCurrentName(), std::string(1023, 'n'));
    progress.SetCurrentName("short", 5);
    EXPECT_EQ(progress.GetCurrentName(), "short") << "the longer name before is cleared";
    // A null name with a nonzero length clears the name instead of reading from the pointer.
    progress.SetCurrentName(nullptr, 10);
    EXPECT_EQ(progress.GetCurrentName(), "");
}

}  // namespace
