#pragma once
// The app's one random generator, seeded by the host (--seed).
#include <cstdint>

namespace engine {

class Random {
public:
  static void Seed(std::uint64_t seed);
  // Uniform integer in [min, max_exclusive); min when the range is empty.
  static int Range(int min, int max_exclusive);
  // Uniform float in [min, max], both ends included.
  static float Range(float min, float max);
};

}  // namespace engine
