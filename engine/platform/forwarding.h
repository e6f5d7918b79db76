#pragma once
// Inside engine/platform's *_functions.cpp only: functions of the same names
// and types as a library's own, which open the library on first use and
// call through to it. A list names each function as
//   X(return type, name, (parameters), (arguments), value when the library is missing)
// and CT_SHARED_LIBRARY(list, soname, set-up or nullptr, accessor) makes
// the table of their addresses and Library(), the SharedLibrary, also
// given to optional_libraries.cpp by the accessor.
#include "engine/platform/shared_library.h"

namespace engine {
SharedLibrary& SdlSharedLibrary();
SharedLibrary& CurlSharedLibrary();
SharedLibrary& OpenAlSharedLibrary();
SharedLibrary& SndFileSharedLibrary();
SharedLibrary& SdlImageSharedLibrary();
SharedLibrary& SdlTtfSharedLibrary();
SharedLibrary& KissFftSharedLibrary();
}  // namespace engine

#define CT_FUNCTION_INDEX(ret, name, params, args, missing) kIndex_##name,
#define CT_FUNCTION_NAME(ret, name, params, args, missing) #name,
// The function as the library's header declares it.
#define CT_REAL(name) (reinterpret_cast<decltype(&::name)>(kAddresses[kIndex_##name]))
#define CT_FORWARD(ret, name, params, args, missing) \
  extern "C" ret name params {                      \
    if (!Library().Load()) return missing;          \
    return CT_REAL(name) args;                      \
  }
// Never destroyed: a static object may still call the library at exit.
#define CT_SHARED_LIBRARY(LIST, soname, after_open, accessor)                                              \
  namespace {                                                                                             \
  enum Index { LIST(CT_FUNCTION_INDEX) kCount };                                                          \
  constexpr const char* kNames[] = {LIST(CT_FUNCTION_NAME)};                                              \
  void* kAddresses[kCount] = {};                                                                          \
  engine::SharedLibrary& Library() {                                                                      \
    static engine::SharedLibrary& library = *new engine::SharedLibrary(soname, kNames, kAddresses, after_open); \
    return library;                                                                                       \
  }                                                                                                       \
  }                                                                                                       \
  engine::SharedLibrary& engine::accessor() { return Library(); }
