// The helper thread of large paints: each piece of work is done once, wholly, before
// Wait() returns; pieces follow one another; and the thread ends with its owner, with
// work done or never given any.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "view/HelperThread.h"

namespace tessarin {
namespace {

TEST(HelperThread, DoesEachPieceOfWorkBeforeWaitReturns) {
    THelperThread helper;
    std::vector<int> halves(2000);
    for (int round = 1; round <= 200; ++round) {
        // The helper writes the second half while this thread writes the first, as a
        // paint's rows are laid.
        helper.Start([&halves, round] {
            for (size_t i = halves.size() / 2; i < halves.size(); ++i) halves[i] = round * int(i);
        });
        for (size_t i = 0; i < halves.size() / 2; ++i) halves[i] = round * int(i);
        helper.Wait();
        for (size_t i = 0; i < halves.size(); ++i) ASSERT_EQ(halves[i], round * int(i)) << "round " << round;
    }
}

TEST(HelperThread, WaitAfterWorkAlreadyDoneReturnsAndWorkRunsOnAnotherThread) {
    THelperThread helper;
    std::thread::id ran;
    helper.Start([&ran] { ran = std::this_thread::get_id(); });
    helper.Wait();
    helper.Wait();  // nothing started since: returns at once
    EXPECT_NE(ran, std::thread::id());
    EXPECT_NE(ran, std::this_thread::get_id());
}

TEST(HelperThread, EndsWithItsOwnerWithOrWithoutWork) {
    { THelperThread never; }
    int done = 0;
    {
        THelperThread once;
        once.Start([&done] { ++done; });
        once.Wait();
    }
    EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace tessarin
