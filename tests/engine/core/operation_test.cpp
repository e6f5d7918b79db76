// A class's operations: one row per typed member, its arguments parsed from
// the parameter types, a bad argument an error text that names it.
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace demo {

// The names stand in enumerator order: Cross has the value 1 and "CROSS" sits at index 1. The
// error text for a bad mood lists them in this same order.
enum class Mood { Calm, Cross };
constexpr std::array<std::string_view, 2> kMoodNames = {"CALM", "CROSS"};
// The parameter has no name because only its type matters: it picks this overload. The returned
// span stays valid, since it views a namespace-scope array.
constexpr std::span<const std::string_view> EnumNames(Mood) { return kMoodNames; }

}  // namespace demo

namespace {

// Most members append a piece of text ending in ";" to log, so a test can compare both which
// member ran and the values its arguments became.
class Pet : public engine::Component {
public:
  CT_COMPONENT(Pet)
  std::string log;
  int routines = 0;

  void Feed(const std::string& food, int grams) { log += "Feed " + food + " " + std::to_string(grams) + ";"; }
  // std::to_string writes a float with six decimals, so the argument "1.5" shows up in the log as
  // "1.500000".
  void Purr(float seconds, bool loud) { log += "Purr " + std::to_string(seconds) + (loud ? " loud;" : ";"); }
  // The vector takes every argument after the tune, and may be empty: "scale" alone logs "Sing
  // scale;".
  void Sing(const std::string& tune, std::vector<float> notes) {
    log += "Sing " + tune;
    for (float n : notes) log += " " + std::to_string(static_cast<int>(n));
    log += ";";
  }
  void SetMood(demo::Mood mood) { log += std::string("Mood ") + std::string(engine::NameOf(mood)) + ";"; }
  // The brackets keep an empty string visible: a call with no argument logs "Say [];".
  void Say(std::string words) { log += "Say [" + words + "];"; }
  bool Wake() { return true; }
  // The count goes up inside the coroutine's body, so it shows that the body ran, not just that a
  // routine object was made.
  engine::Routine Nap() {
    ++routines;
    co_return;
  }
  // Left out of Operations on purpose: being a public member is not enough to be callable by name.
  void Hidden() {}

  using Operations = engine::Operations<engine::Op<&Pet::Feed, "food grams">, engine::Op<&Pet::Purr, "seconds loud">,
                                        engine::Op<&Pet::Sing, "tune notes...">, engine::Op<&Pet::SetMood, "mood">,
                                        engine::Op<&Pet::Say, "[words]">, engine::Op<&Pet::Wake>,
                                        engine::Op<&Pet::Nap>>;
};

static_assert(engine::kDeclared<&Pet::Feed>);
static_assert(!engine::kDeclared<&Pet::Hidden>);

TEST(OperationTest, RowsAreTheMembersInOrderWithTheirParameterNames) {
  engine::World world;
  auto* pet = world.CreateObject("pet")->AddComponent<Pet>();
  std::vector<std::string> rows;
  for (const engine::OperationInfo& op : engine::ListOperations(*pet)) rows.push_back(op.name + "(" + op.params + ")");
  EXPECT_EQ(rows, (std::vector<std::string>{"Feed(food grams)", "Purr(seconds loud)", "Sing(tune notes...)",
                                            "SetMood(mood)", "Say([words])", "Wake()", "Nap()"}));
}

struct CallCase {
  std::string name;
  std::vector<std::string> args;
  std::string log;    // what the member did
  std::string error;  // empty: called
};

TEST(OperationTest, ArgumentsAreParsedFromTheParameterTypesAndABadOneIsReported) {
  // Argument numbers in the errors count from 1, surplus arguments are ignored, and operation
  // names are case-sensitive. On an error the expected log is empty, because the member must not
  // run at all.
  const std::vector<CallCase> cases = {
      {"Feed", {"fish", "40"}, "Feed fish 40;", ""},
      {"Feed", {"fish", "40", "extra"}, "Feed fish 40;", ""},
      {"Feed", {"fish", "4x"}, "", "Pet.Feed: argument 2 is not a whole number: \"4x\""},
      {"Feed", {"fish"}, "", "Pet.Feed: missing argument 2"},
      {"Purr", {"1.5", "true"}, "Purr 1.500000 loud;", ""},
      {"Purr", {"1.5", "0"}, "Purr 1.500000;", ""},
      {"Purr", {"nan", "true"}, "", "Pet.Purr: argument 1 is not a number: \"nan\""},
      {"Purr", {"", "true"}, "", "Pet.Purr: argument 1 is not a number: \"\""},
      {"Purr", {"1", "yes"}, "", "Pet.Purr: argument 2 is not true or false: \"yes\""},
      {"Sing", {"scale", "1", "2", "3"}, "Sing scale 1 2 3;", ""},
      {"Sing", {"scale"}, "Sing scale;", ""},
      {"Sing", {"scale", "1", "x"}, "", "Pet.Sing: argument 3 is not a number: \"x\""},
      {"SetMood", {"CROSS"}, "Mood CROSS;", ""},
      {"SetMood", {"cross"}, "", "Pet.SetMood: argument 1 is not one of CALM, CROSS: \"cross\""},
      {"Say", {}, "Say [];", ""},
      {"Say", {"hi"}, "Say [hi];", ""},
      {"Wake", {}, "", ""},
      {"Hidden", {}, "", "Pet has no operation Hidden"},
      {"feed", {"fish", "1"}, "", "Pet has no operation feed"},
  };
  for (const CallCase& c : cases) {
    // A new world for each case, since log only ever grows.
    engine::World world;
    auto* pet = world.CreateObject("pet")->AddComponent<Pet>();
    std::string error;
    const bool called = engine::InvokeOperation(*pet, c.name, c.args, &error);
    EXPECT_EQ(called, c.error.empty()) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(pet->log, c.log) << c.name;
  }
}

TEST(OperationTest, AMemberThatReturnsARoutineRunsAsARoutineOfTheComponent) {
  engine::World world;
  auto* pet = world.CreateObject("pet")->AddComponent<Pet>();
  std::string error;
  EXPECT_TRUE(engine::InvokeOperation(*pet, "Nap", {}, &error)) << error;
  // No frame has been stepped, so the routine's body ran within InvokeOperation itself.
  EXPECT_EQ(pet->routines, 1);
}

}  // namespace
