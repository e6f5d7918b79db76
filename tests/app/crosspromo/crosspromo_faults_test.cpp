// A catalogue with every kind of bad entry, an error status instead of a
// catalogue, a malformed cache document: each handled, nothing written
// outside the data folder, never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/crosspromo/crosspromo_support.h"
#include "engine/platform/application.h"
#include "engine/storage/preference_store.h"
#include "engine/ui/missing_picture.h"
#include "engine/storage/test_files.h"
#include "support/maker_server.h"
#include "support/pictures.h"

namespace {

namespace fs = std::filesystem;
using crosspromo_test::CountInfo;
using crosspromo_test::Promo;
using crosspromo_test::Slurp;
using crosspromo_test::Spit;
using engine::Channel;
using testing_app::AppHarness;
using testing_app::HarnessOptions;

const std::string kCataloguePath = "/crosspromo/" + engine::Application::PackageId() + ".json";

class CrossPromoFaults : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(root);
    fs::create_directories(dir / "state");
    testing_support::MakerServerOptions o;
    o.state_dir = dir / "state";
    o.root = root;
    o.https = false;
    server = std::make_unique<testing_support::MakerServer>(o);
    ASSERT_TRUE(server->ok()) << server->why_not();
    Spit(root + "/icons/good.png", testing_support::EncodePng(8, 8));
    Spit(root + "/icons/garbage.png", "<html>this is no picture</html>");
  }
  std::string Url(const std::string& path) const { return server->http() + path; }
  std::unique_ptr<AppHarness> Start(const std::string& time = "2026-01-01 12:00:00") const {
    HarnessOptions options;
    options.settings = {{"device_time", time}, {"crosspromo_server", server->http()}};
    options.data_dir = data;
    return std::make_unique<AppHarness>(options);
  }
  // Every file below the scratch folder outside the data folder and the
  // server's own folders.
  std::set<std::string> StrayFiles() const {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      const std::string p = e.path().string();
      if (p.starts_with(data + "/") || p.starts_with(root) || p.starts_with((dir / "state").string())) continue;
      if (!e.is_directory()) out.insert(p);
    }
    return out;
  }

  ct_test::ScratchDir scratch;
  fs::path dir = scratch.path();
  std::string root = (dir / "site").string();
  std::string data = (dir / "home" / "a" / "data").string();
  std::unique_ptr<testing_support::MakerServer> server;
};

TEST_F(CrossPromoFaults, BadEntriesAreHandledOneByOne) {
  const std::string good = Url("/icons/good.png");
  Spit(root + kCataloguePath, R"({"Items": [
    {"icon": ")" + good + R"(", "link": "https://x.example/alpha", "name": "Alpha"},
    {"icon": ")" + Url("/icons/none.png") + R"(", "link": "https://x.example/missing", "name": "Missing"},
    {"icon": ")" + Url("/icons/slow.png") + R"(", "link": "https://x.example/slow", "name": "Slow"},
    {"icon": "", "link": "https://x.example/noicon", "name": "NoIcon"},
    {"icon": ")" + Url("/icons/cut.png") + R"(", "link": "https://x.example/cut", "name": "Cut"},
    {"icon": ")" + Url("/icons/garbage.png") + R"(", "link": "https://x.example/garbage", "name": "Garbage"},
    {"icon": ")" + good + R"(", "video": ")" + good + R"(", "link": "https://x.example/up", "name": "../../x"},
    {"icon": ")" + good + R"(", "link": "https://x.example/ab", "name": "a/b"},
    {"icon": ")" + good + R"(", "link": "https://x.example/dots", "name": ".."},
    {"icon": ")" + good + R"(", "link": "https://x.example/empty", "name": ""},
    {"icon": ")" + good + R"(", "link": "https://x.example/nl", "name": "two\nlines"}
  ], "extra": 1})");
  Spit(root + "/icons/slow.png", testing_support::EncodePng(4, 4));
  Spit(root + "/faults.json", R"({"cut": ["/icons/cut.png"]})");

  auto app = Start();
  app->At(0, "latency " + Url("/icons/slow.png") + " 4");  // slower than the load routine's 3 s
  app->RunUntil(3.1);  // loaded at 3.05 s; the panel builds at 3.15 s
  if (HasFailure()) std::printf("%s", crosspromo_test::LogText(*app).c_str());

  // The files: safe names, inside their folders; no file for failed fetches.
  std::set<std::string> images;
  for (const auto& e : fs::directory_iterator(data + "/images")) images.insert(e.path().filename().string());
  EXPECT_EQ(images, (std::set<std::string>{"Alpha.png", "Garbage.png", ".._.._x.png", "a_b.png", "__.png", "_.png",
                                           "two_lines.png"}));
  EXPECT_TRUE(fs::exists(data + "/videos/.._.._x.mp4"));
  EXPECT_EQ(StrayFiles(), std::set<std::string>{});
  // The 404 and the cut body: an error line each with the address.
  int missing_lines = 0, cut_lines = 0;
  for (const auto& line : app->log().Find(Channel::Error)) {
    if (line.text.ends_with("URL: " + Url("/icons/none.png"))) {
      ++missing_lines;
      EXPECT_TRUE(line.text.starts_with("HTTP/1.1 404")) << line.text;
    }
    if (line.text.ends_with("URL: " + Url("/icons/cut.png"))) ++cut_lines;
  }
  EXPECT_EQ(missing_lines, 1);
  EXPECT_EQ(cut_lines, 1);

  // The first load: the slow icon still missing.
  auto shown = [&] {
    std::string s;
    for (const auto& sprite : Promo().sprites) s += sprite ? 'I' : '-';
    return s;
  };
  EXPECT_EQ(shown(), "I----" "IIIIII");  // the garbage icon as the placeholder
  app->RunUntil(3.5);
  EXPECT_EQ(CountInfo(*app, Channel::Warning, "RETRY CROSSPROMO"), 1);
  EXPECT_GE(CountInfo(*app, Channel::Warning, "IMG IS NULL"), 4);
  EXPECT_EQ(CountInfo(*app, Channel::Warning, "Directory does not exist: "), 1);  // the entry without icon
  // A forged line cannot come through a name: the newline is in no log line.
  for (const auto& line : app->log().lines()) EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text;

  // The reload (10 s, then 3 s) shows the slow icon; the others stay missing
  // and the panel keeps asking for reloads.
  app->RunUntil(16.2);  // reloaded at 16.15 s, rebuilt at 16.25 s
  EXPECT_EQ(shown(), "I-I--" "IIIIII");
  app->RunUntil(16.5);
  EXPECT_EQ(CountInfo(*app, Channel::Warning, "RETRY CROSSPROMO"), 2);
  EXPECT_EQ(CountInfo(*app, Channel::Info, "CrossPromo Complete"), 0);
  // The buttons still open each app's own link, also for the hostile names.
  crosspromo_test::ShowWithAncestors(crosspromo_test::Builder().panelCrossPromo.Get());
  for (const auto& child : crosspromo_test::Builder().panelCrossPromo->children()) {
    const std::string name = crosspromo_test::FirstLabel(*child)->text;
    child->GetComponent<engine::Button>()->Click();
    std::string link;
    for (const auto& entry : Promo().data)
      if (entry.name == name) link = entry.link.value_or("");
    EXPECT_EQ(app->Traces("open URL ").back(), "open URL " + link) << name;
  }
}

