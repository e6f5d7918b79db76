#include "app/audio/audio_manager.h"
#include "app/scene/scene_kit.h"
#include "app/scene/sections.h"

namespace app::scene {
namespace {

using engine::SceneObject;
using namespace palette;

// A settings row for a switch: the whole row flips it, and so does its
// icon, which is the switch's own button and shows its state. Returns the
// icon.
SceneObject* SwitchRow(engine::World& world, SceneObject* list, const std::string& row_name, const std::string& label,
                      const std::string& icon_name, const std::string& sprite, const engine::PersistentCall& flip) {
  SceneObject* row = SettingsRow(world, list, row_name, "", label, false);
  OnClick(row).Add(flip);
  SceneObject* icon = IconButton(world, row, icon_name, {{0, 0.5f}, {0, 0.5f}, {92, 0}, {92, 92}}, sprite);
  OnClick(icon).Add(flip);
  return icon;
}

}  // namespace

void BuildAudioSection(engine::World& world, const SceneParts& parts) {
  SceneObject* object = Object(world, parts.canvas, "AudioManager", At(0, 0, 0, 0));
  auto* manager = object->AddComponent<AudioManager>();
  manager->sound_on = engine::SpriteFromAsset("art/icon_sound_on.png");
  manager->sound_off = engine::SpriteFromAsset("art/icon_sound_off.png");
  manager->vibration_on = engine::SpriteFromAsset("art/icon_vibration_on.png");
  manager->vibration_off = engine::SpriteFromAsset("art/icon_vibration_off.png");
  manager->vibrate = true;  // agrees with the starting icon
}

void BuildAudioSwitches(engine::World& world, const SceneParts& parts) {
  auto* manager = parts.canvas->Find("AudioManager")->GetComponent<AudioManager>();
  SceneObject* list = parts.settings_content;
  manager->SoundIcon = SwitchRow(world, list, "SoundRow", "Sound", "SoundIcon", "art/icon_sound_on.png",
                                engine::Call<&AudioManager::Mute>());
  manager->VibrationButton =
      SwitchRow(world, list, "VibrationRow", "Vibration", "VibrationButton", "art/icon_vibration_on.png",
                engine::Call<&AudioManager::Vibration>());
}

}  // namespace app::scene
