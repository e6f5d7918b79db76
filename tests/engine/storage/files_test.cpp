/*
 * Exercises file helpers on a scratch folder: whole-file writes, bounded reads, link handling, the
 * cleaning up of temporaries and the choice of XDG folders. A write goes to a temporary with a
 * known prefix that is then renamed over the target, so the tests look both at the target's
 * content and, through Temporaries, at what was left beside it. Failures come back as false with a
 * text in an optional error string that names the path. One test kills a writing process again and
 * again to show that a reader finds one whole content or the next.
 */
#include "engine/storage/files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <random>

#include "kill_harness.h"
#include "test_files.h"

namespace {

using engine::XdgKind;

// Gives bare names, not paths. A folder that cannot be opened yields an empty list, the same as a
// tidy one, so callers must pass a folder that exists.
std::vector<std::string> Temporaries(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir))
      if (std::string_view(entry->d_name).starts_with(engine::kTemporaryPrefix)) out.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  return out;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Drops the file type bits and keeps the permission, setuid, setgid and sticky bits, so the
  // result compares directly with an octal mode.
  return st.st_mode & 07777;
}

TEST(Files, WriteThenReadRoundTripsBinaryDataAndLeavesNoTemporary) {
  ct_test::ScratchDir dir;
  const std::string path = dir / "cache.bin";
  std::string bytes;
  // 7 shares no factor with 256, so the bytes run through all 256 values, zero and newline
  // included, before they repeat. A text-mode or C-string path would damage them.
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 7);

  std::string error;
  ASSERT_TRUE(engine::WriteFileAtomic(path, bytes, &error)) << error;
  std::string read;
  ASSERT_TRUE(engine::ReadFile(path, read, &error)) << error;
  EXPECT_EQ(read, bytes);

  // The new content is shorter than what the file and the string read both still hold, so bytes
  // left over in either would show.
  ASSERT_TRUE(engine::WriteFileAtomic(path, "", &error)) << error;
  ASSERT_TRUE(engine::ReadFile(path, read, &error)) << error;
  EXPECT_EQ(read, "");
  EXPECT_TRUE(Temporaries(dir.path()).empty());
}

TEST(Files, ANewFileGetsTheUmaskModeAndAReplacedFileKeepsItsMode) {
  ct_test::ScratchDir dir;
  // The mask belongs to the whole process, so it is put back right after the write.
  const mode_t old_mask = ::umask(022);
  // EXPECT and not ASSERT: an ASSERT would return from the test before the old mask is restored.
  EXPECT_TRUE(engine::WriteFileAtomic(dir / "new.json", "{}"));
  ::umask(old_mask);
  // The umask is read once per process; 022 is the usual one.
  if (old_mask == 022) {
    // 0666 without the bits of 022 is 0644.
    EXPECT_EQ(ModeOf(dir / "new.json"), 0644u);
  }

  const std::string secret = dir / "secret.json";
  ASSERT_TRUE(engine::WriteFileAtomic(secret, "a"));
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  // The rename puts a new file in the old one's place, so the 0600 survives only if the write
  // carries the mode over. Losing it would open a private file to other users.
  ASSERT_TRUE(engine::WriteFileAtomic(secret, "b"));
  EXPECT_EQ(ModeOf(secret), 0600u);
}

TEST(Files, FailuresReturnFalseWithAnErrorNamingThePath) {
  ct_test::ScratchDir dir;
  std::string error;
  // A marker: a failed read must leave the caller's string as it was.
  std::string out = "unchanged";

  const std::string missing = dir / "missing.json";
  EXPECT_FALSE(engine::ReadFile(missing, out, &error));
  EXPECT_EQ(out, "unchanged");
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;

  EXPECT_FALSE(engine::ReadFile(dir.path(), out, &error));
  EXPECT_NE(error.find("directory"), std::string::npos) << error;

  // The write does not create missing parent folders; callers do that with CreateDirectories.
  const std::string no_folder = dir / "none/file.json";
  EXPECT_FALSE(engine::WriteFileAtomic(no_folder, "x", &error));
  EXPECT_NE(error.find(no_folder), std::string::npos) << error;

  // The target is a folder: the rename fails and the temporary goes away.
  const std::string folder = dir / "folder";
  ASSERT_TRUE(engine::CreateDirectories(folder + "/inner"));
  EXPECT_FALSE(engine::WriteFileAtomic(folder, "x", &error));
  EXPECT_NE(error.find(folder), std::string::npos) << error;
  EXPECT_TRUE(Temporaries(dir.path()).empty());

  // A null error pointer is allowed.
  EXPECT_FALSE(engine::ReadFile(missing, out, nullptr));
}

