#pragma once
// The more-apps panel builder: two lists of buttons, one per catalogue app,
// in one order shuffled anew at every build, each opening its app's link.
// When an icon is missing it asks the controller for a reload, which builds
// the lists again later.
#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace app {

class CrossPromoPopulate : public engine::Component {
public:
  CT_COMPONENT(CrossPromoPopulate)
  static inline engine::Ref<CrossPromoPopulate> instance;

  engine::Ref<engine::SceneObject> appbutton;         // template: button, icon image on child 0 of child 0, a label
  engine::Ref<engine::SceneObject> panelCrossPromo;   // first list: buttons call OpenURLSettings
  engine::Ref<engine::SceneObject> panelCrossButton;  // second list: buttons call OpenURL
  engine::Ref<engine::SceneObject> buttonScrollRect;  // its horizontal scroll view goes to the right end

  // Rebuilds both lists from the controller's catalogue.
  engine::Routine GetItems();

  void Awake() override;
  void Reflect(engine::Reflector& r) override;
  // What scenarios `call` and the scene binds (engine/core/operation.h).
  using Operations = engine::Operations<
      engine::Op<&CrossPromoPopulate::GetItems>>;

private:
  engine::Routine ScrollToLeft();
  // A copy of the template under parent for catalogue index i; false when
  // its icon was missing.
  bool MakeButton(engine::SceneObject& parent, int i, bool settings_list);
};

}  // namespace app
