/*
 * Builds small scenes in a World, steps them frame by frame and compares the calls components
 * receive with exact lists. Recorder components push "id.Event" strings through the global
 * g_events, which the fixture points at its own vector for the length of a test. On an active
 * object a component wakes as soon as it is added, unless a load is open, while Start, Update and
 * the removal of destroyed objects wait for loop_.Step(). Tests that only care about later events
 * therefore clear the vector after setup. The remaining tests cover lookup, copying, reparenting,
 * pausing and button calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/frame_loop.h"
#include "engine/base/log.h"
#include "engine/ui/bound_call.h"
#include "engine/ui/widgets.h"

namespace {

// Null outside a test. Note dereferences it without a check, so it must be set before any Recorder
// gets an event.
std::vector<std::string>* g_events = nullptr;

// Copyable so that Instantiate can duplicate it. A copy keeps the id, and so reports under the
// same name as its template.
class Recorder : public engine::Component {
public:
  CT_COMPONENT_COPYABLE(Recorder)
  explicit Recorder(std::string id = "r") : id_(std::move(id)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  // The event is noted before on_start runs, so whatever the callback causes is listed after this
  // component's "Start".
  void Start() override {
    Note("Start");
    if (on_start) on_start();
  }
  // Off by default, which keeps frame updates out of the lists of tests that only look at waking,
  // starting and destruction.
  void Update() override {
    if (log_updates) Note("Update");
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
  bool log_updates = false;
  int value = 0;
  std::function<void()> on_start;

  // Adds instead of assigning, so a call made twice shows: two calls with 5 would leave 10.
  void Add(int n) { value += n; }
  using Operations = engine::Operations<engine::Op<&Recorder::Add, "n">>;

private:
  void Note(const char* what) { g_events->push_back(id_ + "." + what); }
  std::string id_;
};

class WorldTest : public ::testing::Test {
protected:
  void SetUp() override { g_events = &events_; }
  // The world is cleared while g_events still points at events_, because components may report
  // events as they go. Resetting the pointer first would make Note write through null.
  void TearDown() override {
    world_.Clear();
    g_events = nullptr;
  }
  std::vector<std::string> events_;
  engine::World world_;
  engine::VirtualClock clock_{1, 60};
  // Holds on to world_ and clock_, so it has to be declared after both.
  engine::FrameLoop loop_{world_, clock_};
};

TEST_F(WorldTest, ASceneWakesInCreationOrderThenStartsBeforeTheFirstUpdate) {
  // Until EndLoad nothing wakes, even though both objects are active.
  world_.BeginLoad();
  auto* a = world_.CreateObject("a")->AddComponent<Recorder>("a");
  auto* b = world_.CreateObject("b")->AddComponent<Recorder>("b");
  a->log_updates = b->log_updates = true;
  EXPECT_TRUE(events_.empty());  // fields are set before anything wakes
  world_.EndLoad();
  loop_.Step();
  // Each component gets Awake and OnEnable as a pair before the next one wakes, but all Starts
  // come before the first Update.
  EXPECT_EQ(events_, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "a.Start", "b.Start",
                                               "a.Update", "b.Update"}));
}

TEST_F(WorldTest, AComponentOnAnInactiveObjectWakesWhenItIsFirstShown) {
  engine::SceneObject* o = world_.CreateObject("o");
  // Must come before AddComponent: on an active object the component would wake at once.
  o->SetActive(false);
  o->AddComponent<Recorder>("c");
  loop_.Step();
  EXPECT_TRUE(events_.empty());
  o->SetActive(true);
  loop_.Step();
  o->SetActive(false);
  // OnEnable and OnDisable happen inside SetActive; only Start needed the step.
  EXPECT_EQ(events_, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.Start", "c.OnDisable"}));
}

// Start runs in creation order whatever order the components became ready
// in, including those a Start makes ready further along.
TEST_F(WorldTest, StartsFollowCreationOrderNotTheOrderObjectsWereShown) {
  std::vector<engine::SceneObject*> o;
  std::vector<Recorder*> r;
  for (const char* id : {"a", "b", "c", "d", "e", "x"}) {
    o.push_back(world_.CreateObject(id));
    r.push_back(o.back()->AddComponent<Recorder>(id));
  }
  // Hides b, c, d and x. They woke when they were added, so showing them later gives OnEnable
  // without a second Awake.
  for (int i : {1, 2, 3, 5}) o[static_cast<std::size_t>(i)]->SetActive(false);
  loop_.Step();  // a and e start
  events_.clear();
  Recorder* late = nullptr;
  r[1]->on_start = [&] {
    o[2]->SetActive(true);  // c: later in creation order, starts in this step
    o[0]->SetActive(false);
    o[0]->SetActive(true);  // a: started already, only enabled again
    late = world_.CreateObject("f")->AddComponent<Recorder>("f");  // made now: starts next frame
  };
  // The callback runs before this step's Starts. It shows d before b, yet b must start first.
  loop_.Step([&] {
    o[3]->SetActive(true);
    o[1]->SetActive(true);
    o[5]->SetActive(true);
    world_.Destroy(o[5]);  // shown and destroyed in one frame: never starts
  });
  // First come the three OnEnable events in the order shown. Then b.Start runs its callback, which
  // enables c, toggles a and creates f, all before c.Start and d.Start follow in creation order. x
  // leaves at the end of the frame without a Start, and f has none yet.
  EXPECT_EQ(events_, (std::vector<std::string>{"d.OnEnable", "b.OnEnable", "x.OnEnable", "b.Start", "c.OnEnable",
                                               "a.OnDisable", "a.OnEnable", "f.Awake", "f.OnEnable", "c.Start",
                                               "d.Start", "x.OnDisable", "x.OnDestroy"}));
  events_.clear();
  // Leaves out r[1], which is about to be destroyed, and r[5], whose component went at the end of
  // the last step and must not be touched.
  for (Recorder* each : {r[0], r[2], r[3], r[4]}) each->log_updates = true;
  late->log_updates = true;
  // b's OnDisable and OnDestroy land between the two rounds of updates, as it is removed at the
  // end of the first step.
  world_.Destroy(o[1]);
  loop_.Step();
  loop_.Step();
  // The destroyed one leaves the order of the others as it was.
  EXPECT_EQ(events_, (std::vector<std::string>{"f.Start", "a.Update", "c.Update", "d.Update", "e.Update",
                                               "f.Update", "b.OnDisable", "b.OnDestroy", "a.Update", "c.Update",
                                               "d.Update", "e.Update", "f.Update"}));
}

TEST_F(WorldTest, DestroyIsDeferredToTheEndOfTheFrameAndReferencesNoticeIt) {
  engine::SceneObject* parent = world_.CreateObject("parent");
  engine::SceneObject* child = world_.CreateObject("child", parent);
  auto* r = child->AddComponent<Recorder>("c");
  // Plain pointers would dangle after the second step; a Ref turns false instead and can still be
  // asked.
  engine::Ref<engine::SceneObject> parent_ref(parent);
  engine::Ref<Recorder> component_ref(r);
  loop_.Step();
  world_.Destroy(parent);
  EXPECT_TRUE(parent_ref);  // still there until the frame ends
  EXPECT_TRUE(parent->IsDestroying());
  // The component sits on the child, so destroying the parent hides the whole subtree from lookup
  // at once.
  EXPECT_EQ(world_.FindComponent("Recorder"), nullptr);  // but no longer found
  loop_.Step();
  EXPECT_FALSE(parent_ref);
  EXPECT_FALSE(component_ref);
  EXPECT_EQ(world_.FindPath("parent"), nullptr);
  EXPECT_EQ(events_.back(), "c.OnDestroy");
}

TEST_F(WorldTest, FindByTagSeesOnlyActiveObjects) {
  engine::SceneObject* a = world_.CreateObject("a");
  engine::SceneObject* b = world_.CreateObject("b", a);
  engine::SceneObject* c = world_.CreateObject("c");
  a->SetTag("Player");
  b->SetTag("Player");
  c->SetTag("Player");
  // c carries the tag too, so only its inactive state keeps it out of the result.
  c->SetActive(false);
  EXPECT_EQ(world_.FindObjectsWithTag("Player"), (std::vector<engine::SceneObject*>{a, b}));
  EXPECT_EQ(world_.FindWithTag("Nobody"), nullptr);
}

TEST_F(WorldTest, ACopyOfATemplateBecomesTheLastChildWithItsOwnComponents) {
  engine::SceneObject* host = world_.CreateObject("host");
  world_.CreateObject("first", host);
  engine::SceneObject* tmpl = world_.CreateObject("tmpl");
  tmpl->SetPosition({12, 34});
  tmpl->AddComponent<engine::Image>()->SetColor(engine::Color::Rgba(1, 2, 3));
  engine::SceneObject* label = world_.CreateObject("label", tmpl);
  label->AddComponent<engine::Text>()->SetText("hello");
  tmpl->SetActive(false);

  engine::SceneObject* copy = world_.Instantiate(*tmpl, host);
  ASSERT_EQ(host->childCount(), 2u);
  // "first" holds index 0, so the copy is appended at index 1.
  EXPECT_EQ(host->GetChild(1), copy);
  EXPECT_EQ(copy->rect().position, tmpl->rect().position);
  EXPECT_FALSE(copy->activeSelf());
  copy->GetComponentInChildren<engine::Text>(true)->SetText("changed");
  // The template's label still says "hello", which shows that children and their components are
  // copied, not shared.
  EXPECT_EQ(label->GetComponent<engine::Text>()->text(), "hello");
  EXPECT_EQ(copy->GetComponent<engine::Image>()->color(), engine::Color::Rgba(1, 2, 3));
}

TEST_F(WorldTest, CopiedComponentsWakeAsTheyArriveInTheTree) {
  engine::SceneObject* tmpl = world_.CreateObject("tmpl");
  // Hidden before the Recorder is added, so the template itself never wakes. Any "t" event must
  // then come from the copy.
  tmpl->SetActive(false);
  tmpl->AddComponent<Recorder>("t");
  engine::SceneObject* copy = world_.Instantiate(*tmpl, nullptr);
  EXPECT_TRUE(events_.empty());
  copy->SetActive(true);
  EXPECT_EQ(events_, (std::vector<std::string>{"t.Awake", "t.OnEnable"}));
}

TEST_F(WorldTest, ReparentingMovesToTheEndAndFollowsTheNewParentsActivity) {
  engine::SceneObject* a = world_.CreateObject("a");
  engine::SceneObject* b = world_.CreateObject("b");
  engine::SceneObject* x = world_.CreateObject("x", a);
  world_.CreateObject("y", a);
  x->AddComponent<Recorder>("x");
  b->SetActive(false);
  // x is still active itself; its new parent's state alone disables it, within this call.
  x->SetParent(b);
  EXPECT_EQ(b->GetChild(0), x);
  EXPECT_FALSE(x->activeInHierarchy());
  EXPECT_EQ(events_.back(), "x.OnDisable");
  EXPECT_EQ(x->Path(), "b/x");
  EXPECT_EQ(world_.FindPath("b/x"), x);
  x->SetParent(x);  // refused
  EXPECT_EQ(x->parent(), b);
}

TEST_F(WorldTest, PauseReachesActiveComponents) {
  world_.CreateObject("o")->AddComponent<Recorder>("p");
  engine::SceneObject* hidden = world_.CreateObject("h");
  hidden->AddComponent<Recorder>("h");
  hidden->SetActive(false);
  // Drops the events of setup, including those of the hidden one, so only the pause and resume
  // remain.
  events_.clear();
  world_.SetPaused(true);
  world_.SetPaused(false);
  EXPECT_EQ(events_, (std::vector<std::string>{"p.Pause", "p.Resume"}));
}

// A component no world here has.
class Absent : public engine::Component {
public:
  CT_COMPONENT(Absent)
  void Poke() {}
  using Operations = engine::Operations<engine::Op<&Absent::Poke>>;
};

TEST_F(WorldTest, AButtonCallsItsTypedOperationsAndReportsAMissingTarget) {
  engine::SceneObject* first = world_.CreateObject("t");
  auto* target = first->AddComponent<Recorder>("t");
  auto* button = world_.CreateObject("b")->AddComponent<engine::Button>();
  // The argument is kept as text, "5", and the target as a component name, not as a pointer to one
  // object.
  button->onClick.Add(engine::Call<&Recorder::Add>(5));
  button->onClick.Add(engine::Call<&Absent::Poke>());
  const auto& calls = button->onClick.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].component + "." + calls[0].operation, "Recorder.Add");
  EXPECT_EQ(calls[0].args, std::vector<std::string>{"5"});
  EXPECT_EQ(calls[1].component + "." + calls[1].operation, "Absent.Poke");
  engine::LogCapture log;
  // Click reports true although the second call finds no target; that failure shows only as one
  // error in the log.
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(target->value, 5);
  EXPECT_EQ(log.Count(engine::Channel::Error), 1);
  EXPECT_TRUE(log.Contains(engine::Channel::Error, "Missing target Absent for Poke"));

  // The target goes: the next live one of its type takes the call, even
  // before the frame's end removes the first.
  auto* second = world_.CreateObject("u")->AddComponent<Recorder>("u");
  world_.Destroy(first);
  EXPECT_TRUE(button->Click());
  // target can still be read because no step has run since Destroy. Its value stays 5, while
  // second goes from 0 to 5.
  EXPECT_EQ(target->value, 5);
  EXPECT_EQ(second->value, 5);

  button->SetInteractable(false);
  EXPECT_FALSE(button->Click());
  // Had the refused click gone through, this would be 10.
  EXPECT_EQ(second->value, 5);
}

}  // namespace