TEST(Files, OnlyARegularFileWithinTheLimitIsRead) {
  ct_test::ScratchDir dir;
  const std::string fifo = dir / "fifo";
  // Opening a FIFO for reading normally blocks until a writer opens it. No writer ever comes here,
  // so a plain open would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string small = dir / "small";
  ASSERT_TRUE(engine::WriteFileAtomic(small, std::string(100, 'x')));
  struct Case {
    const char* what;
    std::string path;
    // The limit is inclusive: the 100-byte file fails at 99 and is read at 100.
    std::size_t limit;
    const char* error;  // nullptr: read
  };
  const Case cases[] = {
      {"a FIFO, which must not wait for a writer", fifo, engine::kReadLimit, "not a regular file"},
      {"an endless device", "/dev/zero", engine::kReadLimit, "not a regular file"},
      {"a file over the limit", small, 99, "larger than 99 bytes"},
      {"a file at the limit", small, 100, nullptr},
      // Reports size 0 and has more: bounded as it is read.
      {"a file that reports no size", "/proc/self/maps", 16, "larger than 16 bytes"},
  };
  for (const Case& c : cases) {
    std::string out = "unchanged", error;
    const bool ok = engine::ReadFile(c.path, out, &error, c.limit);
    EXPECT_EQ(ok, c.error == nullptr) << c.what;
    if (c.error) {
      EXPECT_EQ(out, "unchanged") << c.what;
      EXPECT_EQ(error, "cannot read " + c.path + ": " + c.error) << c.what;
    } else {
      // The only case that succeeds is the 100-byte file; a new successful case of another size
      // would need its own expected size.
      EXPECT_EQ(out.size(), 100u) << c.what;
    }
  }
}

// A cache's reads do not follow a link planted in a file's place; the
// link alone is removed, never what it points to.
TEST(Files, ACacheReadDoesNotFollowASymbolicLink) {
  ct_test::ScratchDir dir;
  const std::string target = dir / "target", link = dir / "link", dangling = dir / "dangling";
  ASSERT_TRUE(engine::WriteFileAtomic(target, "secret"));
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(::symlink((dir / "nothing").c_str(), dangling.c_str()), 0);
  std::string out, error;
  EXPECT_TRUE(engine::ReadFile(link, out, &error));  // a setting's file may be a link
  EXPECT_EQ(out, "secret");
  out = "unchanged";
  // The dangling link must give the same error as the live one: it is refused for being a link,
  // not for its missing target.
  for (const std::string& path : {link, dangling}) {
    EXPECT_FALSE(engine::ReadFileNoFollow(path, out, &error)) << path;
    EXPECT_EQ(out, "unchanged");
    EXPECT_EQ(error, "cannot read " + path + ": a symbolic link, not followed");
    EXPECT_TRUE(engine::IsSymbolicLink(path));
    EXPECT_FALSE(engine::FileExistsNoFollow(path));
  }
  EXPECT_TRUE(engine::FileExistsNoFollow(target));
  EXPECT_TRUE(engine::ReadFileNoFollow(target, out, &error));
  EXPECT_FALSE(engine::RemoveSymbolicLink(target)) << "a file is no link";
  EXPECT_TRUE(engine::RemoveSymbolicLink(link));
  EXPECT_FALSE(engine::IsSymbolicLink(link));
  // Checked after the link is gone, to show that the removal did not reach through it.
  EXPECT_TRUE(engine::FileExists(target));
}

