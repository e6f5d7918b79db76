// The catalogue document, the cache layout and the freshness rule.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "app/crosspromo/json_helper.h"
#include "app/crosspromo/media_cache.h"

namespace {

using app::AppData;
using app::JsonHelper;

TEST(CrossPromoFormat, CacheFileNamesStayInsideTheirFolders) {
  struct Case {
    const char* name;
    const char* icon;
    const char* icon_path;
    const char* video_path;
  };
  const Case cases[] = {
      {"Puzzle", "https://h/x/logo.png", "/d/images/Puzzle.png", "/d/videos/Puzzle.mp4"},
      {"Puzzle", "https://h/x/logo", "/d/images/Puzzle", "/d/videos/Puzzle.mp4"},
      {"Puzzle", "https://h.example/icon", "/d/images/Puzzle", "/d/videos/Puzzle.mp4"},  // the dot is before the last "/"
      // Only a picture type the icon may be is kept; a query or fragment is
      // no part of it, and cannot smuggle in a "/" and an ending.
      {"Puzzle", "https://h/a.b/c.tar.gz", "/d/images/Puzzle", "/d/videos/Puzzle.mp4"},
      {"Marrow Lane", "https://h/i.jpeg?v=2", "/d/images/Marrow Lane.jpeg", "/d/videos/Marrow Lane.mp4"},
      {"desk", "https://h/icon?x=/evil.desktop", "/d/images/desk", "/d/videos/desk.mp4"},
      {"desk", "https://h/icon.png#/evil.sh", "/d/images/desk.png", "/d/videos/desk.mp4"},
      {"Puzzle", "https://h/LOGO.JPG", "/d/images/Puzzle.JPG", "/d/videos/Puzzle.mp4"},
      {"Puzzle", "https://h/logo.svg", "/d/images/Puzzle", "/d/videos/Puzzle.mp4"},
      {"Café ☕", "https://h/i.png", "/d/images/Café ☕.png", "/d/videos/Café ☕.mp4"},
      {"...x", "https://h/i.png", "/d/images/...x.png", "/d/videos/...x.mp4"},  // not only dots: a plain name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app::IconPath("/d", c.name, c.icon), c.icon_path);
    EXPECT_EQ(app::VideoPath("/d", c.name), c.video_path);
  }
}

// A name that is no file name as it is (a path separator, a control
// character, only dots, empty, broken UTF-8, too long for a file system)
// is made safe and ends with its hash, so that two names never share a
// file and every name can be saved.
TEST(CrossPromoFormat, ANameThatIsNoFileNameIsMadeSafeAndKeptApart) {
  const std::string long_name(300, 'n');
  struct Case {
    std::string name;
    std::string stem;  // before "~" and the hash
  } cases[] = {
      {"../../x", ".._.._x"},
      {"a/b", "a_b"},
      {"a\\b", "a_b"},
      {"..", "__"},
      {".", "_"},
      {"", ""},
      {"tab\there", "tab_here"},
      {"broken \xc3(", "broken _("},
      {"x~0123456789abcdef", "x~0123456789abcdef"},  // ends as a changed name: changed too
      {long_name, std::string(app::kMaxCacheFileName - 4 - 17, 'n')},
  };
  std::set<std::string> files = {app::CacheFileName("a_b", ".png")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = app::CacheFileName(c.name, ".png");
    ASSERT_EQ(file.size(), c.stem.size() + 17 + 4) << file;
    EXPECT_EQ(file.substr(0, c.stem.size() + 1), c.stem + "~") << file;
    EXPECT_EQ(file.find_first_not_of("0123456789abcdef", c.stem.size() + 1), c.stem.size() + 17) << file;
    EXPECT_TRUE(file.ends_with(".png")) << file;
    EXPECT_LE(file.size(), app::kMaxCacheFileName);
    EXPECT_EQ(app::CacheFileName(c.name, ".png"), file) << "the same name, the same file";
    EXPECT_EQ(app::IconPath("/d", c.name, "https://h/i.png"), "/d/images/" + file);
    EXPECT_EQ(app::VideoPath("/d", c.name), "/d/videos/" + file.substr(0, file.size() - 4) + ".mp4");
    EXPECT_TRUE(files.insert(file).second) << "another name's file";
  }
  // A name of the longest length that fits is ordinary; one byte more is not.
  const std::string fits(app::kMaxCacheFileName - 4, 'f');
  EXPECT_EQ(app::CacheFileName(fits, ".png"), fits + ".png");
  EXPECT_NE(app::CacheFileName(fits + "f", ".png"), fits + "f.png");
  EXPECT_EQ(app::CacheDocumentPath("/d"), "/d/crosspromo.json");
  EXPECT_EQ(app::Backslashed("/d/images/A.png"), "\\d\\images\\A.png");
}

TEST(CrossPromoFormat, FreshnessCountsThreeDaysToTheSecond) {
  using namespace std::chrono;
  const auto stamp = *engine::LocalClock::ParseIso("2026-03-10 08:30:00");
  // The stamp has whole seconds, so formatting it loses nothing and the limit below can be tested
  // exactly.
  const std::string text = engine::LocalClock::Format(stamp);
  struct Case {
    const char* what;
    // No stored value and an empty one are separate cases; neither counts as recent.
    std::optional<std::string> crossdate;
    engine::LocalClock::TimePoint now;
    bool recent;
  };
  // The limit is inclusive: an age of 259,200 s passes and one microsecond more fails. A stamp
  // ahead of the clock has a negative age and passes. The years 9999 and 1 lie thousands of years
  // away, where a difference held in 64-bit nanoseconds (about 292 years) would overflow.
  const Case cases[] = {
      {"just now", text, stamp, true},
      {"3.0 days", text, stamp + days(3), true},
      {"3 days and a second", text, stamp + days(3) + seconds(1), false},
      {"3 days and a microsecond", text, stamp + days(3) + microseconds(1), false},
      {"in the future", text, stamp - days(40), true},
      {"stamped in the year 9999", "12/31/9999 23:59:59", stamp, true},
      {"stamped in the year 1", "01/01/0001 00:00:00", stamp, false},
      {"absent", std::nullopt, stamp, false},
      {"empty", std::string(), stamp, false},
      {"another culture's form", "10.03.2026 08:30:00", stamp, false},
      {"garbage", "yesterday", stamp, false},
  };
  for (const Case& c : cases) EXPECT_EQ(app::IsRecent(c.crossdate, c.now), c.recent) << c.what;
}

TEST(CrossPromoFormat, TheDocumentRoundTripsInFieldOrder) {
  std::vector<AppData> apps(2);
  // The video is empty while its local path is absent; the two must still differ after the round
  // trip.
  apps[0] = {"https://h/a.png", "/d/images/A.png", "", std::nullopt, "https://go/a", "Ä \"quoted\""};
  apps[1].name = "NoIcon";
  const std::string pretty = JsonHelper::ToJson(apps, true);
  EXPECT_TRUE(pretty.starts_with("{\n    \"Items\": [\n        {\n            \"icon\": \"https://h/a.png\",\n"
                                 "            \"iconLocal\": \"/d/images/A.png\",\n"))
      << pretty;
  // An absent member is written as null, not left out.
  EXPECT_NE(pretty.find("\"videoLocal\": null"), std::string::npos);
  EXPECT_NE(pretty.find("\"name\": \"Ä \\\"quoted\\\"\""), std::string::npos) << "UTF-8 as it is, not escaped";
  EXPECT_EQ(JsonHelper::ToJson(apps, false).find('\n'), std::string::npos);
  const auto back = JsonHelper::FromJson<AppData>(pretty);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].icon, apps[0].icon);
  EXPECT_EQ(back[0].video, std::optional<std::string>(""));
  EXPECT_EQ(back[0].videoLocal, std::nullopt);
  EXPECT_EQ(back[0].name, apps[0].name);
  EXPECT_EQ(back[1].icon, std::nullopt) << "absent stays absent, which the panel's first-entry test reads";
  // Equal text also covers the members not compared one by one above, such as link and iconLocal.
  EXPECT_EQ(JsonHelper::ToJson(back, true), pretty);
  // A server document: extra members tolerated, missing ones absent, a byte-order mark skipped.
  const auto served = JsonHelper::FromJson<AppData>("\xEF\xBB\xBF{\"Items\": [{\"name\": \"A\", \"rating\": 5}], \"v\": 2}");
  ASSERT_EQ(served.size(), 1u);
  EXPECT_EQ(served[0].name, std::optional<std::string>("A"));
  EXPECT_FALSE(served[0].link);
  EXPECT_TRUE(JsonHelper::FromJson<AppData>(R"({"Items": []})").empty());
  // The byte 0xFF cannot occur in UTF-8, so the text is rejected instead of being repaired.
  EXPECT_THROW(JsonHelper::FromJson<AppData>("{\"Items\": [{\"name\": \"\xff\"}]}"), app::JsonError);
  // 1e999 is beyond the range of a double, and a number is no entry either; the failure must
  // surface as JsonError.
  EXPECT_THROW(JsonHelper::FromJson<AppData>("{\"Items\": [1e999]}"), app::JsonError);
}

}  // namespace
