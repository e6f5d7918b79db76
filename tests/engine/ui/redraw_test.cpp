// Drawing only what changed: a frame like the one shown is not drawn again,
// draws covered by an opaque one above are skipped without changing the
// picture, and asset pictures are kept at the size they are drawn and let go
// once unseen. Checked on pixels of SDL's software renderer in memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/core/world.h"
#include "engine/host/screenshot.h"
#include "engine/platform/application.h"
#include "engine/ui/widgets.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Color;
using engine::SceneObject;
using engine::PixelImage;
using engine::Rect;
using ui_test::At;
using ui_test::Near;
using ui_test::Rgb;

class RedrawTest : public ui_test::OffscreenSceneTest {
protected:
  PixelImage Redrawn(std::int64_t time_ns = 0) {
    view.Redraw(world, time_ns);
    return view.Pixels();
  }
};

// Every kind of change the screen can show makes a new frame; after it, the
// same scene again draws nothing.
TEST_F(RedrawTest, AnyVisibleChangeIsDrawnAndAnUnchangedSceneIsNot) {
  Panel("Back", {0, 0, 1080, 1920}, Color::Rgba(20, 20, 20));
  engine::Image* box = Panel("Box", {100, 100, 200, 200}, Color::Rgba(255, 0, 0));
  SceneObject* label = Box("Label", {100, 400, 600, 120});
  auto* text = label->AddComponent<engine::Text>();
  text->SetText("Hello");
  auto pixels = std::make_shared<PixelImage>();
  pixels->width = pixels->height = 1;
  pixels->rgba = {0, 255, 0, 255};
  // The painter keeps each object's components while the tree keeps its
  // shape: one added to an object already drawn, or one taken away and
  // another made in its place, must be seen.
  engine::Image* backing = nullptr;
  auto take_away = [&](engine::Component* c) {
    world.Destroy(c);
    world.BeginFrame(1, 0, 0);
    world.RunFrame();
  };
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Change> changes{
      {"colour", [&] { box->SetColor(Color::Rgba(0, 0, 255)); }},
      {"position", [&] { box->sceneObject().SetPosition({300, box->sceneObject().rect().position.y}); }},
      {"size", [&] { box->sceneObject().SetSize({box->sceneObject().rect().size.x, 300}); }},
      {"hidden", [&] { box->sceneObject().SetActive(false); }},
      {"shown", [&] { box->sceneObject().SetActive(true); }},
      {"text", [&] { text->SetText("World"); }},
      {"text colour", [&] { text->SetColor(Color::Rgba(255, 255, 0)); }},
      {"picture", [&] { box->SetSprite(engine::SpriteFromPixels("green", pixels)); }},
      {"fill", [&] {
         box->SetFill(engine::Image::Fill::Horizontal);
         box->SetFillAmount(0.5f);
       }},
      {"a picture added behind the text", [&] {
         backing = label->AddComponent<engine::Image>();
         backing->SetColor(Color::Rgba(0, 128, 255));
       }},
      {"that picture taken away", [&] { take_away(backing); }},
      {"the text taken away and a picture made in its place", [&] {
         take_away(text);
         label->AddComponent<engine::Image>()->SetColor(Color::Rgba(255, 128, 0));
       }},
      {"scale", [&] { box->sceneObject().SetScale({2, 2}); }},
      {"rotation", [&] { box->sceneObject().SetRotation(30); }},
  };
  Draw();
  ASSERT_TRUE(view.LastDrew());
  for (const Change& change : changes) {
    change.make();
    Draw();
    EXPECT_TRUE(view.LastDrew()) << change.what << " was not drawn";
    const PixelImage shown = frame;
    Draw();
    EXPECT_FALSE(view.LastDrew()) << "unchanged after " << change.what << ", yet drawn again";
    EXPECT_EQ(view.Pixels().rgba, shown.rgba) << change.what;
    EXPECT_EQ(Redrawn().rgba, shown.rgba) << "the frame kept after " << change.what << " is not the scene";
  }
}

