/*
 * Fills the panel's header once, at start; a missing label, image, manager or configuration leaves
 * that part untouched.
 */
#include "app/shell/panel_settings.h"

#include "app/shell/bellwick_manager.h"
#include "engine/platform/application.h"
#include "engine/ui/widgets.h"

namespace app {

void PanelSettings::Start() {
  if (title)
    if (auto* text = title->GetComponent<engine::Text>()) text->SetText(engine::Application::ProductName());
  // The manager's bellwickConfig must be set before this runs, as the icon is not fetched again.
  if (icon && BellwickManager::Instance && BellwickManager::Instance->bellwickConfig)
    if (auto* image = icon->GetComponent<engine::Image>()) image->SetSprite(BellwickManager::Instance->bellwickConfig->app_icon);
}

void PanelSettings::Reflect(engine::Reflector& r) {
  r.Object("title", title);
  r.Object("icon", icon);
}

}  // namespace app
