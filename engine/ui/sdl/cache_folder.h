#pragma once
// Inside engine/ui/sdl only: the picture cache folder's files, shared by the
// pictures kept at drawn size and the texts of a renderer's first frame. An
// entry is a file named by the hash of its key, holding a magic line, the
// key, a line of the caller's and the pixels; a write goes through a
// temporary file and a rename, and past 64 MiB the folder's entries are
// removed before it. Nothing is read or written through a symbolic link:
// a linked folder is replaced by a folder, a linked entry is not read.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine::sdl_draw {

// The entry's file for `key` in `folder`.
std::string CacheEntryFile(const std::string& folder, const std::string& key);

// Writes an entry: `magic`, `key`, a newline, `extra` and `bytes`. False
// when it could not be written (nothing is left behind).
bool WriteCacheEntry(const std::string& folder, const std::string& magic, const std::string& key,
                     const std::string& extra, const void* bytes, std::size_t size);

// Reads back an entry written with the same magic and key: its `extra_size`
// bytes of extra, then exactly the pixels' size that `size_of` gives for
// that extra (none more; 0: not an entry). False for a missing, damaged or
// foreign file.
bool ReadCacheEntry(const std::string& folder, const std::string& magic, const std::string& key,
                    std::size_t extra_size, std::string* extra, std::vector<char>* bytes,
                    const std::function<std::size_t(const std::string&)>& size_of);

}  // namespace engine::sdl_draw