// An icon that arrived but will not decode still gets a display image, the
// missing-picture placeholder, so the first load completes and the panel
// asks for no reload; the size check still comes before any decoding.
TEST_F(CrossPromoFaults, AnIconThatWillNotDecodeShowsThePlaceholderAndTheLoadCompletes) {
  const std::string png = testing_support::EncodePng(32, 32);
  const struct {
    const char* name;
    std::string body;
    const char* reason;
  } cases[] = {
      {"Page", "<html>502 Bad Gateway</html>", "not a PNG or JPEG picture"},
      {"Huge", testing_support::WithClaimedSize(png, 8192, 8192), "more than 4096 on a side"},
      {"Cut", png.substr(0, png.size() / 2), "cannot decode the picture"},
  };
  std::string items = R"({"icon": ")" + Url("/icons/good.png") + R"(", "link": "https://x.example/good", "name": "Good"})";
  for (const auto& c : cases) {
    Spit(root + "/icons/" + c.name + ".png", c.body);
    items += R"(, {"icon": ")" + Url(std::string("/icons/") + c.name + ".png") + R"(", "link": "https://x.example/", "name": ")" +
             c.name + R"("})";
  }
  Spit(root + kCataloguePath, R"({"Items": [)" + items + "]}");

  auto app = Start();
  app->RunUntil(3.1);  // loaded at 3.05 s
  const auto& sprites = Promo().sprites;
  ASSERT_EQ(sprites.size(), 4u);
  ASSERT_TRUE(sprites[0]);
  EXPECT_EQ(sprites[0]->pixels->width, 8);  // the good icon as it is
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const engine::Sprite& sprite = sprites[i + 1];
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->pixels, engine::MissingPicture());
    EXPECT_EQ(sprite->rect_width, engine::kMissingPictureSide);
    EXPECT_EQ(sprite->pivot_x, 0.5f);
    const std::string warning = "Cannot decode " + data + "/images/" + cases[i].name + ".png: ";
    const auto lines = app->log().Find(Channel::Warning, warning);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find(cases[i].reason), std::string::npos) << lines[0].text;
  }
  // The panel's buttons (built at 3.15 s) show it too.
  app->RunUntil(3.5);
  int placeholders = 0;
  for (const auto& button : crosspromo_test::Builder().panelCrossPromo->children()) {
    const engine::GameObject* picture = button->GetChild(0) ? button->GetChild(0)->GetChild(0) : nullptr;
    const auto* image = picture ? picture->GetComponent<engine::Image>() : nullptr;
    placeholders += image && image->sprite && image->sprite->pixels == engine::MissingPicture() ? 1 : 0;
  }
  EXPECT_EQ(placeholders, 3);

  // One load, no reloads for the rest of the run.
  app->RunUntil(60);
  EXPECT_EQ(CountInfo(*app, Channel::Info, "CrossPromo Complete"), 1);
  EXPECT_EQ(CountInfo(*app, Channel::Warning, "RETRY CROSSPROMO"), 0);
  EXPECT_EQ(app->log().Count(Channel::Warning, "Cannot decode "), 3);
  if (HasFailure()) std::printf("%s", crosspromo_test::LogText(*app).c_str());
}

