#include "engine/ui/sdl/cache_folder.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace engine::sdl_draw {
namespace {

constexpr std::uintmax_t kCacheBytes = 64u << 20;  // past this the folder is emptied

// The folder and its entries are the cache's own, never a symbolic link to
// somewhere else: a linked folder is replaced by a folder (the link alone
// removed), so that nothing is written through it.
void MakeOwnFolder(const std::string& folder, std::error_code& ec) {
  if (std::filesystem::is_symlink(folder, ec)) std::filesystem::remove(folder, ec);
  std::filesystem::create_directories(folder, ec);
}

}  // namespace

std::string CacheEntryFile(const std::string& folder, const std::string& key) {
  char name[32];
  std::snprintf(name, sizeof name, "%016zx.pic", std::hash<std::string>{}(key));
  return folder + "/" + name;
}

bool WriteCacheEntry(const std::string& folder, const std::string& magic, const std::string& key,
                     const std::string& extra, const void* bytes, std::size_t size) {
  std::error_code ec;
  MakeOwnFolder(folder, ec);
  std::uintmax_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec)) total += entry.file_size(ec);
  if (total + size > kCacheBytes)
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (entry.path().extension() == ".pic") std::filesystem::remove(entry.path(), ec);
  const std::string file = CacheEntryFile(folder, key), part = file + ".part";
  // A link (or a stale file) where the part goes is removed first, so the
  // bytes land in a file of the cache's own; the rename replaces a link in
  // the entry's place.
  std::filesystem::remove(part, ec);
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << magic << key << '\n' << extra;
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    if (!out) {
      out.close();
      std::filesystem::remove(part, ec);
      return false;
    }
  }
  std::filesystem::rename(part, file, ec);
  if (ec) std::filesystem::remove(part, ec);
  return !ec;
}

std::string PixelSizeText(unsigned w, unsigned h) {
  char text[kPixelSizeTextLength + 1];
  std::snprintf(text, sizeof text, "%08x%08x", w, h);
  return text;
}

std::size_t PixelSizeOf(const std::string& extra, unsigned max_side, unsigned* w, unsigned* h) {
  if (std::sscanf(extra.c_str(), "%8x%8x", w, h) != 2 || *w == 0 || *h == 0 || *w > max_side || *h > max_side) return 0;
  return static_cast<std::size_t>(*w) * *h * 4;
}

CacheEntry::~CacheEntry() {
  if (map_) munmap(map_, map_size_);
}

bool CacheEntry::Open(const std::string& folder, const std::string& magic, const std::string& key,
                      std::size_t extra_size, const std::function<std::size_t(const std::string&)>& size_of) {
  std::error_code ec;
  if (std::filesystem::is_symlink(folder, ec)) return false;  // not followed
  // Nor a linked entry (O_NOFOLLOW).
  const int fd = open(CacheEntryFile(folder, key).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const std::string head = magic + key + "\n";
  std::string got(head.size() + extra_size, '\0');
  struct stat st {};
  std::size_t size = 0;
  bool fits = pread(fd, got.data(), got.size(), 0) == static_cast<ssize_t>(got.size()) &&
              got.compare(0, head.size(), head) == 0 && fstat(fd, &st) == 0;
  if (fits) {
    extra_ = got.substr(head.size());
    size = size_of(extra_);
    // Exactly the pixels after the head: nothing longer is mapped.
    fits = size > 0 && static_cast<std::uintmax_t>(st.st_size) == got.size() + size;
  }
  // Populated at once: the pages are the page cache's, mapped with one call
  // instead of a fault each.
  void* map = fits ? mmap(nullptr, got.size() + size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : MAP_FAILED;
  close(fd);
  if (map == MAP_FAILED) return false;
  map_ = map;
  map_size_ = got.size() + size;
  pixels_ = static_cast<const char*>(map_) + got.size();
  size_ = size;
  return true;
}

}  // namespace engine::sdl_draw
