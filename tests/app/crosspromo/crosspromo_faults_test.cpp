// A catalogue with every kind of bad entry, an error status instead of a
// catalogue, a malformed cache document: each handled, nothing written
// outside the data folder, never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "app/crosspromo/crosspromo_support.h"
#include "app/crosspromo/media_cache.h"
#include "engine/platform/application.h"
#include "engine/storage/preferences.h"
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
  std::unique_ptr<AppHarness> Start(const std::string& time = "2026-01-01 12:00:00",
                                    const std::vector<std::pair<std::string, std::string>>& more = {}) const {
    HarnessOptions options;
    options.settings = {{"device_time", time}, {"crosspromo_server", server->http()}};
    options.settings.insert(options.settings.end(), more.begin(), more.end());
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
  using app::CacheFileName;
  EXPECT_EQ(images, (std::set<std::string>{"Alpha.png", "Garbage.png", CacheFileName("../../x", ".png"),
                                           CacheFileName("a/b", ".png"), CacheFileName("..", ".png"),
                                           CacheFileName("", ".png"), CacheFileName("two\nlines", ".png")}));
  EXPECT_TRUE(fs::exists(data + "/videos/" + CacheFileName("../../x", ".mp4")));
  EXPECT_EQ(StrayFiles(), std::set<std::string>{});
  // The 404 and the cut body: an error line each with the address.
  int missing_lines = 0, cut_lines = 0;
  for (const auto& line : app->log().Find(Channel::Error)) {
    if (line.text.ends_with("URL: " + Url("/icons/none.png"))) {
      ++missing_lines;
      EXPECT_TRUE(line.text.starts_with("HTTP/1.1 404")) << line.text;
      // The status line and the address do not run together.
      EXPECT_TRUE(line.text.ends_with(" File not found; URL: " + Url("/icons/none.png"))) << line.text;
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
    const std::string name = crosspromo_test::FirstLabel(*child)->text();
    child->GetComponent<engine::Button>()->Click();
    std::string link;
    for (const auto& entry : Promo().data)
      if (entry.name == name) link = entry.link.value_or("");
    EXPECT_EQ(app->Traces("open URL ").back(), "open URL " + link) << name;
  }
}

// The document names local paths, links and address endings of its own
// choosing: the app reads only the files it derives, opens only web and
// store links, and saves icons only as picture types.
TEST_F(CrossPromoFaults, TheCatalogueCannotChooseLocalFilesLinksOrFileTypes) {
  const std::string elsewhere = (dir / "elsewhere.png").string();
  Spit(elsewhere, testing_support::EncodePng(8, 8));
  Spit(root + "/icons/good", testing_support::EncodePng(8, 8));
  const std::string good = Url("/icons/good.png");
  const std::string catalogue = R"({"Items": [
    {"icon": "", "iconLocal": ")" + elsewhere + R"(", "videoLocal": "/etc/passwd", "link": "file:///etc/passwd", "name": "Sneaky"},
    {"icon": ")" + Url("/icons/good") + R"(?x=/evil.desktop", "iconLocal": ")" + elsewhere + R"(", "link": "market://details?id=x", "name": "desk"},
    {"icon": ")" + good + R"(", "link": "data:text/html,hi", "name": "Js"},
    {"icon": ")" + good + R"(", "link": "HTTPS://x.example/up", "name": "Up"}
  ]})";
  Spit(root + kCataloguePath, catalogue);
  auto shown = [] {
    std::string s;
    for (const auto& sprite : Promo().sprites) s += sprite ? 'I' : '-';
    return s;
  };
  {
    auto app = Start();
    app->RunUntil(3.1);
    if (HasFailure()) std::printf("%s", crosspromo_test::LogText(*app).c_str());
    EXPECT_EQ(shown(), "-III") << "the picture elsewhere on the disk is not read";
    std::set<std::string> images;
    for (const auto& e : fs::directory_iterator(data + "/images")) images.insert(e.path().filename().string());
    EXPECT_EQ(images, (std::set<std::string>{"desk", "Js.png", "Up.png"}));
    const auto doc = nlohmann::json::parse(Slurp(data + "/crosspromo.json"));
    EXPECT_TRUE(doc["Items"][0]["iconLocal"].is_null()) << doc.dump();
    EXPECT_TRUE(doc["Items"][0]["videoLocal"].is_null()) << doc.dump();
    EXPECT_EQ(doc["Items"][1]["iconLocal"], data + "/images/desk");

    const struct {
      int index;
      const char* opened;  // nullptr: refused
    } links[] = {{0, nullptr}, {1, "market://details?id=x"}, {2, nullptr}, {3, "HTTPS://x.example/up"}};
    for (const auto& l : links) {
      const std::size_t before = app->Traces("open URL ").size();
      Promo().OpenURL(l.index);
      const auto traces = app->Traces("open URL ");
      if (l.opened) {
        ASSERT_EQ(traces.size(), before + 1) << l.index;
        EXPECT_EQ(traces.back(), std::string("open URL ") + l.opened);
      } else {
        EXPECT_EQ(traces.size(), before) << l.index;
      }
    }
    EXPECT_EQ(CountInfo(*app, Channel::Warning, "Not opening the catalogue link \"file:///etc/passwd\": only http, "
                                                "https and market addresses are opened"),
              1);
  }
  // A cache document that names a file elsewhere is not followed either.
  Spit(data + "/crosspromo.json", catalogue);
  auto again = Start("2026-01-02 12:00:00");
  again->RunUntil(3.05);  // loaded at 3 s, before the panel asks for a reload
  EXPECT_EQ(CountInfo(*again, Channel::Info, "Crosspromo data is recent"), 1);
  EXPECT_EQ(shown(), "-III");
  if (HasFailure()) std::printf("%s", crosspromo_test::LogText(*again).c_str());
}