TEST_F(CrossPromoFaults, AnErrorStatusWhoseBodyIsNoCatalogueStopsTheLoad) {
  Spit(root + "/faults.json", R"({"status": {")" + kCataloguePath + R"(": [503, "<html>down for maintenance</html>"]}})");
  auto app = Start();
  app->At(5, "call Crosspromotion.ShowInterstitial");
  app->RunUntil(40);
  EXPECT_EQ(app->Traces("web GET " + Url("/")).size(), 1u) << "no retry";
  EXPECT_TRUE(app->log().Contains(Channel::Trace, "web failed " + Url(kCataloguePath) +
                                                      ": protocol error: HTTP/1.1 503 Service Unavailable (33 bytes)"));
  const auto errors = app->log().Find(Channel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].text.starts_with("the catalogue is not JSON: line 1, column 1")) << errors[0].text;
  EXPECT_FALSE(fs::exists(data + "/crosspromo.json"));
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("crossdate"));
  EXPECT_TRUE(Promo().data.empty());
  EXPECT_GE(CountInfo(*app, Channel::Warning, "NO IMAGE FOR INTERSTITIAL"), 1);
  if (HasFailure()) std::printf("%s", crosspromo_test::LogText(*app).c_str());
}

// A cache document that does not parse: the stop the rule prescribes while
// the stamp is recent; the server is not asked.
TEST_F(CrossPromoFaults, AMalformedCacheDocumentLeavesTheCatalogueEmpty) {
  Spit(root + kCataloguePath, R"({"Items": [{"icon": ")" + Url("/icons/good.png") + R"(", "link": "l", "name": "A"}]})");
  {
    auto first = Start();
    first->RunUntil(4);
    ASSERT_EQ(CountInfo(*first, Channel::Info, "CrossPromo Complete"), 1);
  }
  const struct {
    const char* what;
    std::string text;
  } cases[] = {{"torn", Slurp(data + "/crosspromo.json").substr(0, 40)},
               {"not an object", "[1, 2]"},
               {"no Items", R"({"items": []})"},
               {"Items not an array", R"({"Items": {"icon": "x"}})"},
               {"an entry not an object", R"({"Items": ["x"]})"},
               {"a member not a string", R"({"Items": [{"name": 7}]})"},
               {"deeply nested", std::string(100000, '[') + std::string(100000, ']')},
               {"empty", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Spit(data + "/crosspromo.json", c.text);
    auto app = Start("2026-01-02 12:00:00");
    app->RunUntil(20);
    EXPECT_EQ(CountInfo(*app, Channel::Info, "Crosspromo data is recent"), 1);
    EXPECT_EQ(app->log().Count(Channel::Error), 1);
    EXPECT_TRUE(Promo().data.empty());
    EXPECT_EQ(app->Traces("web GET " + Url("/")).size(), 0u);
    EXPECT_EQ(Slurp(data + "/crosspromo.json"), c.text) << "left as found";
  }
}

TEST_F(CrossPromoFaults, AMissingCacheDocumentIsDownloadedAgain) {
  Spit(root + kCataloguePath, R"({"Items": [{"icon": ")" + Url("/icons/good.png") + R"(", "link": "l", "name": "A"}]})");
  {
    auto first = Start();
    first->RunUntil(4);
  }
  fs::remove(data + "/crosspromo.json");
  fs::remove(data + "/images/A.png");
  auto app = Start("2026-01-02 12:00:00");
  app->RunUntil(15);
  const auto warnings = app->log().Find(Channel::Warning);
  ASSERT_GE(warnings.size(), 3u);
  EXPECT_EQ(warnings[0].text, "Error: cannot read " + data + "/crosspromo.json: No such file or directory");
  EXPECT_EQ(warnings[1].text, "Will try to download again");
  EXPECT_EQ(warnings[2].text, "JSON IS NULL, TRYING AGAIN in 10s...");
  EXPECT_EQ(app->Traces("web GET " + Url(kCataloguePath)).size(), 1u);
  EXPECT_EQ(CountInfo(*app, Channel::Info, "CrossPromo Complete"), 1);  // the icon fetched again first
}

}  // namespace
