#include "engine/ui/sdl/cache_folder.h"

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
  // std::hash need only be stable within one run; if a key hashes differently later, its old entry
  // is simply not found.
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

bool ReadCacheEntry(const std::string& folder, const std::string& magic, const std::string& key,
                    std::size_t extra_size, std::string* extra, std::vector<char>* bytes,
                    const std::function<std::size_t(const std::string&)>& size_of) {
  const std::string file = CacheEntryFile(folder, key);
  std::error_code ec;
  if (std::filesystem::is_symlink(folder, ec) || std::filesystem::is_symlink(file, ec)) return false;  // not followed
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string head = magic + key + "\n";
  std::string got(head.size() + extra_size, '\0');
  if (!in.read(got.data(), static_cast<std::streamsize>(got.size())) || got.compare(0, head.size(), head) != 0)
    return false;
  *extra = got.substr(head.size());
  const std::size_t size = size_of(*extra);
  if (size == 0) return false;
  bytes->resize(size);
  return in.read(bytes->data(), static_cast<std::streamsize>(size)) && in.peek() == EOF;
}

}  // namespace engine::sdl_draw
