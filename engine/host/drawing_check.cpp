/*
 * Reads the switch that turns the drawing check on and builds the handler that reports a stale
 * frame and aborts.
 */
#include "engine/host/drawing_check.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/core/time.h"

namespace engine {

bool DrawingCheckRequested() {
  const char* value = std::getenv("CATTRANSLATOR_CHECK_DRAWING");
  // An unset variable gives null; only the exact text "1" counts, so "true" leaves the check off.
  return value && std::string_view(value) == "1";
}

std::function<void(const std::string&)> StaleScreenHandler(std::string host) {
  return [host = std::move(host)](const std::string& difference) {
    std::fprintf(stderr, "drawing check (%s): frame %lld at %.4f s stands by the model's version, but the model draws "
                 "otherwise: %s\n",
                 host.c_str(), static_cast<long long>(Time::frameCount()), Time::timeNs() / 1e9, difference.c_str());
    std::fflush(stderr);
    std::abort();
  };
}

}  // namespace engine
