#pragma once
// Inside engine/platform's *_functions.cpp only: functions of the same names
// and types as a library's own, which open the library on first use and
// call through to it. A list names each function as
//   X(return type, name, (parameters), (arguments), value when the library is missing)
// and the file defines Library() (its SharedLibrary) and kAddresses.
#include "engine/platform/shared_library.h"

#define CT_FUNCTION_INDEX(ret, name, params, args, missing) kIndex_##name,
#define CT_FUNCTION_NAME(ret, name, params, args, missing) #name,
// The function as the library's header declares it.
#define CT_REAL(name) (reinterpret_cast<decltype(&::name)>(kAddresses[kIndex_##name]))
#define CT_FORWARD(ret, name, params, args, missing) \
  extern "C" ret name params {                      \
    if (!Library().Load()) return missing;          \
    return CT_REAL(name) args;                      \
  }
