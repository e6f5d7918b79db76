// The cache document is never torn: a process killed while it rewrites the
// document over and over leaves the old or the new one every time.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/crosspromo/crosspromo_support.h"
#include "app/crosspromo/json_helper.h"
#include "app/crosspromo/media_cache.h"
#include "engine/storage/files.h"
#include "engine/storage/kill_harness.h"
#include "engine/storage/test_files.h"

namespace {

std::string Catalogue(int apps, const std::string& tag) {
  std::vector<app::AppData> items(static_cast<std::size_t>(apps));
  for (int i = 0; i < apps; ++i) {
    auto& a = items[static_cast<std::size_t>(i)];
    a.icon = "https://h.example/icons/" + tag + std::to_string(i) + ".png";
    a.iconLocal = "/d/images/App " + tag + std::to_string(i) + ".png";
    a.video = "";
    a.link = "https://go.example/" + tag + std::to_string(i);
    a.name = "App " + tag + std::to_string(i);
  }
  return app::JsonHelper::ToJson(items, true);
}

// Durable (the cache document) and not synced (icons and videos): a kill
// tears neither.
class CacheKillTest : public ::testing::TestWithParam<bool> {};

TEST_P(CacheKillTest, AKillMidWriteLeavesTheOldOrTheNewDocument) {
  const bool durable = GetParam();
  ct_test::ScratchDir dir;
  const std::string path = app::CacheDocumentPath(dir.path());
  const std::string docs[2] = {Catalogue(1500, "old"), Catalogue(1500, "new")};  // about 400 kB each
  ASSERT_TRUE(app::SaveCacheFile(path, docs[0], durable, nullptr));
  int torn = 0, old_seen = 0, new_seen = 0;
  constexpr int kRounds = 120;
  for (int round = 0; round < kRounds; ++round) {
    const ct_test::KillRound r = ct_test::RunAndKill(
        [&](ct_test::Reporter& reporter) {
          for (std::int64_t i = 0;; ++i) {
            reporter.Report(i);  // the kill may land anywhere in the write that follows
            app::SaveCacheFile(path, docs[(i + 1) % 2], durable, nullptr);
          }
        },
        1 + static_cast<std::size_t>(round % 7));
    ASSERT_TRUE(r.killed);
    const std::string found = crosspromo_test::Slurp(path);
    if (found == docs[0]) {
      ++old_seen;
    } else if (found == docs[1]) {
      ++new_seen;
    } else {
      ++torn;
    }
    engine::CleanStaleTemporaries(dir.path());
    // Start the next round from the old document.
    ASSERT_TRUE(app::SaveCacheFile(path, docs[0], durable, nullptr));
  }
  EXPECT_EQ(torn, 0);
  EXPECT_GT(old_seen + new_seen, 0);
  std::size_t left = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++left;
  EXPECT_EQ(left, 1u) << "only the document: the killed writes' temporaries were cleaned";
}

INSTANTIATE_TEST_SUITE_P(Durability, CacheKillTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Synced" : "Renamed"; });

}  // namespace
