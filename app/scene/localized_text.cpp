#include "app/scene/localized_text.h"

#include "engine/i18n/localization.h"
#include "engine/ui/widgets.h"

namespace app {

// At Start rather than Awake: a label on a panel that is hidden at launch
// is looked up when it is first shown, in the language chosen by then.
void LocalizedText::Start() {
  std::string text = engine::Localization::Current().Lookup(source);
  if (auto* field = sceneObject().GetComponent<engine::InputField>())
    field->SetPlaceholder(std::move(text));
  else if (auto* label = sceneObject().GetComponent<engine::Text>())
    label->SetText(std::move(text));
}

void LocalizedText::Reflect(engine::Reflector& r) {
  r.Value("source", [this] { return source; });
}

}  // namespace app