TEST(Files, CleanStaleTemporariesRemovesOnlyPrefixedFiles) {
  ct_test::ScratchDir dir;
  const std::string prefix(engine::kTemporaryPrefix);
  for (const std::string& name : {prefix + "abc123", prefix + "zzzzzz", std::string("keep.json"),
                                 std::string("ct-tmp-lookalike")})
    std::ofstream(dir / name) << "x";
  // A folder that bears the prefix is not a leftover write, so the cleaning must pass it over.
  ASSERT_TRUE(engine::CreateDirectories(dir / (prefix + "folder")));

  // The two prefixed files. The lookalike stays because its name does not begin with the whole
  // prefix.
  EXPECT_EQ(engine::CleanStaleTemporaries(dir.path()), 2);
  EXPECT_TRUE(engine::FileExists(dir / "keep.json"));
  EXPECT_TRUE(engine::FileExists(dir / "ct-tmp-lookalike"));
  EXPECT_TRUE(engine::DirectoryExists(dir / (prefix + "folder")));
  EXPECT_EQ(engine::CleanStaleTemporaries(dir.path()), 0);
  // A folder that does not exist counts as nothing to clean, not as an error.
  EXPECT_EQ(engine::CleanStaleTemporaries(dir / "missing"), 0);
}

// The content of the writer's i-th write: sizes vary so a torn file shows.
std::string Content(std::int64_t i) {
  // Sizes run from 40000 to 178000 bytes. For i = 8 it is 40000 + 23000 = 63000 times the letter
  // i, followed by #8; the number at the end is what a cut-off file would lose.
  const std::size_t size = 40000 + static_cast<std::size_t>(i % 7) * 23000;
  std::string text(size, static_cast<char>('a' + i % 26));
  return text + "#" + std::to_string(i);
}

TEST(Files, AKilledWriterLeavesTheOldOrTheNewContentNeverATornFile) {
  ct_test::ScratchDir dir;
  const std::string path = dir / "cache.json";
  ASSERT_TRUE(engine::WriteFileAtomic(path, Content(0)));
  // A fixed seed draws the same kill points on every run, though the exact moment of a kill still
  // depends on timing.
  std::mt19937 rng(77);
  std::uniform_int_distribution<std::size_t> kill_after(0, 12);
  int rounds_with_leftovers = 0;

  for (int round = 0; round < 50; ++round) {
    std::string before;
    ASSERT_TRUE(engine::ReadFile(path, before));
    const ct_test::KillRound result = ct_test::RunAndKill(
        [&](ct_test::Reporter& reporter) {
          // Counts from 1 in every round and never ends by itself, so a writer that was not killed
          // means a failed write and exit code 4.
          for (std::int64_t i = 1;; ++i) {
            if (!engine::WriteFileAtomic(path, Content(i))) ::_exit(4);
            // Reported only once the write has returned, so a reported number stands for a
            // completed replacement.
            reporter.Report(i);
          }
        },
        kill_after(rng));
    ASSERT_TRUE(result.killed) << "round " << round << ": writer exited with " << result.exit_code;

    std::string after;
    ASSERT_TRUE(engine::ReadFile(path, after));
    const std::int64_t last = result.reports.empty() ? 0 : result.reports.back();
    // With no report in this round the old content is whatever the file held before it. Both
    // branches give a temporary string, which the const reference keeps alive.
    const std::string& expected_old = last == 0 ? before : Content(last);
    // The kill may land after write last + 1 was renamed but before its report, so the next
    // content is right as well. Comparing inside EXPECT_TRUE keeps a failure from printing strings
    // of up to 178000 characters.
    EXPECT_TRUE(after == expected_old || after == Content(last + 1))
        << "round " << round << ": " << after.size() << " bytes after write " << last;

    // Only counted and printed: whether a kill hits between creating the temporary and the rename
    // is a matter of timing, so no number can be demanded.
    if (!Temporaries(dir.path()).empty()) ++rounds_with_leftovers;
    engine::CleanStaleTemporaries(dir.path());
    EXPECT_TRUE(Temporaries(dir.path()).empty());
  }
  std::printf("rounds that left a temporary: %d of 50\n", rounds_with_leftovers);
}

