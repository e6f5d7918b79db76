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

namespace engine::sdl_draw {

// The entry's file for `key` in `folder`.
std::string CacheEntryFile(const std::string& folder, const std::string& key);

// Writes an entry: `magic`, `key`, a newline, `extra` and `bytes`. False
// when it could not be written (nothing is left behind).
bool WriteCacheEntry(const std::string& folder, const std::string& magic, const std::string& key,
                     const std::string& extra, const void* bytes, std::size_t size);

// The extra of an entry that names its own size: width and height as 16
// hex digits.
constexpr std::size_t kPixelSizeTextLength = 16;
std::string PixelSizeText(unsigned w, unsigned h);
// The size of the pixels (4 bytes each) such an extra names, with its width
// and height in *w and *h; 0 when it names none or a side is 0 or over
// max_side.
std::size_t PixelSizeOf(const std::string& extra, unsigned max_side, unsigned* w, unsigned* h);

// An entry written with the same magic and key, its file mapped into
// memory and read in place: whoever uses the pixels copies them once, and
// nothing is allocated or cleared for them. Valid while the object lives.
class CacheEntry {
public:
  CacheEntry() = default;
  ~CacheEntry();
  CacheEntry(const CacheEntry&) = delete;
  CacheEntry& operator=(const CacheEntry&) = delete;

  // Opens the entry for `key`: its `extra_size` bytes of extra, then
  // exactly the pixels' size that `size_of` gives for that extra (none
  // more; 0: not an entry). False for a missing, damaged or foreign file.
  bool Open(const std::string& folder, const std::string& magic, const std::string& key, std::size_t extra_size,
            const std::function<std::size_t(const std::string&)>& size_of);

  const std::string& extra() const { return extra_; }
  const void* pixels() const { return pixels_; }
  std::size_t size() const { return size_; }

private:
  void* map_ = nullptr;
  std::size_t map_size_ = 0;
  std::string extra_;
  const void* pixels_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace engine::sdl_draw
