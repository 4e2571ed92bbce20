// The random draws of a comparison, defined here rather than by the standard library (whose
// distributions differ between implementations), so that a seed gives the same resamples on
// every platform: SplitMix64 for the bits, Lemire's bounded draw for integers below a bound.
#pragma once

#include <cstdint>

namespace segscore {

// The seed a comparison uses when none is given.
inline constexpr std::uint64_t kDefaultCompareSeed = 20240601;

// SplitMix64 (Steele, Lea and Flood 2014): a 64-bit state advanced by a fixed odd step and
// mixed into each output.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t state) : state_(state) {}

  // The next 64 random bits.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }

  // A whole number in [0, bound), each equally likely: Lemire's multiply-and-reject draw
  // ("Fast random integer generation in an interval", 2019). REQUIRES: bound >= 1.
  std::uint64_t below(std::uint64_t bound) {
    using Wide = unsigned __int128;
    Wide product = static_cast<Wide>(next()) * bound;
    auto low = static_cast<std::uint64_t>(product);
    if (low < bound) {
      const std::uint64_t threshold = (0 - bound) % bound;
      while (low < threshold) {
        product = static_cast<Wide>(next()) * bound;
        low = static_cast<std::uint64_t>(product);
      }
    }
    return static_cast<std::uint64_t>(product >> 64);
  }

 private:
  std::uint64_t state_;
};

// The generator of round index of a stream (0: the bootstrap's resamples, 1: the
// randomisation's swaps) under seed: each round has its own, so that rounds may be drawn in
// any order, on any number of threads, and give the same draws.
inline SplitMix64 roundGenerator(std::uint64_t seed, int stream, std::uint64_t index) {
  SplitMix64 mix(seed ^ (index * 2 + static_cast<std::uint64_t>(stream)) * 0xd1b54a32d192ed03u);
  return SplitMix64(mix.next());
}

}  // namespace segscore
