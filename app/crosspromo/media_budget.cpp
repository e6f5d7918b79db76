/*
 * Decides whether another file may enter the media cache, by comparing running counters and the
 * disk's free space with the limits. Measure sets the baseline from the folders; after that the
 * counters move only through Saved, FetchStarted and FetchEnded, so a caller has to report what it
 * does. A refusal comes back as its reason and an empty string means permission; asking changes no
 * counter.
 */
#include "app/crosspromo/media_budget.h"

#include <cmath>

#include "engine/platform/settings.h"
#include "engine/storage/files.h"

namespace app {
namespace {

std::uint64_t Setting(const char* key, std::uint64_t fallback) {
  const double value = engine::Settings::Current().GetDouble(key, static_cast<double>(fallback));
  // Written as !(value >= 0) so that NaN falls back too, along with negatives. The upper bound
  // keeps llround inside a 64-bit signed integer, which ends near 9.22e18.
  if (!(value >= 0) || value > 9e18) return fallback;
  return static_cast<std::uint64_t>(std::llround(value));
}

}  // namespace

MediaBudget::Limits MediaBudget::FromSettings() {
  const Limits defaults;
  return Limits{Setting("media_cache_max_files", defaults.max_files), Setting("media_cache_max_bytes", defaults.max_bytes),
                Setting("disk_reserve_bytes", defaults.disk_reserve)};
}

void MediaBudget::Measure(const std::string& data_dir, Limits limits) {
  limits_ = limits;
  const engine::FolderFiles images = engine::CountFolderFiles(data_dir + "/images");
  const engine::FolderFiles videos = engine::CountFolderFiles(data_dir + "/videos");
  files_ = images.count + videos.count;
  bytes_ = images.bytes + videos.bytes;
  in_flight_ = 0;
}

namespace {

// Whether the disk under folder (which may not exist yet: its parent is on
// the same disk) has fewer than bytes + reserve free.
bool LeavesTooLittle(const std::string& folder, std::uint64_t bytes, std::uint64_t reserve) {
  // Climbs to the nearest existing parent: with /d/images not made yet, /d is measured. If the
  // free space cannot be read, the answer is false and nothing is refused on that ground.
  std::string probe = folder;
  while (!engine::DirectoryExists(probe) && probe.find('/') != std::string::npos) probe.erase(probe.rfind('/'));
  const auto free = engine::FreeDiskBytes(probe.empty() ? "/" : probe);
  return free && *free < bytes + reserve;
}

}  // namespace

std::string MediaBudget::DiskReserveReason() const {
  return "it would leave less than " + std::to_string(limits_.disk_reserve) +
         " bytes free on the disk, which are kept for the preferences";
}

std::string MediaBudget::RefuseFetch(const std::string& folder) const {
  // The disk first: a download that could not be kept is not made at all.
  if (LeavesTooLittle(folder, 1, limits_.disk_reserve)) return DiskReserveReason();
  if (files_ >= limits_.max_files)
    return "the media cache holds its limit of " + std::to_string(limits_.max_files) + " files";
  // Counts fetches under way: with a limit of 500, 498 files and 2 fetches refuse a third. Unlike
  // the refusal above, this one can lapse when a fetch ends without a save.
  if (files_ + in_flight_ >= limits_.max_files)
    return "the media cache will hold its limit of " + std::to_string(limits_.max_files) +
           " files once the fetches under way are saved";
  return {};
}

std::string MediaBudget::RefuseSave(const std::string& folder, std::uint64_t bytes) const {
  if (files_ >= limits_.max_files)
    return "the media cache holds its limit of " + std::to_string(limits_.max_files) + " files";
  // Landing exactly on the byte limit is still allowed.
  if (bytes_ + bytes > limits_.max_bytes)
    return "the media cache would pass its limit of " + std::to_string(limits_.max_bytes) + " bytes";
  if (LeavesTooLittle(folder, bytes, limits_.disk_reserve)) return DiskReserveReason();
  return {};
}

}  // namespace app
