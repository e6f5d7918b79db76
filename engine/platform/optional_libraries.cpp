#include "engine/platform/optional_libraries.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/base/process_state.h"
#include "engine/platform/forwarding.h"

namespace engine {
namespace {

SharedLibrary& Of(OptionalLibrary library) {
  switch (library) {
    case OptionalLibrary::Curl: return CurlSharedLibrary();
    case OptionalLibrary::OpenAl: return OpenAlSharedLibrary();
    case OptionalLibrary::SndFile: return SndFileSharedLibrary();
    case OptionalLibrary::SdlImage: return SdlImageSharedLibrary();
    case OptionalLibrary::KissFft: break;
  }
  return KissFftSharedLibrary();
}

std::atomic<bool> g_held{false};
std::mutex g_worker_mutex;
// Never destroyed: a process that ends without FinishBackgroundLoad (an
// exit from elsewhere) must not be ended by a joinable thread's destructor.
std::thread* g_worker = nullptr;
bool g_started = false;

// Opened once for the life of the process (shared_library.h); the worker is
// joined by FinishBackgroundLoad.
const ProcessState kLibrariesState{"the libraries opened at run time, and the first-frame hold", nullptr};

}  // namespace

const char* LibrarySoname(OptionalLibrary library) { return Of(library).soname(); }
bool LoadLibrary(OptionalLibrary library) { return Of(library).Load(); }
bool IsLibraryLoaded(OptionalLibrary library) { return Of(library).IsLoaded(); }
std::string LoadError(OptionalLibrary library) { return Of(library).error(); }

void HoldUntilFirstFrame() { g_held.store(true, std::memory_order_release); }
bool IsHeldUntilFirstFrame() { return g_held.load(std::memory_order_acquire); }

void LoadInBackground() {
  std::lock_guard lock(g_worker_mutex);
  if (g_started) return;
  g_started = true;
  // The hold ends once the network library is open (or known missing), so
  // the frames meanwhile never wait for it; a first use of any other
  // library meanwhile opens it at once (the worker's open then waits for
  // that one, or the other way round).
  g_worker = new std::thread([] {
    LoadLibrary(OptionalLibrary::Curl);
    g_held.store(false, std::memory_order_release);
    // Not OpenAL: the window makes its mixer only when the first sound is
    // asked for, on its audio worker, which opens the library then; an app
    // that plays nothing never maps it.
    for (OptionalLibrary library : {OptionalLibrary::SdlImage, OptionalLibrary::SndFile, OptionalLibrary::KissFft})
      LoadLibrary(library);
  });
}

void FinishBackgroundLoad() {
  std::lock_guard lock(g_worker_mutex);
  if (g_worker && g_worker->joinable()) g_worker->join();
}

}  // namespace engine
