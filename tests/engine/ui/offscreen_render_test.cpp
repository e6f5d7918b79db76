// Drawing of the user-interface model, checked on pixels drawn by SDL's
// software renderer into memory with no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/core/world.h"
#include "engine/host/screenshot.h"
#include "engine/platform/application.h"
#include "engine/base/log.h"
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

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// The fixture's frame is 540 by 960 pixels, half the canvas in each direction. Canvas() takes
// canvas units, while At() takes pixels of the image it is given.
class OffscreenTest : public ui_test::OffscreenSceneTest {
protected:
  // Pixels of a canvas area that differ from `background`.
  int Ink(Rect area, Rgb background) {
    // Halves the area to get frame pixels and leaves out the right and bottom edges, so areas that
    // touch do not count a pixel twice. The tolerance of 40 keeps faint smoothing at the edges of
    // glyphs from counting as ink.
    int n = 0;
    for (int y = static_cast<int>(area.y / 2); y < static_cast<int>((area.y + area.h) / 2); ++y)
      for (int x = static_cast<int>(area.x / 2); x < static_cast<int>((area.x + area.w) / 2); ++x)
        if (!Near(At(frame, x, y), background, 40)) ++n;
    return n;
  }
};

TEST_F(OffscreenTest, AnImageFillsItsRectangleAndTheLetterboxStaysBlack) {
  Panel("Red", {0, 0, 1080, 1920}, Color::Rgba(255, 0, 0));
  Panel("Square", {100, 100, 200, 200}, Color::Rgba(0, 0, 255));
  Draw();
  EXPECT_TRUE(Near(Canvas(10, 10), kRed));
  EXPECT_TRUE(Near(Canvas(200, 200), {0, 0, 255}));
  EXPECT_TRUE(Near(Canvas(320, 200), kRed));

  // The height still gives a scale of 0.5, so the picture is 540 wide and (600 - 540) / 2 = 30
  // remains on each side. Pixel 40 is then canvas x 20, left of the blue square.
  engine::OffscreenView wide(600, 960);  // 30 px bars left and right
  wide.Draw(world);
  const PixelImage w = wide.Pixels();
  EXPECT_TRUE(Near(At(w, 10, 480), kBlack));
  EXPECT_TRUE(Near(At(w, 590, 480), kBlack));
  EXPECT_TRUE(Near(At(w, 40, 480), kRed));
}

TEST_F(OffscreenTest, ColourTintsAndAlphaBlendsOverWhatLiesBelow) {
  Panel("Red", {0, 0, 1080, 1920}, Color::Rgba(255, 0, 0));
  Panel("HalfBlue", {0, 0, 400, 400}, Color{0, 0, 1, 0.5f});
  Panel("Invisible", {500, 0, 400, 400}, Color{0, 1, 0, 0});
  Draw();
  // Half of the blue and half of the red below it: 255 * 0.5 is 127.5, which may round either way.
  EXPECT_TRUE(Near(Canvas(200, 200), {128, 0, 127}));
  EXPECT_TRUE(Near(Canvas(700, 200), kRed));
}

TEST_F(OffscreenTest, FillAmountCutsTheImageByItsFillMethod) {
  struct Case {
    engine::Image::Fill fill;
    std::vector<std::pair<engine::Vec2, bool>> points;  // canvas point, drawn
  };
  // The image spans 200..600 on both axes; fill amount 0.25.
  const Case cases[] = {
      {engine::Image::Fill::Horizontal, {{{250, 400}, true}, {{350, 400}, false}, {{550, 400}, false}}},
      {engine::Image::Fill::Vertical, {{{400, 550}, true}, {{400, 450}, false}, {{400, 250}, false}}},
      // Clockwise from straight up: the top-right quarter.
      {engine::Image::Fill::Radial, {{{500, 300}, true}, {{300, 300}, false}, {{500, 500}, false}, {{300, 500}, false}}},
      {engine::Image::Fill::None, {{{250, 250}, true}, {{550, 550}, true}}},
  };
  engine::Image* image = Panel("Bar", {200, 200, 400, 400}, Color::Rgba(255, 255, 255));
  // Set once and kept while the loop changes the method. A quarter of 400 is 100, so Horizontal
  // draws x 200 to 300 from the left, Vertical draws y 500 to 600 from the bottom, and None
  // ignores the amount.
  image->SetFillAmount(0.25f);
  for (const Case& c : cases) {
    image->SetFill(c.fill);
    Draw();
    for (const auto& [p, drawn] : c.points)
      EXPECT_TRUE(Near(Canvas(p.x, p.y), drawn ? kWhite : kBlack))
          << "fill " << static_cast<int>(c.fill) << " at " << p.x << "," << p.y;
  }
  image->SetFill(engine::Image::Fill::Horizontal);
  // An amount of zero must leave nothing at all, so the point tested is only 5 units inside the
  // left edge.
  image->SetFillAmount(0);
  Draw();
  EXPECT_TRUE(Near(Canvas(205, 400), kBlack));
}

