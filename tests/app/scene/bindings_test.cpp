// Every binding of the scene is typed (the compiler checks its operation);
// the names it records for messages and dumps are the ones scenarios call
// (the component's Reflect rows), with no more arguments than they take.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/i18n/localization.h"
#include "engine/ui/widgets.h"

namespace {

using engine::GameObject;
using engine::PersistentCall;

// Components still being written, which the scene binds to already, with
// the public operations they will declare. Once a component joins the
// scene its own declarations are checked instead; then its entry goes.
const std::map<std::string, std::set<std::string>> kStillToCome = {};

struct Binding {
  std::string where;  // the object's path and the event
  PersistentCall call;
};

void Collect(GameObject& object, std::vector<Binding>& out) {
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

// How many arguments an operation takes at most (-1: any number), from its
// parameter list ("name duration", "clip time pitch...").
int MostArguments(const std::string& params) {
  std::istringstream words(params);
  std::string word;
  int n = 0;
  while (words >> word) {
    if (word.ends_with("...")) return -1;
    ++n;
  }
  return n;
}

// What is wrong with each binding of the world's scene (empty: nothing).
std::vector<std::string> Faults(engine::World& world) {
  std::vector<Binding> bindings;
  Collect(world.root(), bindings);  // every screen, shown or not
  std::vector<std::string> faults;
  for (const Binding& b : bindings) {
    const std::string name = b.call.component + "." + b.call.operation;
    if (engine::Component* component = world.FindComponent(b.call.component)) {
      bool found = false;
      for (const engine::OperationInfo& op : engine::ListOperations(*component)) {
        if (op.name != b.call.operation) continue;
        found = true;
        const int most = MostArguments(op.params);
        if (most >= 0 && static_cast<int>(b.call.args.size()) > most)
          faults.push_back(b.where + ": " + name + " takes at most " + std::to_string(most) + " arguments");
      }
      if (!found) faults.push_back(b.where + ": " + b.call.component + " has no operation " + b.call.operation);
    } else if (auto soon = kStillToCome.find(b.call.component); soon != kStillToCome.end()) {
      if (!soon->second.contains(b.call.operation))
        faults.push_back(b.where + ": " + name + " is not among the operations to come");
    } else {
      faults.push_back(b.where + ": no component " + b.call.component + " for " + name);
    }
  }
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

TEST(BindingsTest, ARecordedNameThatNoComponentDeclaresIsFound) {
  testing_app::AppHarness app;
  app.RunUntil(0.1);
  ASSERT_EQ(Faults(app.world()), std::vector<std::string>{});
  GameObject* close = app.world().FindPath("Canvas/MainScreen/Translator/TranslatorPanel/popup_msg/CloseButton");
  ASSERT_NE(close, nullptr);
  engine::UiEvent& click = close->GetComponent<engine::Button>()->onClick;
  // Records as a call would make them, had its names gone wrong.
  click.Add({"APPManager", "SelectSund", {}, nullptr});
  click.Add({"APPManger", "SelectSound", {}, nullptr});
  click.Add({"RewardVideo", "RewardButon", {}, nullptr});
  click.Add({"APPManager", "PlaySound", {"Happy", "twice"}, nullptr});
  const std::string where = close->Path() + " onClick: ";
  EXPECT_EQ(Faults(app.world()), (std::vector<std::string>{
                                     where + "APPManager has no operation SelectSund",
                                     where + "no component APPManger for APPManger.SelectSound",
                                     where + "RewardVideo has no operation RewardButon",
                                     where + "APPManager.PlaySound takes at most 1 arguments",
                                 }));
}

}  // namespace
