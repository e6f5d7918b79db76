#pragma once
// The process's own memory.

namespace engine {

// Hands the heap's free pages back to the system, so that temporaries freed
// since (a start-up's) stop counting as resident. Costs a walk over the
// heap's free lists: call it at a quiet moment, not every frame. Does
// nothing where the C library cannot.
void ReturnFreeMemory();

}  // namespace engine
