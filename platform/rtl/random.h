#pragma once
// The program's random draws.
#include <cstdint>
#include <random>

namespace kld {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniform whole number from 0 to n - 1 (n >= 1).
    virtual int32_t draw(int32_t n) = 0;
};

// Mersenne Twister seeded once; draws without modulo bias.
class ClockRandom : public RandomSource {
public:
    ClockRandom(); // seeded from the clock
    explicit ClockRandom(uint64_t seed);
    void seed(uint64_t s) { m_engine.seed(s); }
    void seedFromClock();
    int32_t draw(int32_t n) override;
private:
    std::mt19937_64 m_engine;
};

} // namespace kld
