/*
 * Passes each question about libcurl on to the optional-library loader; no state is kept here.
 */
#include "engine/net/curl_library.h"

#include "engine/platform/optional_libraries.h"

namespace engine {

bool CurlLibrary::Use() { return LoadLibrary(OptionalLibrary::Curl); }
bool CurlLibrary::IsReady() { return IsLibraryLoaded(OptionalLibrary::Curl); }
std::string CurlLibrary::Problem() { return LoadError(OptionalLibrary::Curl); }

}  // namespace engine
