#include "platform/rtl/random.h"

#include <chrono>

namespace kld {

ClockRandom::ClockRandom() { seedFromClock(); }
ClockRandom::ClockRandom(uint64_t s) : m_engine(s) {}

void ClockRandom::seedFromClock()
{
    m_engine.seed(static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

int32_t ClockRandom::draw(int32_t n)
{
    if (n <= 1) return 0;
    // uniform_int_distribution rejects the uneven tail, so no value is favoured.
    std::uniform_int_distribution<int32_t> dist(0, n - 1);
    return dist(m_engine);
}

} // namespace kld
