// A short random soak with fixed seeds; tessarin_soak runs the long one.
#include <gtest/gtest.h>

#include <sstream>

#include "soak/Soak.h"

namespace tessarin::soak {
namespace {

class ShortSoak : public ::testing::TestWithParam<uint64_t> {};

TEST_P(ShortSoak, KeepsEveryInvariant) {
    std::ostringstream log;
    const auto result = RunSoak(GetParam(), 1500, log);
    EXPECT_EQ(result.Events, 1500u);
    EXPECT_EQ(result.InvariantFailures, 0u) << result.FirstFailure << "\n" << log.str();
}

INSTANTIATE_TEST_SUITE_P(Seeds, ShortSoak, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace tessarin::soak
