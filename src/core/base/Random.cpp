/*
 * Keeps one 64-bit Mersenne Twister for the whole process, created and clock-seeded on first use,
 * and draws bounded values and bytes from it.
 */
#include "core/base/Random.h"

#include <chrono>
#include <random>

namespace zarvic::core {

namespace {
std::mt19937_64& engine()
{
    static std::mt19937_64 generator(static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return generator;
}
} // namespace

namespace Random {
void seed(std::uint64_t value)
{
    engine().seed(value);
}

std::uint32_t below(std::uint32_t bound)
{
    // Both ends of the distribution are inclusive, hence bound - 1.
    std::uniform_int_distribution<std::uint32_t> dist(0, bound - 1);
    return dist(engine());
}

std::uint8_t byte()
{
    return static_cast<std::uint8_t>(below(256));
}
} // namespace Random

} // namespace zarvic::core