TEST_F(OffscreenTest, ButtonsLookDarkerWhilePressedAndGreyedWhenNotInteractable) {
  struct Case {
    bool interactable, pressed;
    Rgb expected;
    Rgb child;  // drawn over the button with the same look
  };
  // Pressed is 255 * 0.7, about 179, and the child has the same value because the look is applied
  // to it once and not multiplied down the tree. When not interactable, a grey of about 198 at
  // half alpha gives 99 over black, and over that 99 the child gives 99 + 49.5, about 149.
  const Case cases[] = {
      {true, false, kWhite, kWhite},
      {true, true, {179, 179, 179}, {179, 179, 179}},  // darker
      {false, false, {99, 99, 99}, {149, 149, 149}},   // grey at half alpha
  };
  engine::Image* image = Panel("Button", {0, 0, 400, 400}, Color::Rgba(255, 255, 255));
  SceneObject* label = Box("Label", {100, 100, 200, 200}, &image->sceneObject());
  // The label's image gets no colour, so the expected values rely on the default being white.
  label->AddComponent<engine::Image>();
  auto* button = image->sceneObject().AddComponent<engine::Button>();
  for (const Case& c : cases) {
    button->SetInteractable(c.interactable);
    button->SetPressed(c.pressed);
    Draw();
    EXPECT_TRUE(Near(Canvas(50, 50), c.expected)) << c.interactable << c.pressed;
    EXPECT_TRUE(Near(Canvas(200, 200), c.child)) << "its children share the look";
  }
}

TEST_F(OffscreenTest, InactiveObjectsAndDisabledImagesAreNotDrawn) {
  Panel("Hidden", {0, 0, 200, 200}, Color::Rgba(255, 255, 255))->sceneObject().SetActive(false);
  // The parent draws nothing itself. Its child stays active in its own right and must vanish only
  // because the parent is inactive.
  SceneObject* parent = Box("HiddenParent", {200, 0, 200, 200});
  Panel("Child", {0, 0, 200, 200}, Color::Rgba(255, 255, 255), parent);
  parent->SetActive(false);
  Panel("Disabled", {400, 0, 200, 200}, Color::Rgba(255, 255, 255))->SetEnabled(false);
  // Proves that the frame was drawn; without it an empty picture would pass the checks for black.
  Panel("Shown", {600, 0, 200, 200}, Color::Rgba(255, 255, 255));
  Draw();
  for (float x : {100.0f, 300.0f, 500.0f}) EXPECT_TRUE(Near(Canvas(x, 100), kBlack)) << x;
  EXPECT_TRUE(Near(Canvas(700, 100), kWhite));
}