TEST_F(RedrawTest, DrawsCoveredByAnOpaqueOneAreSkippedAndThePictureIsTheSame) {
  struct Case {
    const char* what;
    Color cover;
    Rect cover_rect;
    int culled;  // of the two small panels below
  };
  const Case cases[] = {
      {"opaque over both", Color::Rgba(0, 0, 255), {0, 0, 1080, 1000}, 2},
      {"opaque over one", Color::Rgba(0, 0, 255), {0, 0, 1080, 480}, 1},
      {"translucent over both", Color{0, 0, 1, 0.5f}, {0, 0, 1080, 1000}, 0},
  };
  for (const Case& c : cases) {
    engine::World scene;
    auto panel = [&](const char* name, Rect r, Color color) {
      SceneObject* o = scene.CreateObject(name);
      o->SetAnchors({0, 0}, {0, 0});
      o->SetPivot({0, 0});
      o->SetPosition({r.x, r.y});
      o->SetSize({r.w, r.h});
      o->AddComponent<engine::Image>()->SetColor(color);
    };
    panel("Red", {100, 100, 200, 200}, Color::Rgba(255, 0, 0));
    panel("Green", {100, 600, 200, 200}, Color::Rgba(0, 255, 0));
    panel("Cover", c.cover_rect, c.cover);
    engine::OffscreenView v(540, 960);
    v.Redraw(scene, 0);
    EXPECT_EQ(v.CulledDraws(), c.culled) << c.what;
    const PixelImage shot = v.Pixels();
    const Rgb red = At(shot, 100, 100), green = At(shot, 100, 350);
    if (c.culled == 2) {
      EXPECT_TRUE(Near(red, {0, 0, 255})) << c.what;
      EXPECT_TRUE(Near(green, {0, 0, 255})) << c.what;
    } else if (c.culled == 1) {
      EXPECT_TRUE(Near(red, {0, 0, 255})) << c.what;
      EXPECT_TRUE(Near(green, {0, 255, 0})) << c.what;
    } else {
      EXPECT_TRUE(Near(red, {128, 0, 127})) << c.what;  // blended over what lies below
      EXPECT_TRUE(Near(green, {0, 128, 127})) << c.what;
    }
  }
}

class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ct_redraw_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

// A 540 x 960 picture of four coloured quarters: red, green / blue, white.
void WriteQuarters(const std::string& path) {
  engine::World art;
  auto quarter = [&](const char* name, Rect r, Color color) {
    SceneObject* o = art.CreateObject(name);
    o->SetAnchors({0, 0}, {0, 0});
    o->SetPivot({0, 0});
    o->SetPosition({r.x, r.y});
    o->SetSize({r.w, r.h});
    o->AddComponent<engine::Image>()->SetColor(color);
  };
  quarter("TopLeft", {0, 0, 540, 960}, Color::Rgba(255, 0, 0));
  quarter("TopRight", {540, 0, 540, 960}, Color::Rgba(0, 255, 0));
  quarter("BottomLeft", {0, 960, 540, 960}, Color::Rgba(0, 0, 255));
  quarter("BottomRight", {540, 960, 540, 960}, Color::Rgba(255, 255, 255));
  std::string error;
  ASSERT_TRUE(engine::RenderToPng(art, 540, 960, path, &error)) << error;
}