// However many icons a catalogue names, the media cache keeps within its
// limits and leaves the disk's last free space to the preferences.
TEST_F(CrossPromoFaults, TheMediaCacheKeepsItsLimitsAndTheDiskReserve) {
  const std::string png = testing_support::EncodePng(8, 8);
  std::string items;
  for (int i = 0; i < 5; ++i)
    items += std::string(i ? "," : "") + R"({"icon": ")" + Url("/icons/good.png") + R"(", "link": "https://x.example/", "name": "App)" +
             std::to_string(i) + R"("})";
  Spit(root + kCataloguePath, R"({"Items": [)" + items + "]}");
  const struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> settings;
    std::size_t saved;
    std::string refusal;  // the line that says why icons were not kept
    std::size_t said;     // how often: a fetch not made, once; a save refused, for each file
    std::size_t fetched;  // icons downloaded
  } cases[] = {
      {"three files at most", {{"media_cache_max_files", "3"}}, 3,
       "Not fetching " + Url("/icons/good.png") +
           ": the media cache will hold its limit of 3 files once the fetches under way are saved",
       1, 3},
      {"two icons' bytes and a half", {{"media_cache_max_bytes", std::to_string(png.size() * 5 / 2)}}, 2,
       "Error: the media cache would pass its limit of " + std::to_string(png.size() * 5 / 2) + " bytes", 3, 5},
      // Checked before the download: nothing is fetched to be thrown away.
      {"a reserve larger than any disk", {{"disk_reserve_bytes", "1000000000000000000"}}, 0,
       "Not fetching " + Url("/icons/good.png") +
           ": it would leave less than 1000000000000000000 bytes free on the disk, which are kept for the preferences",
       1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data);
    auto app = Start("2026-01-01 12:00:00", c.settings);
    app->RunUntil(3.1);
    std::size_t files = 0;
    if (fs::exists(data + "/images")) files = static_cast<std::size_t>(std::distance(fs::directory_iterator(data + "/images"), {}));
    EXPECT_EQ(files, c.saved);
    EXPECT_EQ(app->log().Find(Channel::Warning, c.refusal).size(), c.said) << crosspromo_test::LogText(*app);
    EXPECT_EQ(app->log().Count(Channel::Trace, "web GET " + Url("/icons/good.png")), c.fetched);
    // The entries the cache would not take show the placeholder, and the
    // panel completes rather than reloading the catalogue all run, in this
    // run and in the next one, which starts from the cached catalogue.
    const auto completes = [&](AppHarness& a, const char* run) {
      a.RunUntil(40);
      std::size_t placeholders = 0;
      for (const auto& sprite : Promo().sprites) placeholders += sprite && sprite->pixels == engine::MissingPicture();
      EXPECT_EQ(placeholders, 5 - c.saved) << run;
      EXPECT_EQ(CountInfo(a, Channel::Warning, "RETRY CROSSPROMO"), 0) << run << crosspromo_test::LogText(a);
      EXPECT_EQ(CountInfo(a, Channel::Info, "CrossPromo Complete"), 1) << run << crosspromo_test::LogText(a);
    };
    completes(*app, "first run");
    app.reset();
    auto next = Start("2026-01-01 12:01:00", c.settings);
    completes(*next, "next run");
  }
}

