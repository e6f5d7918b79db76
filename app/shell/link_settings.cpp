/*
 * Declares the privacy page's setting and one link setting for each kMakerApps entry, taking key
 * and default from that table.
 */
#include "app/shell/link_settings.h"

#include "app/translator/maker_apps.h"

namespace app {

void LinkSettings::Fields(engine::SettingGroup<LinkSettings>& f) {
  using S = LinkSettings;
  f.Text(&S::privacy_url, "privacy_url", "https://bellwick.example/site/privacy.html", "the privacy-policy page");
  for (std::size_t i = 0; i < kMakerAppCount; ++i) {
    const MakerApp& app = kMakerApps[i];
    f.TextAt(
        [i](S& s) -> std::string& {
          // Grows the list on access, which may move its strings: don't keep an earlier link's
          // reference.
          if (s.maker_links.size() <= i) s.maker_links.resize(i + 1);
          return s.maker_links[i];
        },
        app.link_key, app.link_default, std::string("store link of the maker's app ") + app.name);
  }
}

}  // namespace app
