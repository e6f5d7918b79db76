/*
 * Declares the catalogue's settings, tying each member to its key, default and help text, and each
 * number to a lowest and highest value as well. Sizes are written as shifts by 20, which count in
 * units of 1,048,576 bytes: 8 << 20 is 8,388,608.
 */
#include "app/crosspromo/catalogue_settings.h"

namespace app {

void CatalogueSettings::Fields(engine::SettingGroup<CatalogueSettings>& f) {
  using S = CatalogueSettings;
  // The bounds carry the members' own types: signed for the download limits, unsigned for the
  // cache limits.
  constexpr std::int64_t kMostDownload = 1'000'000'000'000;
  constexpr std::uint64_t kMostCache = 1'000'000'000'000'000'000;
  f.Text(&S::server, "crosspromo_server", "https://bellwick.example",
         "the maker's web server of the cross-promotion catalogue (scheme, host and port)");
  f.Integer(&S::catalogue_max_bytes, "catalogue_max_bytes", std::int64_t{1} << 20, std::int64_t{1}, kMostDownload,
            "most bytes of the catalogue document a download takes");
  f.Integer(&S::icon_max_bytes, "icon_max_bytes", std::int64_t{8} << 20, std::int64_t{1}, kMostDownload,
            "most bytes of a catalogue icon a download takes");
  f.Integer(&S::video_max_bytes, "video_max_bytes", std::int64_t{64} << 20, std::int64_t{1}, kMostDownload,
            "most bytes of a catalogue video a download takes");
  // Zero is in range for the cache limits, whereas the download limits start at 1.
  f.Integer(&S::media_max_files, "media_cache_max_files", std::uint64_t{500}, std::uint64_t{0},
            std::uint64_t{1'000'000'000}, "most icons and videos the cross-promotion media cache keeps");
  f.Integer(&S::media_max_bytes, "media_cache_max_bytes", std::uint64_t{64} << 20, std::uint64_t{0}, kMostCache,
            "most bytes the cross-promotion media cache keeps");
  f.Integer(&S::disk_reserve_bytes, "disk_reserve_bytes", std::uint64_t{16} << 20, std::uint64_t{0}, kMostCache,
            "free disk space that cached media never take, kept for the preferences (the user's progress)");
}

}  // namespace app
