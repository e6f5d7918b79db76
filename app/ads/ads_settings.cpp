/*
 * Ties each member of AdsSettings to its settings key, its default and its help text, for the
 * settings system to read.
 */
#include "app/ads/ads_settings.h"

namespace app {

void AdsSettings::Fields(engine::SettingGroup<AdsSettings>& f) {
  using S = AdsSettings;
  f.Text(&S::keywords, "ads_keywords", "cats", "the one keyword of every ad request");
  f.Text(&S::test_device_id, "test_device_id", "5D3A9C17E2B84F60A1C7D9E03B6F2A48...",
         "the hashed id of the test device the consent SDK's debug settings name");
}

}  // namespace app
