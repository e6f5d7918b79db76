#pragma once
// What the parts of AdmobManager (admob_*.cpp, one per ad format and one
// for consent) share: the ad units, the loading overlay, error texts.
#include <optional>
#include <string>

#include "app/shell/bellwick_manager.h"
#include "sdk/ads/ad_types.h"

namespace app::admob {

inline const BellwickConfig* Config() {
  return BellwickManager::Instance ? BellwickManager::Instance->bellwickConfig.get() : nullptr;
}

inline void HideLoadingCanvas() {
  if (BellwickManager::Instance && BellwickManager::Instance->LoadingCanvas)
    BellwickManager::Instance->LoadingCanvas->SetActive(false);
}

// An ad that took the screen starts the interstitial pacing anew.
inline void ResetPacing() {
  if (BellwickManager::Instance) BellwickManager::Instance->ResetPacing();
}

inline std::string Text(const std::optional<sdk::ads::AdError>& error) {
  return error ? error->GetMessage() : std::string();
}

}  // namespace app::admob