TEST_F(OffscreenTest, ScrollViewsClipAndMoveTheirContent) {
  engine::Image* viewport = Panel("View", {100, 100, 400, 400}, Color::Rgba(0, 0, 255));
  SceneObject* content = Box("Content", {0, 0, 400, 1200}, &viewport->sceneObject());
  Panel("Top", {0, 0, 400, 300}, Color::Rgba(255, 0, 0), content);
  Panel("Bottom", {0, 900, 400, 300}, Color::Rgba(0, 255, 0), content);
  auto* scroll = viewport->sceneObject().AddComponent<engine::ScrollRect>();
  scroll->SetContent(content);
  // Drawn before any position is set, so this also checks that a new scroll view starts at the
  // top: Top covers y 100 to 400, and the viewport's blue shows from 400 to 500.
  Draw();
  EXPECT_TRUE(Near(Canvas(300, 200), kRed));
  EXPECT_TRUE(Near(Canvas(300, 450), {0, 0, 255}));
  EXPECT_TRUE(Near(Canvas(300, 700), kBlack)) << "content below the viewport is clipped";

  // The content is 1200 tall in a view of 400, which leaves a range of 800. Bottom starts at 100 +
  // 900 = 1000 and so ends up at 200.
  scroll->SetVerticalNormalizedPosition(0);  // moved up by 800: Bottom at 200..500
  Draw();
  EXPECT_TRUE(Near(Canvas(300, 300), {0, 255, 0}));
  EXPECT_TRUE(Near(Canvas(300, 150), {0, 0, 255}));
  EXPECT_TRUE(Near(Canvas(300, 50), kBlack)) << "content above the viewport is clipped";
}

TEST_F(OffscreenTest, DecodedPixelsAreDrawnScaledAndKeepTheirAspectWhenAsked) {
  auto pixels = std::make_shared<PixelImage>();
  pixels->width = 2;
  pixels->height = 1;
  // Four bytes per pixel in the order red, green, blue, alpha, so two pixels need exactly eight.
  pixels->rgba = {255, 0, 0, 255, 0, 255, 0, 255};  // red | green
  // The default colour acts as a neutral tint, so the pixels come out as they were given.
  engine::Image* image = Panel("Icon", {0, 0, 400, 400}, Color{});
  image->SetSprite(engine::SpriteFromPixels("icon", pixels));
  Draw();
  EXPECT_TRUE(Near(Canvas(100, 300), kRed));
  EXPECT_TRUE(Near(Canvas(300, 300), {0, 255, 0}));

  // The picture becomes 400 by 200 and is centred, covering y 100 to 300. That leaves y 50 empty
  // and y 200 red.
  image->SetPreserveAspect(true);  // 2:1 in a square: a band through the middle
  Draw();
  EXPECT_TRUE(Near(Canvas(100, 50), kBlack));
  EXPECT_TRUE(Near(Canvas(100, 200), kRed));

  // A new picture, possibly at the freed one's address, is not mistaken for it.
  image->SetSprite(nullptr);
  // The sprite was taken off the image first, so this drops the test's own hold on the pixels
  // before the next picture is allocated. The new one also has the same name and size, so neither
  // tells the two apart.
  pixels.reset();
  auto blue = std::make_shared<PixelImage>();
  blue->width = 2;
  blue->height = 1;
  blue->rgba = {0, 0, 255, 255, 0, 0, 255, 255};
  image->SetSprite(engine::SpriteFromPixels("icon", blue));
  Draw();
  EXPECT_TRUE(Near(Canvas(100, 200), {0, 0, 255}));
}

// Both kinds of broken picture must be harmless to the frame and leave one line each in the log,
// naming the picture.
TEST_F(OffscreenTest, MalformedPixelsAndMissingAssetsDrawNothingAndWarnOnce) {
  engine::LogCapture log;
  auto bad = std::make_shared<PixelImage>();
  bad->width = 100;
  bad->height = 100;
  // A picture of 100 by 100 needs 40000 bytes. Drawing it from these 10 would read far past the
  // end of the buffer.
  bad->rgba.resize(10);
  Panel("Bad", {0, 0, 400, 400}, Color{})->SetSprite(engine::SpriteFromPixels("broken_icon", bad));
  Panel("Missing", {400, 0, 400, 400}, Color{})->SetSprite(engine::SpriteFromAsset("art/not_there.png"));
  Draw();
  // The second frame meets the same bad pictures again; the counts below must stay at one, or a
  // running program would log them every frame.
  Draw();
  EXPECT_TRUE(Near(Canvas(200, 200), kBlack));
  EXPECT_TRUE(Near(Canvas(600, 200), kBlack));
  EXPECT_EQ(log.Count(engine::Channel::Warning, "image broken_icon"), 1);
  const auto missing = log.Find(engine::Channel::Warning, "image ");
  int named = 0;
  // Looks for the path anywhere in the line, so the test does not fix what stands between the word
  // and the path.
  for (const auto& line : missing) named += line.text.find("art/not_there.png") != std::string::npos;
  EXPECT_EQ(named, 1);
}

