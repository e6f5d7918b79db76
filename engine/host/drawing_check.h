#pragma once
// The drawing check, a test mode (CATTRANSLATOR_CHECK_DRAWING=1): after
// every frame of a host's run, a frame that stands because the world's model
// version did not move is compared with the model listed from scratch
// (SdlUiRenderer::SetStaleHandler). A difference means a drawn value was
// written around the model's setters: the screen would be stale. The check
// says where on standard error and ends the process, so whatever ran it
// fails.
#include <functional>
#include <string>

namespace engine {

bool DrawingCheckRequested();

// The handler a host gives its renderer: `host` names it in the message.
std::function<void(const std::string&)> StaleScreenHandler(std::string host);

}  // namespace engine