TEST(Files, CreateDirectoriesMakesParentsAndAcceptsAnExistingFolder) {
  ct_test::ScratchDir dir;
  const std::string nested = dir / "a/b/c";
  std::string error;
  ASSERT_TRUE(engine::CreateDirectories(nested, &error)) << error;
  EXPECT_TRUE(engine::DirectoryExists(nested));
  EXPECT_TRUE(engine::CreateDirectories(nested, &error)) << error;
  EXPECT_TRUE(engine::CreateDirectories(nested + "/", &error)) << error;
  // FileExists is false for a folder, so the two queries tell files and folders apart.
  EXPECT_FALSE(engine::FileExists(nested));
}

TEST(Files, CreateDirectoriesThroughAFileFailsNamingThatComponent) {
  ct_test::ScratchDir dir;
  std::ofstream(dir / "file") << "x";
  std::string error;
  EXPECT_FALSE(engine::CreateDirectories(dir / "file/sub", &error));
  EXPECT_NE(error.find(dir / "file"), std::string::npos) << error;
  EXPECT_FALSE(engine::CreateDirectories("", &error));
}

struct XdgCase {
  XdgKind kind;
  const char* variable;
  // Starts with a slash, as it is appended to HOME as it stands.
  const char* home_suffix;
};

class XdgDirTest : public ::testing::TestWithParam<XdgCase> {};

TEST_P(XdgDirTest, AnAbsoluteVariableWinsElseTheHomeFallback) {
  const XdgCase& c = GetParam();
  // Need not exist: the results are compared as strings. Setting it keeps the fallback independent
  // of who runs the test.
  ct_test::ScopedEnv home("HOME", "/home/tester");
  {
    ct_test::ScopedEnv var(c.variable, "/custom/place");
    EXPECT_EQ(engine::XdgDir(c.kind), "/custom/place");
  }
  {
    ct_test::ScopedEnv var(c.variable, std::nullopt);
    EXPECT_EQ(engine::XdgDir(c.kind), std::string("/home/tester") + c.home_suffix);
  }
  // A value that is not an absolute path is passed over as if the variable were unset, as the XDG
  // base directory rules ask.
  for (const char* ignored : {"", "relative/path"}) {
    ct_test::ScopedEnv var(c.variable, ignored);
    EXPECT_EQ(engine::XdgDir(c.kind), std::string("/home/tester") + c.home_suffix) << ignored;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, XdgDirTest,
                         ::testing::Values(XdgCase{XdgKind::Data, "XDG_DATA_HOME", "/.local/share"},
                                           XdgCase{XdgKind::Config, "XDG_CONFIG_HOME", "/.config"},
                                           XdgCase{XdgKind::Cache, "XDG_CACHE_HOME", "/.cache"},
                                           XdgCase{XdgKind::State, "XDG_STATE_HOME", "/.local/state"}));

TEST(Files, WithoutHomeTheAccountsHomeFolderIsUsed) {
  ct_test::ScopedEnv home("HOME", std::nullopt);
  ct_test::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
  const std::string dir = engine::XdgDir(XdgKind::Data);
  // Stops here on failure, since front() on an empty string is undefined.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  // The home folder differs from account to account, so only the shape is checked: absolute, with
  // the usual data suffix.
  EXPECT_TRUE(dir.ends_with("/.local/share")) << dir;
}

TEST(Files, AppDataDirIsTheOverrideElseTheAppFolderUnderXdgData) {
  ct_test::ScopedEnv data("XDG_DATA_HOME", "/xdg/data");
  EXPECT_EQ(engine::AppDataDir(""), "/xdg/data/cattranslator");
  // The override is used as it stands, without an application folder added to it.
  EXPECT_EQ(engine::AppDataDir("/tmp/run1"), "/tmp/run1");
}

}  // namespace
