#pragma once
// What the media cache (D/images and D/videos) may hold: a number of files
// and of bytes, and a reserve of free disk space that cached media never
// take, so the preference store keeps room for the user's progress however
// large a catalogue the server sends.
#include <cstdint>
#include <set>
#include <string>

namespace app {

class MediaBudget {
public:
  struct Limits {
    std::uint64_t max_files = 500;
    std::uint64_t max_bytes = std::uint64_t{64} << 20;
    std::uint64_t disk_reserve = std::uint64_t{16} << 20;
  };
  // media_cache_max_files, media_cache_max_bytes and disk_reserve_bytes.
  static Limits FromSettings();

  // Counts what the cache holds now.
  void Measure(const std::string& data_dir, Limits limits);

  // Before a fetch of a file for folder: empty when one more file may come
  // (the disk has more free than its reserve, and the file limit is not
  // reached counting the fetches still in flight), else why not.
  std::string RefuseFetch(const std::string& folder) const;
  void FetchStarted() { ++in_flight_; }
  void FetchEnded() {
    if (in_flight_ > 0) --in_flight_;
  }
  // Before bytes are saved as a new file in folder: empty when they may be,
  // else why not.
  std::string RefuseSave(const std::string& folder, std::uint64_t bytes) const;
  void Saved(std::uint64_t bytes) {
    ++files_;
    bytes_ += bytes;
  }

  // Files the cache would not take (a fetch or a save refused above, or a
  // save that failed). The cache never frees room while the app runs, so
  // asking again is futile: such an entry is shown without its picture
  // rather than reloaded.
  void Refused(const std::string& path) { refused_.insert(path); }
  bool WasRefused(const std::string& path) const { return refused_.contains(path); }
  // Holds its limit of files: no file missing now can come while the app runs.
  bool Full() const { return files_ >= limits_.max_files; }
  // Whether a refusal's reason is said for the first time in this round
  // of fetches: a reason is said once, not for each of hundreds of files.
  bool FirstTimeSaid(const std::string& reason) { return said_.insert(reason).second; }
  // Before a new round of fetches, which asks again.
  void ForgetRefusals() {
    refused_.clear();
    said_.clear();
  }

private:
  std::string DiskReserveReason() const;

  Limits limits_;
  std::uint64_t files_ = 0, bytes_ = 0, in_flight_ = 0;
  std::set<std::string> refused_, said_;
};

}  // namespace app
