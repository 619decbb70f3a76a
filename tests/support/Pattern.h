#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace tessarin::test {

// `size` seeded pseudo-random bytes: the same for the same seed, different for another.
inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 1) {
    std::vector<uint8_t> bytes(size);
    std::mt19937 rng(seed);
    for (auto& b : bytes) b = uint8_t(rng());
    return bytes;
}

}  // namespace tessarin::test
