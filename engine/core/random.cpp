#include "engine/core/random.h"

#include <random>

#include "engine/base/process_state.h"

namespace engine {
namespace {
std::mt19937_64& Generator() {
  static std::mt19937_64 generator(1);
  return generator;
}

// Seeded as the generator starts.
const ProcessState kRandomState{"random source", [] { Random::Seed(1); }};
}  // namespace

void Random::Seed(std::uint64_t seed) { Generator().seed(seed); }

int Random::Range(int min, int max_exclusive) {
  if (max_exclusive <= min) return min;
  // This distribution includes both ends, hence the minus one: Range(0, 3) draws 0, 1 or 2.
  std::uniform_int_distribution<int> dist(min, max_exclusive - 1);
  return dist(Generator());
}

float Random::Range(float min, float max) {
  // 2^24 + 1 evenly spaced values, so both ends can be drawn.
  constexpr std::uint32_t kSteps = 1u << 24;
  std::uniform_int_distribution<std::uint32_t> dist(0, kSteps);
  const double k = dist(Generator());
  return static_cast<float>(min + (static_cast<double>(max) - min) * (k / kSteps));
}

}  // namespace engine