TEST_F(OffscreenTest, TextIsDrawnInItsColourAndAlignedInItsRectangle) {
  auto* left = Box("Left", {0, 0, 1080, 200})->AddComponent<engine::Text>();
  left->SetText("Olá");
  left->SetAlign(engine::Text::Align::Left);
  left->SetColor(Color::Rgba(255, 255, 255));
  auto* right = Box("Right", {0, 300, 1080, 200})->AddComponent<engine::Text>();
  right->SetText("Olá");
  right->SetAlign(engine::Text::Align::Right);
  right->SetColor(Color::Rgba(255, 0, 0));
  Draw();
  // The far side of each label is checked as well, since ink on the near side alone would also fit
  // a text that spans the whole width.
  EXPECT_GT(Ink({0, 0, 300, 200}, kBlack), 50);
  EXPECT_EQ(Ink({780, 0, 300, 200}, kBlack), 0);
  EXPECT_EQ(Ink({0, 300, 300, 200}, kBlack), 0);
  EXPECT_GT(Ink({780, 300, 300, 200}, kBlack), 50);
  // The right label's ink is red.
  int red = 0;
  // The right label's area in frame pixels: canvas x 780 to 1080 and y 300 to 500, halved. Ink()
  // only tells that something differs from black, so the colour needs its own count. Smoothed
  // edges are darker than pure red, hence the low minimum.
  for (int y = 150; y < 250; ++y)
    for (int x = 390; x < 540; ++x)
      if (Near(At(frame, x, y), kRed, 10)) ++red;
  EXPECT_GT(red, 10);
}

// Even with both bundled files unreadable some font has to be found, and each bad file must be
// reported once.
TEST_F(OffscreenTest, CorruptBundledFontsFallBackToAnotherFontAndTextStaysVisible) {
  struct Case {
    const char* name;
    bool corrupt_regular;
    bool corrupt_bold;
  } cases[] = {{"regular corrupt", true, false}, {"bold corrupt", false, true}, {"both corrupt", true, true}};
  // The intact fonts are copied from here, so a case spoils only its own copies.
  const std::filesystem::path real = std::filesystem::path(CT_SOURCE_ASSETS) / "fonts";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The process id keeps test programs that run side by side apart. The three cases share this
    // one path, so each must remove it at its end: copy_file without options fails when the target
    // already exists.
    const std::filesystem::path assets =
        std::filesystem::temp_directory_path() / ("ct-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(assets / "fonts");
    const auto place = [&](const char* file, bool corrupt) {
      if (corrupt)
        std::ofstream(assets / "fonts" / file) << "not a font at all, only some text where the tables should be";
      else
        std::filesystem::copy_file(real / file, assets / "fonts" / file);
    };
    place("Comfortaa-Regular.ttf", c.corrupt_regular);
    place("Comfortaa-Bold.ttf", c.corrupt_bold);
    // Has to come before the view and the texts are made, so that they find this directory and not
    // the usual one.
    engine::Application::SetAssetsDir(assets.string());
    // Starts capturing before anything can load a font and outlives the scope below, so no warning
    // is missed.
    engine::LogCapture log;
    {
      engine::World texts;
      // A view of its own, made while the changed directory is in force. The scope ends its life
      // before the directory is reset and deleted.
      engine::OffscreenView fresh{540, 960};
      for (const bool bold : {false, true}) {
        SceneObject* o = texts.CreateObject(bold ? "Bold" : "Regular");
        o->SetAnchors({0, 0}, {0, 0});
        o->SetPivot({0, 0});
        // The bold line sits 300 lower, so each weight has its own area to be checked in.
        o->SetPosition({0, bold ? 300.0f : 0.0f});
        o->SetSize({1080, 200});
        auto* text = o->AddComponent<engine::Text>();
        text->SetText("Olá");
        text->SetBold(bold);
        text->SetAlign(engine::Text::Align::Left);
        text->SetColor(Color::Rgba(255, 255, 255));
      }
      fresh.Draw(texts, 0);
      // Ink() reads the fixture's frame, so the picture of this view has to be put there first.
      frame = fresh.Pixels();
      EXPECT_GT(Ink({0, 0, 300, 200}, kBlack), 50) << "regular text vanished";
      EXPECT_GT(Ink({0, 300, 300, 200}, kBlack), 50) << "bold text vanished";
    }
    // One warning for each corrupt file, naming it.
    EXPECT_EQ(log.Count(engine::Channel::Warning, "font "), int{c.corrupt_regular} + int{c.corrupt_bold});
    if (c.corrupt_regular) {
      EXPECT_TRUE(log.Count(engine::Channel::Warning, "font " + (assets / "fonts" / "Comfortaa-Regular.ttf").string()) == 1);
    }
    // Undoes SetAssetsDir before the directory goes, so that no later test looks for assets in a
    // deleted path.
    engine::Application::Reset();
    std::filesystem::remove_all(assets);
  }
}

