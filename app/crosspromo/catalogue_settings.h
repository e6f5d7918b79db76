#pragma once
// The cross-promotion catalogue's settings: the maker's server, the most
// bytes a download takes, and what the media cache may hold.
#include <cstdint>
#include <string>

#include "app/crosspromo/media_budget.h"
#include "engine/platform/setting_group.h"

namespace app {

struct CatalogueSettings {
  std::string server;  // scheme, host and port
  std::int64_t catalogue_max_bytes = 0;
  std::int64_t icon_max_bytes = 0;
  std::int64_t video_max_bytes = 0;
  std::uint64_t media_max_files = 0;
  std::uint64_t media_max_bytes = 0;
  std::uint64_t disk_reserve_bytes = 0;

  MediaBudget::Limits MediaLimits() const { return {media_max_files, media_max_bytes, disk_reserve_bytes}; }

  static void Fields(engine::SettingGroup<CatalogueSettings>& f);
};

}  // namespace app