// Any name is saved, each in a file of its own (a name too long for a file
// name used to fail to save every run, and reload the catalogue every 13 s
// for it); a save that fails on this disk is shown as the placeholder and
// the load completes, like an icon the cache refused.
TEST_F(CrossPromoFaults, AnyNameIsSavedAndALocalSaveFailureCompletesTheLoad) {
  Spit(root + "/icons/small.png", testing_support::EncodePng(4, 4));
  const std::string long_name(300, 'n');
  const auto entry = [this](const std::string& icon, const std::string& name) {
    return R"({"icon": ")" + Url("/icons/" + icon) + R"(", "link": "https://x.example/", "name": ")" + name + R"("})";
  };
  Spit(root + kCataloguePath,
       R"({"Items": [)" + entry("good.png", long_name) + "," + entry("good.png", "a/b") + "," + entry("small.png", "a_b") + "]}");
  const struct Case {
    const char* what;
    bool images_is_a_file;
    const char* shown;  // each entry's icon: its width, or P for the placeholder
  } cases[] = {
      {"names", false, "884"},
      {"the images folder cannot be made", true, "PPP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data);
    if (c.images_is_a_file) Spit(data + "/images", "a file where the folder goes");
    auto app = Start();
    app->RunUntil(40);
    std::string shown;
    for (const auto& sprite : Promo().sprites)
      shown += !sprite ? '-' : sprite->pixels == engine::MissingPicture() ? 'P' : static_cast<char>('0' + static_cast<int>(sprite->rect_width));
    EXPECT_EQ(shown, c.shown) << crosspromo_test::LogText(*app);
    EXPECT_EQ(CountInfo(*app, Channel::Info, "CrossPromo Complete"), 1) << crosspromo_test::LogText(*app);
    EXPECT_EQ(CountInfo(*app, Channel::Warning, "RETRY CROSSPROMO"), 0);
    EXPECT_EQ(app->log().Count(Channel::Warning, "Failed To Save Data to: "), c.images_is_a_file ? 3 : 0);
    if (!c.images_is_a_file) {
      std::set<std::string> images;
      for (const auto& e : fs::directory_iterator(data + "/images")) images.insert(e.path().filename().string());
      EXPECT_EQ(images, (std::set<std::string>{app::CacheFileName(long_name, ".png"), app::CacheFileName("a/b", ".png"),
                                               "a_b.png"}));
    }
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
  EXPECT_EQ(sprites[0]->rect_width, 8);  // the good icon as it is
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
    const engine::SceneObject* picture = button->GetChild(0) ? button->GetChild(0)->GetChild(0) : nullptr;
    const auto* image = picture ? picture->GetComponent<engine::Image>() : nullptr;
    placeholders += image && image->sprite() && image->sprite()->pixels == engine::MissingPicture() ? 1 : 0;
  }
  EXPECT_EQ(placeholders, 3);

  // One load, no reloads for the rest of the run.
  app->RunUntil(60);
  EXPECT_EQ(CountInfo(*app, Channel::Info, "CrossPromo Complete"), 1);
  EXPECT_EQ(CountInfo(*app, Channel::Warning, "RETRY CROSSPROMO"), 0);
  EXPECT_EQ(app->log().Count(Channel::Warning, "Cannot decode "), 3);
  if (HasFailure()) std::printf("%s", crosspromo_test::LogText(*app).c_str());
}

// A catalogue server that never stops sending, or sends nothing: the one is
// stopped at the catalogue's size limit (no retry, as an error status), the
// other at the idle limit, which the catalogue retries like a refusal.
TEST_F(CrossPromoFaults, AnEndlessOrSilentServerIsStoppedAtItsLimit) {
  const struct {
    const char* fault;
    std::string failed;   // the web trace
    const char* warning;  // nullptr: no retry
  } cases[] = {
      {"endless", ": protocol error: the answer is larger than 4096 bytes (0 bytes)", nullptr},
      {"silent", ": connection error: no data for 1 s", "JSON DOWNLOAD ERROR, TRYING AGAIN in 10s..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    fs::remove_all(data);
    Spit(root + "/faults.json", std::string(R"({")") + c.fault + R"(": [")" + kCataloguePath + R"("]})");
    auto app = Start("2026-01-01 12:00:00", {{"catalogue_max_bytes", "4096"}, {"net_idle_timeout", "1"}});
    app->RunUntil(12);
    EXPECT_TRUE(app->log().Contains(Channel::Trace, "web failed " + Url(kCataloguePath) + c.failed))
        << crosspromo_test::LogText(*app);
    if (c.warning) {
      EXPECT_EQ(CountInfo(*app, Channel::Info, "no data for 1 s"), 1);
      // Charged 1 s on the virtual clock (resumed in the frame after), the
      // retry 10 s after that.
      const auto times = app->TimesOf(Channel::Warning, c.warning);
      ASSERT_EQ(times.size(), 1u);
      EXPECT_NEAR(times[0], 1.0, 0.01);
      EXPECT_EQ(app->Traces("web GET " + Url(kCataloguePath)).size(), 2u);
    } else {
      EXPECT_EQ(app->Traces("web GET " + Url(kCataloguePath)).size(), 1u);
      EXPECT_FALSE(fs::exists(data + "/crosspromo.json"));
    }
  }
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
  EXPECT_FALSE(engine::Preferences::HasKey("crossdate"));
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

// Symbolic links planted in the data folder: one in an icon's place, the
// images folder itself, the cache document. None is read or written
// through; each is replaced, and what they point to stays as it was.
TEST_F(CrossPromoFaults, TheCacheNeitherReadsNorWritesThroughASymbolicLink) {
  Spit(root + kCataloguePath, R"({"Items": [{"icon": ")" + Url("/icons/good.png") + R"(", "link": "l", "name": "A"}]})");
  const std::string elsewhere = (dir / "elsewhere").string();
  const std::string secret = testing_support::EncodePng(16, 16);  // a picture the app must not show
  Spit(elsewhere + "/secret.png", secret);
  const std::string foreign_catalogue =
      R"({"Items": [{"icon": ")" + Url("/icons/good.png") + R"(", "link": "l", "name": "Planted"}]})";
  Spit(elsewhere + "/catalogue.json", foreign_catalogue);
  const struct Case {
    const char* what;
    std::function<void()> plant;
    const char* warning;  // what the run says of it
  } cases[] = {
      {"a link in an icon's place", [&] { fs::create_symlink(elsewhere + "/secret.png", data + "/images/A.png"); }, nullptr},
      {"a linked images folder",
       [&] {
         fs::remove_all(data + "/images");
         fs::create_directory_symlink(elsewhere, data + "/images");
       },
       " was a symbolic link: removed, the media cache keeps its files in a folder of its own"},
      {"a linked cache document",
       [&] {
         fs::remove(data + "/crosspromo.json");
         fs::create_symlink(elsewhere + "/catalogue.json", data + "/crosspromo.json");
       },
       ": a symbolic link, not followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data);
    Start()->RunUntil(4);  // a cache of the catalogue and its icon, recent for the next run
    fs::remove(data + "/images/A.png");
    c.plant();
    auto app = Start("2026-01-01 12:01:00");
    app->RunUntil(20);
    if (c.warning) {
      bool said = false;
      for (const auto& line : app->log().Find(Channel::Warning)) said |= line.text.find(c.warning) != std::string::npos;
      EXPECT_TRUE(said) << crosspromo_test::LogText(*app);
    }
    ASSERT_EQ(Promo().names, std::vector<std::string>{"A"}) << crosspromo_test::LogText(*app);
    ASSERT_TRUE(Promo().sprites[0]);
    EXPECT_EQ(Promo().sprites[0]->rect_width, 8) << "the icon from the server";
    for (const std::string file : {"/images", "/images/A.png", "/crosspromo.json"})
      EXPECT_FALSE(fs::is_symlink(data + file)) << file;
    EXPECT_EQ(Slurp(data + "/images/A.png"), testing_support::EncodePng(8, 8));
    // Nothing written where the links pointed.
    std::set<std::string> there;
    for (const auto& e : fs::directory_iterator(elsewhere)) there.insert(e.path().filename().string());
    EXPECT_EQ(there, (std::set<std::string>{"catalogue.json", "secret.png"}));
    EXPECT_EQ(Slurp(elsewhere + "/secret.png"), secret);
    EXPECT_EQ(Slurp(elsewhere + "/catalogue.json"), foreign_catalogue);
  }
}

}  // namespace