TEST_F(OffscreenTest, WrappedTextBreaksIntoLinesWithinItsWidth) {
  auto* text = Box("Para", {0, 0, 300, 1000})->AddComponent<engine::Text>();
  text->SetText("uma frase longa que não cabe numa linha");
  text->SetAlign(engine::Text::Align::TopLeft);
  text->SetColor(Color::Rgba(255, 255, 255));
  Draw();
  // The area starts at y 150, below the first line, so ink here means that the text was broken.
  EXPECT_GT(Ink({0, 150, 300, 200}, kBlack), 20) << "a second line";
  EXPECT_EQ(Ink({300, 0, 780, 1000}, kBlack), 0) << "nothing beyond the width";
  // Wrapping was on without being asked for. With it off, the text runs out of its 300 wide box
  // and is not cut there.
  text->SetWrap(false);
  Draw();
  EXPECT_GT(Ink({300, 0, 780, 100}, kBlack), 20) << "one long line";
}

TEST_F(OffscreenTest, InputFieldsShowThePlaceholderAndABlinkingCaretWhileFocused) {
  auto* field = Box("Field", {0, 0, 1080, 120})->AddComponent<engine::InputField>();
  field->SetPlaceholder("Your message");
  // The text component on the same object lends the field its colour only. Its own string must not
  // show, which the empty strip with the caret off confirms further down.
  auto* style = field->sceneObject().AddComponent<engine::Text>();
  style->SetColor(Color::Rgba(255, 255, 255));
  style->SetText("ignored");
  Draw();
  const int placeholder = Ink({0, 0, 1080, 120}, kBlack);
  EXPECT_GT(placeholder, 50);
  // White at half alpha over black is about 128, so a red value above 200 would mean that the
  // placeholder was drawn at full strength.
  int bright = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 540; ++x) bright += At(frame, x, y).r > 200;
  EXPECT_EQ(bright, 0) << "the placeholder is half-transparent";

  // With no placeholder and no text, the caret is the only thing that can leave ink in the strip
  // at the left.
  field->SetPlaceholder("");
  field->SetFocused(true);
  Draw(0);  // caret on
  EXPECT_GT(Ink({0, 0, 60, 120}, kBlack), 10);
  // The argument is the time that drives the blink, so the test picks the phase itself and does
  // not wait.
  Draw(600'000'000);  // caret off
  EXPECT_EQ(Ink({0, 0, 60, 120}, kBlack), 0);

  field->SetText("abc");
  Draw(0);
  EXPECT_GT(Ink({0, 0, 1080, 120}, kBlack), 50);
}

