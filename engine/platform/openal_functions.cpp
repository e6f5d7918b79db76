// OpenAL, opened at its first use (see optional_libraries.h).
#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include "engine/platform/forwarding.h"

// Entries with an empty last field return nothing, so without the library their forwarders do
// nothing: alGenSources and alGenBuffers leave the caller's array unwritten, and alGetSourcei
// leaves *value as it was. Callers learn of the failure from the others: alcLoopbackOpenDeviceSOFT
// gives null, and alGetError keeps answering AL_INVALID_OPERATION, so a loop that drains errors
// until AL_NO_ERROR would not end.
#define CT_OPENAL_FUNCTIONS(X) \
  X(void, alSourcei, (ALuint source, ALenum param, ALint value), (source, param, value), ) \
  X(void, alSourcef, (ALuint source, ALenum param, ALfloat value), (source, param, value), ) \
  X(void, alSource3f, (ALuint source, ALenum param, ALfloat value1, ALfloat value2, ALfloat value3), (source, param, value1, value2, value3), ) \
  X(void, alSourceStop, (ALuint source), (source), ) \
  X(void, alSourcePlay, (ALuint source), (source), ) \
  X(void, alSourceRewind, (ALuint source), (source), ) \
  X(void, alGetSourcei, (ALuint source, ALenum param, ALint* value), (source, param, value), ) \
  X(ALenum, alGetError, (void), (), AL_INVALID_OPERATION) \
  X(const ALchar*, alGetString, (ALenum param), (param), nullptr) \
  X(void, alGenBuffers, (ALsizei n, ALuint* buffers), (n, buffers), ) \
  X(void, alDeleteBuffers, (ALsizei n, const ALuint* buffers), (n, buffers), ) \
  X(void, alBufferData, (ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei freq), (buffer, format, data, size, freq), ) \
  X(void, alGenSources, (ALsizei n, ALuint* sources), (n, sources), ) \
  X(void, alDeleteSources, (ALsizei n, const ALuint* sources), (n, sources), ) \
  X(void, alSourceQueueBuffers, (ALuint source, ALsizei nb, const ALuint* buffers), (source, nb, buffers), ) \
  X(void, alSourceUnqueueBuffers, (ALuint source, ALsizei nb, ALuint* buffers), (source, nb, buffers), ) \
  X(void, alListenerf, (ALenum param, ALfloat value), (param, value), ) \
  X(ALCdevice*, alcLoopbackOpenDeviceSOFT, (const ALCchar* name), (name), nullptr) \
  X(ALCboolean, alcIsRenderFormatSupportedSOFT, (ALCdevice* device, ALCsizei freq, ALCenum channels, ALCenum type), (device, freq, channels, type), ALC_FALSE) \
  X(void, alcRenderSamplesSOFT, (ALCdevice* device, ALCvoid* buffer, ALCsizei samples), (device, buffer, samples), ) \
  X(ALCboolean, alcCloseDevice, (ALCdevice* device), (device), ALC_FALSE) \
  X(ALCcontext*, alcCreateContext, (ALCdevice* device, const ALCint* attributes), (device, attributes), nullptr) \
  X(void, alcDestroyContext, (ALCcontext* context), (context), ) \
  X(ALCboolean, alcMakeContextCurrent, (ALCcontext* context), (context), ALC_FALSE) \
  X(ALCcontext*, alcGetCurrentContext, (void), (), nullptr) \
  X(ALCboolean, alcSetThreadContext, (ALCcontext* context), (context), ALC_FALSE) \
  X(ALCcontext*, alcGetThreadContext, (void), (), nullptr) \
  X(ALCenum, alcGetError, (ALCdevice* device), (device), ALC_INVALID_DEVICE)

// The list is expanded once into the index enum and once into the name table, which keeps both in
// the same order; a new function needs just one new entry above.
#define CT_OPENAL_ALL(X) CT_OPENAL_FUNCTIONS(X)
// No set-up step runs after opening, hence the nullptr. This line has to stay ahead of the
// forwarders, since their bodies use Library(), kAddresses and the kIndex_ names.
CT_SHARED_LIBRARY(CT_OPENAL_ALL, "libopenal.so.1", nullptr, OpenAlSharedLibrary)

CT_OPENAL_FUNCTIONS(CT_FORWARD)
