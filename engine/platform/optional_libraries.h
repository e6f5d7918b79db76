#pragma once
// The libraries the first frame does not need: the network (libcurl and its
// TLS chain), sound (OpenAL, libsndfile, kissfft), picture decoding and
// writing (SDL2_image) and drawing text (SDL2_ttf with FreeType and
// HarfBuzz: a start whose texts come from the picture cache needs none). The program is not linked against them: each is
// opened at run time, on the first call of one of its functions from any
// thread, or earlier on a worker by LoadInBackground. When one cannot be
// opened, its functions fail as the library's own do when they cannot start
// (a null handle, an error code) and LoadError says why, so each part runs
// on as it does when its subsystem fails: no sound, failed requests, a
// picture drawn as missing.
#include <string>

namespace engine {

enum class OptionalLibrary { Curl, OpenAl, SndFile, SdlImage, KissFft, SdlTtf };

// The soname opened for it ("libcurl.so.4").
const char* LibrarySoname(OptionalLibrary library);

// Opens it now unless it was tried before (waits while another thread
// opens it); true when it can be used.
bool LoadLibrary(OptionalLibrary library);
// True once it is open and usable; never opens it.
bool IsLibraryLoaded(OptionalLibrary library);
// Why it cannot be used ("libcurl.so.4 cannot be loaded: ..."); empty
// while untried or loaded.
std::string LoadError(OptionalLibrary library);

// The window app's first frame must not wait for these libraries. From
// HoldUntilFirstFrame until LoadInBackground, work that can wait for one
// (a web request on the real clock) waits instead of opening it; anything
// else still opens what it calls at once.
void HoldUntilFirstFrame();
bool IsHeldUntilFirstFrame();
// Opens the network library on a worker and ends the hold once it is open
// (or known to be missing), then the sound libraries the mixer's start
// needs but OpenAL (the audio worker opens that at the first sound).
// SDL2_image and SDL2_ttf open at their first use: a warm start takes its
// pictures and texts from the picture cache. Later calls do nothing.
void LoadInBackground();
// Waits for that worker; called before the program ends, so that no
// library is being opened while the process is taken down.
void FinishBackgroundLoad();

}  // namespace engine