TEST_F(OffscreenTest, ASliderShowsItsValueWithTheFillAndAKnob) {
  SceneObject* bar = Box("Bar", {100, 900, 800, 40});
  engine::Image* fill = Panel("Fill", {0, 0, 800, 40}, Color::Rgba(0, 255, 0), bar);
  // The knob has no image component; being the slider's handle is enough to have it drawn, in
  // white.
  SceneObject* knob = Box("Knob", {0, 0, 80, 80}, bar);
  knob->SetPivot({0.5f, 0.5f});  // centred on the value
  auto* slider = bar->AddComponent<engine::Slider>();
  slider->SetFillObject(&fill->sceneObject());
  slider->SetHandle(knob);
  slider->SetRange(0, 10);
  // Half of the range puts the value at 100 + 400 = 500, so the fill covers x 100 to 500. The knob
  // reaches from y 880 to 960, which is why y 890 is white although the bar begins at 900.
  slider->SetValue(5);
  Draw();
  EXPECT_TRUE(Near(Canvas(200, 920), {0, 255, 0}));
  EXPECT_TRUE(Near(Canvas(800, 920), kBlack)) << "fill follows the value";
  EXPECT_TRUE(Near(Canvas(500, 900), kWhite)) << "the knob sits at the value";
  EXPECT_TRUE(Near(Canvas(500, 890), kWhite));
  EXPECT_TRUE(Near(Canvas(455, 885), kBlack)) << "round, not square";
}

TEST_F(OffscreenTest, RotationTurnsAnImageAboutItsPivot) {
  engine::Image* bar = Panel("Needle", {540, 960, 40, 400}, Color::Rgba(255, 255, 255));
  // The position stays at 540, 960 when the pivot changes, so that point becomes the centre of the
  // needle. Upright it covers y 760 to 1160; turned by 90 degrees it covers x 340 to 740, which
  // swaps the results at the two points.
  bar->sceneObject().SetPivot({0.5f, 0.5f});
  bar->sceneObject().SetRotation(90);
  Draw();
  EXPECT_TRUE(Near(Canvas(540 + 150, 960), kWhite));
  EXPECT_TRUE(Near(Canvas(540, 960 + 150), kBlack));
}

// Owns a directory of its own for the length of a test and deletes it with everything in it.
class TempDir {
public:
  TempDir() {
    // mkdtemp writes the final name over the X characters, so the pattern has to be a buffer that
    // can be changed and not a literal.
    std::string pattern = (std::filesystem::temp_directory_path() / "ct_render_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    // A destructor must not throw, so file errors go into `ec` and are ignored; a leftover
    // directory is no reason to fail a test.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

TEST_F(OffscreenTest, RenderToPngWritesAPictureThatReadsBackAsTheSameFrame) {
  // Declared first and therefore destroyed last, after the world that refers to the picture in it.
  TempDir dir;
  Panel("Red", {0, 0, 540, 1920}, Color::Rgba(255, 0, 0));
  Panel("Blue", {540, 0, 540, 1920}, Color::Rgba(0, 0, 255));
  std::string error;
  const std::string png = dir.path() + "/shot.png";
  ASSERT_TRUE(engine::RenderToPng(world, 540, 960, png, &error)) << error;

  // Drawn again as an asset sprite over the whole canvas, it matches.
  engine::World shown;
  // Asset names are looked up under this directory, so the sprite below is named by its file name
  // alone.
  engine::Application::SetAssetsDir(dir.path());
  SceneObject* o = shown.CreateObject("Shot");
  // The two calls each change one anchor and pass the other through, ending at 0, 0 and 1, 1. With
  // a size of zero the object then covers the canvas exactly.
  o->SetAnchors({0, 0}, o->rect().anchor_max);
  o->SetAnchors(o->rect().anchor_min, {1, 1});
  o->SetSize({0, 0});
  o->AddComponent<engine::Image>()->SetSprite(engine::SpriteFromAsset("shot.png"));
  view.Draw(shown, 0);
  const PixelImage back = view.Pixels();
  // The colours meet at canvas x 540, which is pixel 270, so 100 and 440 lie well inside each
  // half.
  EXPECT_TRUE(Near(At(back, 100, 480), kRed));
  EXPECT_TRUE(Near(At(back, 440, 480), {0, 0, 255}));
}

TEST_F(OffscreenTest, RenderToPngReportsABadSizeOrAnUnwritablePath) {
  std::string error;
  EXPECT_FALSE(engine::RenderToPng(world, 0, 960, "/tmp/never.png", &error));
  EXPECT_NE(error.find("/tmp/never.png"), std::string::npos) << error;
  // The same string is used again, but it must now hold the second path, so a message left over
  // from the first call would not pass.
  EXPECT_FALSE(engine::RenderToPng(world, 540, 960, "/nonexistent-dir/shot.png", &error));
  EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos) << error;
}

}  // namespace
