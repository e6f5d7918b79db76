#pragma once
// Parts of the main scene built by their own subsystems' builders, called
// inside the scene's load after the coordinator exists. Each adds its
// objects under `parts.canvas` (drawing order is the order of the calls)
// and its rows to the settings list.
#include <string>

#include "engine/core/world.h"

namespace app {
struct AppSettings;
}

namespace app::scene {

struct SceneParts {
  engine::SceneObject* canvas = nullptr;            // the full-screen canvas
  engine::SceneObject* screen = nullptr;            // the main screen under the canvas
  engine::SceneObject* settings = nullptr;          // the settings screen (SettingsMenu)
  engine::SceneObject* settings_content = nullptr;  // the settings screen's scrolling list
  const AppSettings* values = nullptr;             // the settings read at start (never null)
};

// Controls of the translator screen that open panels built later.
struct TranslatorOpeners {
  engine::SceneObject* pet_warning = nullptr;   // opens PetWarning
  engine::SceneObject* reward_offer = nullptr;  // opens the reward offer panel
};

// A row of the settings list: an icon, a label and, for rows that open
// something, an arrow. The row is a button.
engine::SceneObject* SettingsRow(engine::World& world, engine::SceneObject* list, const std::string& name,
                                const std::string& icon, const std::string& source, bool arrow);

// The audio manager, before the components that play sounds.
void BuildAudioSection(engine::World& world, const SceneParts& parts);
// The sound and vibration rows of the settings list.
void BuildAudioSwitches(engine::World& world, const SceneParts& parts);
// The translator screen, the soundboard, the music tracks and the tabs.
TranslatorOpeners BuildTranslatorSection(engine::World& world, const SceneParts& parts);
// The rating and feedback panels under one container (the coordinator's
// RateUsPanel) and the two settings rows that open them. Returns the
// container.
engine::SceneObject* BuildFeedbackSection(engine::World& world, const SceneParts& parts);
// The visitor counter (Track).
void BuildCounter(engine::World& world, const SceneParts& parts);
// The more-games ribbon (CP_Ribbon), out of sight until its tween slides it
// in. Returns it.
engine::SceneObject* BuildRibbon(engine::World& world, const SceneParts& parts);
// The more-apps panel inside the settings screen and its settings row.
void BuildMoreAppsPanel(engine::World& world, const SceneParts& parts);
// The house banner and house interstitial with their controller.
void BuildHouseAds(engine::World& world, const SceneParts& parts);
// The reward offer panel. Returns it.
engine::SceneObject* BuildRewardPanel(engine::World& world, const SceneParts& parts);
// The overlay shown for the second before an interstitial (ADLOAD).
// Returns it.
engine::SceneObject* BuildAdOverlay(engine::World& world, const SceneParts& parts);

}  // namespace app::scene
