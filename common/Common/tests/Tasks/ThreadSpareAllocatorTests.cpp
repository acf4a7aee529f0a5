#include "Common/Tasks/ThreadSpareAllocator.h"

#include <gtest/gtest.h>

#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace Brindlewave::Tasks {
namespace {

// Types of these tests' own, so that no other code shares their spares.
struct Probe {
    char bytes[48];
};
struct LateProbe {
    char bytes[24];
};

TEST(ThreadSpareAllocatorTest, AFreedBlockGoesToTheThreadsNextAllocationAndOnlyOneIsKept) {
    ThreadSpareAllocator<Probe> allocator;
    Probe* first = allocator.allocate(1);
    Probe* second = allocator.allocate(1);
    allocator.deallocate(first, 1);
    allocator.deallocate(second, 1);  // the spare is taken: back to the heap

#if defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(__asan_address_is_poisoned(first));  // a use after free still shows
#endif
    Probe* reused = allocator.allocate(1);
    EXPECT_EQ(reused, first);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_FALSE(__asan_address_is_poisoned(reused));
#endif
    Probe* fresh = allocator.allocate(1);
    EXPECT_NE(fresh, reused);
    ThreadSpareAllocator<Probe>().deallocate(fresh, 1);
    ThreadSpareAllocator<Probe>().deallocate(reused, 1);
}

TEST(ThreadSpareAllocatorTest, ABlockFreedOnAnotherThreadIsKeptThere) {
    ThreadSpareAllocator<Probe> allocator;
    Probe* block = allocator.allocate(1);
    Probe* reused = nullptr;
    std::thread([&] {
        ThreadSpareAllocator<Probe> there;
        there.deallocate(block, 1);
        reused = there.allocate(1);
        there.deallocate(reused, 1);  // kept until the thread ends
    }).join();
    EXPECT_EQ(reused, block);
}

TEST(ThreadSpareAllocatorTest, ArraysBypassTheSpare) {
    ThreadSpareAllocator<Probe> allocator;
    Probe* single = allocator.allocate(1);
    allocator.deallocate(single, 1);
    Probe* array = allocator.allocate(3);
    EXPECT_NE(array, single);
    allocator.deallocate(array, 3);
    EXPECT_EQ(allocator.allocate(1), single);
    allocator.deallocate(single, 1);
}

// Frees its block as the thread ends, after the spare's closer (made later) has gone. The
// leak checker reports a block kept past its thread's end.
struct FreesLate {
    FreesLate() : block(ThreadSpareAllocator<LateProbe>().allocate(1)) {}
    FreesLate(const FreesLate&) = delete;
    FreesLate& operator=(const FreesLate&) = delete;
    ~FreesLate() { ThreadSpareAllocator<LateProbe>().deallocate(block, 1); }
    LateProbe* block;
};

TEST(ThreadSpareAllocatorTest, AThreadsSpareAndLaterFreesGoBackToTheHeapWhenItEnds) {
    std::thread([] {
        thread_local FreesLate late;
        ThreadSpareAllocator<LateProbe> allocator;
        allocator.deallocate(allocator.allocate(1), 1);  // kept: the closer is made now
        (void)late;
    }).join();
    SUCCEED();
}

}  // namespace
}  // namespace Brindlewave::Tasks
