#pragma once
// The maker's other apps, the one list of them: the name shown under each
// icon, its picture, the setting of its store link (with the link's
// default) and the translator's operation that opens that link. The
// scene's buttons, APPManager's operations and the settings all read this
// table; an app is added or renamed here alone.
#include <array>
#include <cstddef>
#include <utility>

#include "app/translator/app_manager.h"
#include "engine/ui/bound_call.h"

namespace app {

struct MakerApp {
  const char* name;
  const char* art;
  const char* link_key;      // the setting of its store link
  const char* link_default;  // that setting's default
  void (APPManager::*open)();
};

inline constexpr MakerApp kMakerApps[] = {
    {"Tamsel", "art/app_tamsel.png", "link_tamsel", "https://bellwick.example/go/tamsel", &APPManager::LinktoTamsel},
    {"Orvin", "art/app_orvin.png", "link_orvin", "https://bellwick.example/go/orvin", &APPManager::LinktoOrvin},
    {"Pellam", "art/app_pellam.png", "link_pellam", "https://bellwick.example/go/pellam", &APPManager::LinktoPellam},
    {"Drossy", "art/app_drossy.png", "link_drossy", "https://bellwick.example/go/drossy", &APPManager::LinktoDrossy},
};
inline constexpr std::size_t kMakerAppCount = std::size(kMakerApps);

// The persistent call of app i's operation, for a button's click.
inline engine::PersistentCall MakerAppCall(std::size_t i) {
  constexpr auto calls = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<engine::PersistentCall (*)(), kMakerAppCount>{&engine::Call<kMakerApps[I].open>...};
  }(std::make_index_sequence<kMakerAppCount>());
  return calls.at(i)();
}

}  // namespace app
