// libsndfile, opened at its first use (see optional_libraries.h).
#include <sndfile.h>

#include "engine/platform/forwarding.h"

#define CT_SNDFILE_FUNCTIONS(X)                                                                          \
  X(SNDFILE*, sf_open, (const char* path, int mode, SF_INFO* info), (path, mode, info), nullptr)         \
  X(int, sf_close, (SNDFILE * file), (file), SF_ERR_UNRECOGNISED_FORMAT)                                \
  X(sf_count_t, sf_readf_float, (SNDFILE * file, float* out, sf_count_t frames), (file, out, frames), 0) \
  X(sf_count_t, sf_writef_float, (SNDFILE * file, const float* in, sf_count_t frames), (file, in, frames), 0) \
  X(sf_count_t, sf_seek, (SNDFILE * file, sf_count_t frames, int whence), (file, frames, whence), -1)     \
  X(int, sf_error, (SNDFILE * file), (file), SF_ERR_UNRECOGNISED_FORMAT)                                \
  X(const char*, sf_error_number, (int code), (code), Missing())

// By hand below: with the library missing it says why.
#define CT_SNDFILE_BY_HAND(X) X(, sf_strerror, , , )

#define CT_SNDFILE_ALL(X) CT_SNDFILE_FUNCTIONS(X) CT_SNDFILE_BY_HAND(X)
CT_SHARED_LIBRARY(CT_SNDFILE_ALL, "libsndfile.so.1", nullptr, SndFileSharedLibrary)

namespace {

// The reason, kept for good once the library is known to be missing.
const char* Missing() {
  static const std::string text = Library().error();
  return text.c_str();
}

}  // namespace

CT_SNDFILE_FUNCTIONS(CT_FORWARD)

extern "C" const char* sf_strerror(SNDFILE* file) {
  if (!Library().Load()) return Missing();
  return CT_REAL(sf_strerror)(file);
}
