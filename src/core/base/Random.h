#pragma once

#include <cstdint>

namespace zarvic::core {

// The one pseudo-random generator of the process. It seeds itself from the clock on
// first use; tests and tools may seed it for repeatable runs.
namespace Random {
void seed(std::uint64_t value);
// A value in [0, bound); bound must be above 0.
std::uint32_t below(std::uint32_t bound);
// A value in [0, 255].
std::uint8_t byte();
} // namespace Random

} // namespace zarvic::core