// Drawn smaller than it is, at two sizes, and after it has been let go.
TEST_F(RedrawTest, PicturesDrawnSmallerLookTheSameAndComeBackAfterBeingLetGo) {
  TempDir dir;
  WriteQuarters(dir.path() + "/quarters.png");
  engine::Application::SetAssetsDir(dir.path());
  engine::Image* small = Panel("Small", {0, 0, 400, 400}, Color{});
  small->SetSprite(engine::SpriteFromAsset("quarters.png"));
  engine::Image* large = Panel("Large", {400, 800, 600, 600}, Color{});
  large->SetSprite(small->sprite());
  auto check = [&](const char* when) {
    // Quarter centres of each copy: 100 and 300 of the small one's 400.
    EXPECT_TRUE(Near(Canvas(100, 100), {255, 0, 0})) << when;
    EXPECT_TRUE(Near(Canvas(300, 100), {0, 255, 0})) << when;
    EXPECT_TRUE(Near(Canvas(100, 300), {0, 0, 255})) << when;
    EXPECT_TRUE(Near(Canvas(300, 300), {255, 255, 255})) << when;
    EXPECT_TRUE(Near(Canvas(550, 950), {255, 0, 0})) << when;
    EXPECT_TRUE(Near(Canvas(850, 1250), {255, 255, 255})) << when;
  };
  large->sceneObject().SetActive(false);
  Draw(0);
  EXPECT_TRUE(Near(Canvas(100, 100), {255, 0, 0}));
  EXPECT_TRUE(Near(Canvas(300, 300), {255, 255, 255}));
  large->sceneObject().SetActive(true);  // the same picture at a second size
  Draw(1'000'000'000);
  check("at two sizes");

  // Unseen for longer than the pictures are kept, then shown again.
  small->sceneObject().SetActive(false);
  large->sceneObject().SetActive(false);
  Draw(2'000'000'000);
  const int held = view.CachedTextures();
  for (std::int64_t t = 2'500'000'000; t <= 70'000'000'000; t += 500'000'000) Draw(t);
  EXPECT_LT(view.CachedTextures(), held) << "a picture unseen for a minute is still held";
  small->sceneObject().SetActive(true);
  large->sceneObject().SetActive(true);
  Draw(71'000'000'000);
  check("decoded again");
}

// Pictures kept at drawn size are cached between renderers: a second view
// draws the same pixels from the cache without the PNG being decoded (its
// pixels replaced by a different picture of the same size and time would
// show), a changed file is decoded afresh, and a damaged or cut entry is
// ignored.
TEST_F(RedrawTest, APictureCacheGivesTheSamePixelsAndNeverAStaleOrBrokenPicture) {
  TempDir dir;
  const std::string png = dir.path() + "/quarters.png", cache = dir.path() + "/cache";
  WriteQuarters(png);
  engine::Application::SetAssetsDir(dir.path());
  engine::Image* picture = Panel("Picture", {0, 0, 400, 400}, Color{});
  picture->SetSprite(engine::SpriteFromAsset("quarters.png"));
  view.SetPictureCache(cache);
  Draw();
  const PixelImage decoded = frame;
  namespace fs = std::filesystem;
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(cache)) entries.push_back(e.path());
  ASSERT_EQ(entries.size(), 1u) << "the picture drawn smaller was not cached";

  auto fresh = [&](const char* when) {
    engine::OffscreenView again{540, 960};
    again.SetPictureCache(cache);
    again.Draw(world, 0);
    const PixelImage got = again.Pixels();
    EXPECT_TRUE(got.rgba == decoded.rgba) << when;
    return got;
  };
  fresh("from the cache");

  // The cached pixels are what is drawn: the same picture darkened in the
  // entry is drawn dark (so the PNG was not decoded).
  const auto original_entry = [&] {
    std::ifstream in(entries[0], std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  {
    std::string dark = original_entry;
    for (std::size_t i = dark.size() - 200 * 200 * 4; i < dark.size(); ++i) dark[i] = 0;  // 200 x 200 pixels
    std::ofstream(entries[0], std::ios::binary | std::ios::trunc) << dark;
    engine::OffscreenView again{540, 960};
    again.SetPictureCache(cache);
    again.Draw(world, 0);
    EXPECT_FALSE(again.Pixels().rgba == decoded.rgba) << "the cache entry was not used";
  }

  // Damaged entries: cut short, one byte too many, a different header.
  for (const auto& damaged : {original_entry.substr(0, original_entry.size() - 1), original_entry + "x",
                              "not a picture" + original_entry}) {
    std::ofstream(entries[0], std::ios::binary | std::ios::trunc) << damaged;
    fresh("a damaged entry");
  }

  // A changed file (another size, another time) is never drawn from the
  // old entry.
  std::ofstream(entries[0], std::ios::binary | std::ios::trunc) << original_entry;
  {
    engine::World art;
    auto* o = art.CreateObject("All", nullptr);
    o->SetAnchors({0, 0}, o->rect().anchor_max);
    o->SetAnchors(o->rect().anchor_min, {1, 1});
    o->AddComponent<engine::Image>()->SetColor(Color::Rgba(0, 0, 255));
    std::string error;
    ASSERT_TRUE(engine::RenderToPng(art, 540, 960, png, &error)) << error;
  }
  engine::OffscreenView again{540, 960};
  again.SetPictureCache(cache);
  again.Draw(world, 0);
  frame = again.Pixels();
  EXPECT_TRUE(Near(Canvas(100, 100), {0, 0, 255})) << "a stale cache entry was drawn";
}

// The picture cache's folder and entries are its own: a linked folder is
// replaced by a folder (nothing lands where it pointed), and an entry or a
// part file that is a link is neither read nor written through.
TEST_F(RedrawTest, ThePictureCacheNeitherReadsNorWritesThroughASymbolicLink) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string png = dir.path() + "/quarters.png", cache = dir.path() + "/cache",
                    elsewhere = dir.path() + "/elsewhere";
  WriteQuarters(png);
  engine::Application::SetAssetsDir(dir.path());
  engine::Image* picture = Panel("Picture", {0, 0, 400, 400}, Color{});
  picture->SetSprite(engine::SpriteFromAsset("quarters.png"));
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, cache);
  view.SetPictureCache(cache);
  Draw();
  const PixelImage decoded = frame;
  EXPECT_FALSE(fs::is_symlink(cache));
  EXPECT_TRUE(fs::is_empty(elsewhere)) << "written through the linked folder";
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(cache)) entries.push_back(e.path());
  ASSERT_EQ(entries.size(), 1u);

  // The entry, darkened, elsewhere and linked in its place, and a link
  // where the next write's part file goes.
  std::string dark = [&] {
    std::ifstream in(entries[0], std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  for (std::size_t i = dark.size() - 200 * 200 * 4; i < dark.size(); ++i) dark[i] = 0;
  std::ofstream(elsewhere + "/entry", std::ios::binary) << dark;
  std::ofstream(elsewhere + "/victim") << "victim";
  fs::remove(entries[0]);
  fs::create_symlink(elsewhere + "/entry", entries[0]);
  fs::create_symlink(elsewhere + "/victim", entries[0].string() + ".part");
  engine::OffscreenView again{540, 960};
  again.SetPictureCache(cache);
  again.Draw(world, 0);
  EXPECT_TRUE(again.Pixels().rgba == decoded.rgba) << "the linked entry was read";
  EXPECT_FALSE(fs::is_symlink(entries[0])) << "the entry written again replaces the link";
  std::ifstream victim(elsewhere + "/victim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "victim");
}

// The first frame's texts are cached between renderers too: a second
// view's first frame draws them from the cache (an entry's pixels changed
// would show), the first 32 texts of later frames are written and no more,
// and a damaged entry or one for a font file since changed is never drawn.
TEST_F(RedrawTest, TheFirstFramesTextsComeFromTheCacheAndNeverAStaleOrBrokenEntry) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string cache = dir.path() + "/cache", font = dir.path() + "/fonts/Comfortaa-Regular.ttf";
  fs::create_directories(dir.path() + "/fonts");
  fs::copy_file(engine::Application::AssetsDir() + "/fonts/Comfortaa-Regular.ttf", font);
  engine::Application::SetAssetsDir(dir.path());
  Panel("Back", {0, 0, 1080, 1920}, Color::Rgba(20, 20, 20));
  auto* label = Box("Label", {100, 100, 800, 300})->AddComponent<engine::Text>();
  label->SetText("Hello");
  label->SetFontSize(80);
  const auto uncached = [&] {
    engine::OffscreenView plain{540, 960};
    plain.Draw(world, 0);
    return plain.Pixels();
  };
  const auto cached = [&] {
    engine::OffscreenView again{540, 960};
    again.SetPictureCache(cache);
    again.Draw(world, 0);
    return again.Pixels();
  };
  const PixelImage made = uncached();
  view.SetPictureCache(cache);
  Draw();
  EXPECT_TRUE(frame.rgba == made.rgba);
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(cache)) entries.push_back(e.path());
  ASSERT_EQ(entries.size(), 1u) << "the first frame's text was not cached";
  EXPECT_TRUE(cached().rgba == made.rgba) << "from the cache";

  const std::string original = [&] {
    std::ifstream in(entries[0], std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  // Magic line, key line, 16 digits of size, then the pixels.
  const std::size_t pixels_at = original.find('\n', original.find('\n') + 1) + 1 + 16;
  ASSERT_LT(pixels_at, original.size());
  std::string blank = original;
  std::fill(blank.begin() + static_cast<std::ptrdiff_t>(pixels_at), blank.end(), '\0');
  std::ofstream(entries[0], std::ios::binary | std::ios::trunc) << blank;
  EXPECT_FALSE(cached().rgba == made.rgba) << "the cache entry was not used";

  for (const auto& damaged :
       {original.substr(0, original.size() - 1), original + "x", "not a text" + original, blank.substr(0, pixels_at)}) {
    std::ofstream(entries[0], std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_TRUE(cached().rgba == made.rgba) << "a damaged entry";
  }

  // Texts first drawn in later frames are written too, up to 32 of them
  // (so a screen shown again needs no font), and no more: a text that keeps
  // changing churns the folder little.
  const auto entry_count = [&] {
    std::size_t count = 0;
    for (const auto& e : fs::directory_iterator(cache)) count += e.is_regular_file() ? 1 : 0;
    return count;
  };
  for (int i = 0; i < 40; ++i) {
    label->SetText("Later " + std::to_string(i));
    Draw();
  }
  EXPECT_EQ(entry_count(), 33u) << "the first frame's text and the first 32 later ones";

  // The font file changed (here a byte longer): the blank entry for the old
  // one is never drawn.
  label->SetText("Hello");
  std::ofstream(entries[0], std::ios::binary | std::ios::trunc) << blank;
  std::ofstream(font, std::ios::binary | std::ios::app) << '\0';
  EXPECT_TRUE(cached().rgba == uncached().rgba) << "a stale entry was drawn";
}

// A picture under an opaque one is not decoded while covered (only its
// header is read, for its size); once uncovered it is drawn as it is.
TEST_F(RedrawTest, APictureUnderAnOpaqueOneIsDecodedOnlyOnceUncovered) {
  TempDir dir;
  WriteQuarters(dir.path() + "/quarters.png");
  WriteQuarters(dir.path() + "/hidden.png");
  engine::Application::SetAssetsDir(dir.path());
  engine::Image* shown = Panel("Shown", {0, 0, 400, 400}, Color{});
  shown->SetSprite(engine::SpriteFromAsset("quarters.png"));
  engine::Image* under = Panel("Under", {0, 800, 400, 400}, Color{});
  under->SetSprite(engine::SpriteFromAsset("hidden.png"));
  engine::Image* cover = Panel("Cover", {0, 700, 1080, 600}, Color::Rgba(0, 128, 0));
  Draw();
  EXPECT_TRUE(Near(Canvas(100, 900), {0, 128, 0}));
  EXPECT_TRUE(Near(Canvas(100, 100), {255, 0, 0}));
  cover->sceneObject().SetActive(false);
  Draw();
  EXPECT_TRUE(Near(Canvas(100, 900), {255, 0, 0}));
  EXPECT_TRUE(Near(Canvas(300, 1100), {255, 255, 255}));

  // Covered again with a new picture under it; its file goes before it is
  // uncovered, so only a read while covered would draw it.
  engine::LogCapture log;
  under->SetSprite(engine::SpriteFromAsset("gone.png"));
  WriteQuarters(dir.path() + "/gone.png");
  cover->sceneObject().SetActive(true);
  Draw();
  std::filesystem::remove(dir.path() + "/gone.png");
  cover->sceneObject().SetActive(false);
  Draw();
  bool missed = false;
  for (const auto& line : log.Find(engine::Channel::Warning, "image "))
    missed |= line.text.find("gone.png") != std::string::npos;
  EXPECT_TRUE(missed) << "the covered picture was read while covered";
  EXPECT_TRUE(Near(Canvas(100, 900), {0, 0, 0}));
}

}  // namespace

// A scroll view's tiles outside its clip are left out of the list; that
// changes no pixel: a tile scrolled in is drawn, and a child reaching into
// the view from a tile outside it keeps the tile's tint (a disabled
// button's shade), as it does when the tile is inside.
TEST_F(RedrawTest, TilesOutsideAScrollViewAreLeftOutWithoutChangingThePicture) {
  Panel("Back", {0, 0, 1080, 1920}, Color::Rgba(20, 20, 20));
  SceneObject* view_box = Box("View", {0, 0, 1080, 600});
  view_box->AddComponent<engine::ScrollRect>();
  SceneObject* list = Box("List", {0, 0, 1080, 6000}, view_box);
  for (int i = 0; i < 60; ++i) {
    engine::Image* tile = Panel("Tile", {0, i * 100.0f, 1080, 100}, Color::Rgba(4 * i, 100, 200), list);
    auto* label = Box("Label", {0, 0, 1080, 100}, &tile->sceneObject())->AddComponent<engine::Text>();
    label->SetText("Tile " + std::to_string(i));
  }
  // A disabled button below the view whose child lies inside it.
  SceneObject* button = Box("Button", {0, 900, 200, 100}, view_box);
  button->AddComponent<engine::Image>()->SetColor(Color::Rgba(255, 255, 255));
  button->AddComponent<engine::Button>()->SetInteractable(false);
  engine::Image* reach = Panel("Reach", {0, -800, 100, 100}, Color::Rgba(255, 255, 255), button);  // canvas y 100
  Draw();
  const Rgb reach_outside = Canvas(50, 150);
  EXPECT_FALSE(Near(reach_outside, {255, 255, 255})) << "a disabled button's child is shaded";
  EXPECT_TRUE(Near(Canvas(800, 350), {12, 100, 200}));
  // The button inside the view, its child at the same place.
  button->SetPosition({button->rect().position.x, 400});
  reach->sceneObject().SetPosition({reach->sceneObject().rect().position.x, -300});
  Draw();
  EXPECT_TRUE(Near(Canvas(50, 150), reach_outside, 0)) << "the child of a left-out tile lost its tint";
  // Scrolled by 5,000 units: tiles 50 to 55 show.
  list->SetPosition({list->rect().position.x, -5000});
  Draw();
  EXPECT_TRUE(Near(Canvas(800, 250), {4 * 52, 100, 200}));
  EXPECT_EQ(Redrawn().rgba, frame.rgba) << "the kept frame is not the scene";
}

namespace {

// A long list in a scroll view: rows scrolled out of view cost no draw, a
// change out of view draws nothing, and scrolling rows into and out of view
// redraws only the view, with the very pixels of a whole frame.
TEST_F(RedrawTest, RowsOutOfAScrollViewAreLeftOutYetEveryScrollIsDrawnRight) {
  Panel("Back", {0, 0, 1080, 1920}, Color::Rgba(20, 20, 20));
  SceneObject* view_box = Box("List", {100, 200, 600, 400});
  auto* scroll = view_box->AddComponent<engine::ScrollRect>();
  SceneObject* content = Box("Content", {0, 0, 600, 200 * 100}, view_box);
  scroll->SetContent(content);
  std::vector<engine::Image*> rows;
  std::vector<engine::Text*> labels;
  for (int i = 0; i < 100; ++i) {
    engine::Image* row = Panel("Row", {0, 200.0f * i, 600, 180}, Color::Rgba(40 + i, 120, 200 - i), content);
    auto* label = Box("Label", {20, 20, 560, 140}, &row->sceneObject())->AddComponent<engine::Text>();
    label->SetText("Row " + std::to_string(i));
    rows.push_back(row);
    labels.push_back(label);
  }
  Draw();
  ASSERT_TRUE(view.LastDrew());
  const int listed = view.DrawCalls();
  EXPECT_LT(listed, 20) << "rows out of view were drawn";

  rows[50]->SetColor(Color::Rgba(255, 0, 0));
  labels[60]->SetText("Changed");
  Draw();
  EXPECT_FALSE(view.LastDrew()) << "a change out of view drew a frame";

  struct Scroll {
    const char* what;
    float to;  // vertical position, 1 the top
  };
  const Scroll scrolls[] = {{"by part of a row", 0.999f},
                            {"a row into view", 0.99f},
                            {"back to the top", 1.0f},
                            {"to the changed rows", 0.49f},
                            {"to the end", 0.0f}};
  for (const Scroll& s : scrolls) {
    scroll->SetVerticalNormalizedPosition(s.to);
    Draw();
    EXPECT_TRUE(view.LastDrew()) << s.what << " was not drawn";
    EXPECT_LT(view.RedrawnPixels(), 540 * 960) << s.what << " redrew more than the list";
    EXPECT_EQ(frame.rgba, Redrawn().rgba) << "scrolled " << s.what << ", the frame is not the scene";
  }
}

}  // namespace
