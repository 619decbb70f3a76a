// The cells a fast stroke fills in between two pointer samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "navigation/StrokeLine.h"

namespace tessarin {
namespace {

std::string Describe(const std::vector<TScreenCell>& cells) {
    std::string text;
    for (const TScreenCell& c : cells) text += "(" + std::to_string(c.K) + "," + std::to_string(c.Row) + ")";
    return text;
}

TEST(StrokeLine, CellsBetweenTwoSamplesInOrder) {
    struct Case {
        std::string name;
        TScreenCell from, to;
        std::vector<TScreenCell> cells;
    };
    const Case cases[] = {
        {"same cell", {4, 7}, {4, 7}, {}},
        {"neighbour", {4, 7}, {5, 7}, {{5, 7}}},
        {"diagonal neighbour", {4, 7}, {3, 6}, {{3, 6}}},
        {"twelve cells to the right",
         {0, 2},
         {12, 2},
         {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}, {10, 2}, {11, 2}, {12, 2}}},
        {"to the left", {5, 0}, {1, 0}, {{4, 0}, {3, 0}, {2, 0}, {1, 0}}},
        {"down", {3, 1}, {3, 4}, {{3, 2}, {3, 3}, {3, 4}}},
        {"up", {3, 4}, {3, 1}, {{3, 3}, {3, 2}, {3, 1}}},
        {"diagonal up and left", {4, 4}, {1, 1}, {{3, 3}, {2, 2}, {1, 1}}},
        {"shallow", {0, 0}, {4, 1}, {{1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        {"shallow backwards", {4, 1}, {0, 0}, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {"steep", {1, 0}, {2, 5}, {{1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}}},
        {"steep backwards", {2, 5}, {1, 0}, {{2, 4}, {2, 3}, {1, 2}, {1, 1}, {1, 0}}},
        {"across negative cells", {-3, -1}, {1, 1}, {{-2, 0}, {-1, 0}, {0, 1}, {1, 1}}},
    };
    for (const Case& tc : cases) {
        const auto cells = CellsOnStrokeLine(tc.from, tc.to);
        EXPECT_EQ(cells, tc.cells) << tc.name << ": got " << Describe(cells);
    }
}

// For any two cells: as many cells as the longer distance, each a neighbour of
// the one before (no gaps, no repeats), ending on the target, never more than half
// a cell off the ideal line, and the same cells whichever end the stroke starts at.
TEST(StrokeLine, AnyLineIsGaplessStraightAndTheSameBothWays) {
    uint64_t seed = std::random_device{}();
    if (const char* env = std::getenv("TESSARIN_FUZZ_SEED")) seed = std::strtoull(env, nullptr, 0);
    std::mt19937_64 rng(seed);
    auto coordinate = [&] { return int(rng() % 81) - 40; };
    for (int n = 0; n < 5000; ++n) {
        const TScreenCell from{coordinate(), coordinate()}, to{coordinate(), coordinate()};
        SCOPED_TRACE("from " + Describe({from}) + " to " + Describe({to}) + ", seed " + std::to_string(seed));
        const auto cells = CellsOnStrokeLine(from, to);
        const int64_t dk = to.K - from.K, drow = to.Row - from.Row;
        ASSERT_EQ(int64_t(cells.size()), std::max(std::llabs(dk), std::llabs(drow)));
        if (cells.empty()) continue;
        EXPECT_EQ(cells.back(), to);
        TScreenCell previous = from;
        for (const TScreenCell& c : cells) {
            ASSERT_EQ(std::max(std::abs(c.K - previous.K), std::abs(c.Row - previous.Row)), 1);
            // Twice the distance from the ideal line along the shorter axis, in units of the longer one.
            const int64_t cross = (int64_t(c.K) - from.K) * drow - (int64_t(c.Row) - from.Row) * dk;
            ASSERT_LE(2 * std::llabs(cross), std::max(std::llabs(dk), std::llabs(drow)));
            previous = c;
        }
        auto back = CellsOnStrokeLine(to, from);
        back.pop_back();
        back.insert(back.begin(), to);
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, cells);
    }
}

}  // namespace
}  // namespace tessarin
