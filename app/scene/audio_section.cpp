#include "app/audio/audio_manager.h"
#include "app/scene/scene_kit.h"
#include "app/scene/sections.h"

namespace app::scene {
namespace {

using engine::Color;
using engine::GameObject;

const Color kPrimary = Color::Rgba(255, 138, 61);
const Color kWhite = Color::Rgba(255, 255, 255);

// A settings row: the switch's name on the left, its icon button on the
// right. Returns the icon button, which carries the image the switch swaps.
GameObject* SwitchRow(engine::World& world, GameObject* list, const std::string& row_name, const std::string& label,
                      const std::string& icon_name, const std::string& sprite, const std::string& operation) {
  GameObject* row = Object(world, list, row_name, At(0.5f, 0, 760, 150));
  AddImage(row, "art/button.png", kPrimary);
  GameObject* text = Label(world, row, "Label", {{0, 0}, {1, 1}, {-60, 0}, {-200, 0}}, label, 52, kWhite);
  text->GetComponent<engine::Text>()->align = engine::Text::Align::Left;
  text->GetComponent<engine::Text>()->bold = true;
  GameObject* icon = ButtonObject(world, row, icon_name, {{1, 0.5f}, {1, 0.5f}, {-90, 0}, {110, 110}}, sprite, kWhite);
  Bind(icon, "AudioManager", operation);
  return icon;
}

}  // namespace

void BuildAudioSection(engine::World& world, const SceneParts& parts) {
  GameObject* object = Object(world, parts.canvas, "AudioManager", At(0, 0, 0, 0));
  auto* manager = object->AddComponent<AudioManager>();
  manager->sound_on = engine::SpriteFromAsset("art/icon_sound_on.png");
  manager->sound_off = engine::SpriteFromAsset("art/icon_sound_off.png");
  manager->vibration_on = engine::SpriteFromAsset("art/icon_vibration_on.png");
  manager->vibration_off = engine::SpriteFromAsset("art/icon_vibration_off.png");
  manager->vibrate = true;  // agrees with the starting icon

  GameObject* list = parts.settings_content;
  if (!list) return;
  manager->SoundIcon =
      SwitchRow(world, list, "SoundRow", "Sound", "SoundIcon", "art/icon_sound_on.png", "Mute");
  manager->VibrationButton =
      SwitchRow(world, list, "VibrationRow", "Vibration", "VibrationButton", "art/icon_vibration_on.png", "Vibration");
  // Exit stays the list's last row.
  if (GameObject* exit = list->Find("ExitButton")) exit->SetParent(list);
}

}  // namespace app::scene
