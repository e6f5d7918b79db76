// Every binding of the scene is typed: the compiler checks that its
// operation is a row of its class's Operations (what scenarios call) and
// that its arguments fit. What it cannot check is that the scene, as built
// in each language, has a live component of that class for the call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_harness.h"
#include "engine/core/scene_object.h"
#include "engine/ui/bound_call.h"
#include "engine/core/world.h"
#include "engine/i18n/localization.h"
#include "engine/ui/widgets.h"

namespace {

using engine::SceneObject;
using engine::PersistentCall;

struct Binding {
  std::string where;  // the object's path and the event
  PersistentCall call;
};

void Collect(SceneObject& object, std::vector<Binding>& out) {
  auto add = [&](const char* event, const engine::UiEvent& e) {
    for (const PersistentCall& call : e.calls()) out.push_back({object.Path() + " " + event, call});
  };
  for (const auto& c : object.components()) {
    if (auto* button = dynamic_cast<engine::Button*>(c.get())) add("onClick", button->onClick);
    if (auto* trigger = dynamic_cast<engine::EventTrigger*>(c.get())) {
      add("onPointerDown", trigger->onPointerDown);
      add("onPointerUp", trigger->onPointerUp);
    }
    if (auto* field = dynamic_cast<engine::InputField*>(c.get())) add("onValueChanged", field->onValueChanged);
  }
  for (const auto& child : object.children()) Collect(*child, out);
}

// What is wrong with each binding of the world's scene (empty: nothing).
std::vector<std::string> Faults(engine::World& world) {
  std::vector<Binding> bindings;
  Collect(world.root(), bindings);  // every screen, shown or not
  std::vector<std::string> faults;
  for (const Binding& b : bindings)
    if (!b.call.reaches || !b.call.reaches(world))
      faults.push_back(b.where + ": no component " + b.call.component + " for " + b.call.component + "." +
                       b.call.operation);
  if (bindings.empty()) faults.push_back("the scene has no bindings at all");
  return faults;
}

TEST(BindingsTest, EveryBindingInEveryLanguageNamesADeclaredOperation) {
  std::vector<std::string> languages;
  {
    testing_app::AppHarness app;
    languages = engine::Localization::Current().Languages();
  }
  ASSERT_FALSE(languages.empty());
  for (const std::string& language : languages) {
    testing_app::HarnessOptions options;
    options.settings = {{"language", language}};
    testing_app::AppHarness app(options);
    app.RunUntil(0.1);  // awake and started: what components build at start is there too
    EXPECT_EQ(Faults(app.world()), std::vector<std::string>{}) << language;
  }
}

// A component class that the app's scene has no part of.
class Elsewhere : public engine::Component {
public:
  CT_COMPONENT(Elsewhere)
  void Wave() {}
  using Operations = engine::Operations<engine::Op<&Elsewhere::Wave>>;
};

TEST(BindingsTest, ABindingToAClassTheSceneLacksIsFound) {
  testing_app::AppHarness app;
  app.RunUntil(0.1);
  ASSERT_EQ(Faults(app.world()), std::vector<std::string>{});
  SceneObject* close = app.world().FindPath("Canvas/MainScreen/Translator/TranslatorPanel/popup_msg/CloseButton");
  ASSERT_NE(close, nullptr);
  close->GetComponent<engine::Button>()->onClick.Add(engine::Call<&Elsewhere::Wave>());
  EXPECT_EQ(Faults(app.world()),
            std::vector<std::string>{close->Path() + " onClick: no component Elsewhere for Elsewhere.Wave"});
}

}  // namespace
