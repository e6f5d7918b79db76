#pragma once
// The app's screen states, as BellwickManager keeps them. Their printed
// names are the app's own ("state GAME" in traces, "CURRENT STATE: GAME"
// on Back, `call BellwickManager.SetAppStates GAME` in scenarios).
#include <array>
#include <span>
#include <string_view>

namespace app {

enum class AppState { None, Splash, Menu, Game, Settings, PetWarning, RateUs, Gallery, RibbonOpen };

// In the enum's order; None, before the splash, prints as nothing.
inline constexpr std::array<std::string_view, 9> kAppStateNames = {
    "", "SPLASH", "MENU", "GAME", "SETTINGS", "PETWARNING", "RATEUS", "GALLERY", "RIBBON_OPEN"};
constexpr std::span<const std::string_view> EnumNames(AppState) { return kAppStateNames; }

}  // namespace app
