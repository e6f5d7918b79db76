/*
 * Checks how Settings merges defaults, files, environment variables and arguments, and how it
 * reports values it cannot use. The fixture declares five keys, one of them secret; tests then
 * feed values in through one or more sources and read them back as text or as typed values. The
 * later tests build a registry of their own to check declared kinds and ranges, and the last one
 * uses the process-wide registry. Keys are declared before any source sets them. Each LogCapture
 * is created before the calls whose lines it counts, since a failing key is logged once only.
 */
#include "engine/platform/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string_view>

#include "../storage/test_files.h"
#include "engine/base/log.h"

namespace {

using engine::Channel;
using engine::LogCapture;
using engine::Settings;

// Two rows of the bad-file table spell the same text inside their JSON, so all of them must change
// together. Otherwise the searches for it in error messages would pass without testing anything.
constexpr const char* kPassword = "hunter2-very-secret";

class SettingsTest : public ::testing::Test {
protected:
  // The order of these declarations is part of the tests: Dump() returns its rows in this order,
  // and later checks expect "retries" at index 2 and the secret at the end.
  SettingsTest() {
    settings_.Declare("serverHost", "example.invalid", "host of the maker's server");
    settings_.Declare("ribbonDelay", "1.5", "seconds before the ribbon opens");
    settings_.Declare("retries", "3", "connection attempts");
    settings_.Declare("testAds", "false", "use the local test ad network");
    // The last argument marks the key as secret. Its default is a harmless placeholder that Get()
    // returns while no source has set the key.
    settings_.Declare("mailFromPassword", "[Password to mailFrom]", "password of the mail account", true);
  }

  // Creates a file in the scratch directory and returns its path. The default mode 0600 lets only
  // the owner read it, so a secret loaded from it causes no warning; a test that wants the warning
  // passes 0644.
  std::string Write(const std::string& name, const std::string& text, mode_t mode = 0600) {
    const std::string path = dir_ / name;
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before the mode changes and before a test loads the file.
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }

  // No captured line mentions the password.
  static void ExpectNoSecretIn(const LogCapture& log) {
    // An empty capture passes as well, so tests that expect a line to be logged also check the
    // count.
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find(kPassword), std::string::npos) << line.text;
  }

  ct_test::ScratchDir dir_;
  // The framework builds a new fixture for each test, so values set in one test do not reach the
  // next.
  Settings settings_;
};

// Has() tells whether a key is declared, while IsSet() tells whether a source has given it a
// value. A key with only its default is therefore declared but not set, and its source reads
// "default".
TEST_F(SettingsTest, DeclaredDefaultsApplyUntilASourceSetsTheKey) {
  EXPECT_EQ(settings_.Get("serverHost"), "example.invalid");
  EXPECT_EQ(settings_.GetInt("retries"), 3);
  EXPECT_DOUBLE_EQ(settings_.GetDouble("ribbonDelay"), 1.5);
  // The fallback is the opposite of the declared value on purpose: a getter that failed to parse
  // "false" would return true here.
  EXPECT_FALSE(settings_.GetBool("testAds", true));
  EXPECT_TRUE(settings_.Has("serverHost"));
  EXPECT_FALSE(settings_.IsSet("serverHost"));
  EXPECT_EQ(settings_.Source("serverHost"), "default");
}

TEST_F(SettingsTest, AFileSetsStringsNumbersAndBooleansAsTheirText) {
  const std::string path =
      Write("settings.json", R"({"serverHost": "127.0.0.1:8080", "ribbonDelay": 0.50, "retries": 5, "testAds": true})");
  std::string error;
  ASSERT_TRUE(settings_.LoadFile(path, false, &error)) << error;
  EXPECT_EQ(settings_.Get("serverHost"), "127.0.0.1:8080");
  // The number keeps the spelling it has in the file. A round trip through double would turn 0.50
  // into "0.5".
  EXPECT_EQ(settings_.Get("ribbonDelay"), "0.50");
  EXPECT_EQ(settings_.Get("retries"), "5");
  EXPECT_EQ(settings_.Get("testAds"), "true");
  EXPECT_TRUE(settings_.GetBool("testAds"));
  EXPECT_EQ(settings_.GetInt("retries"), 5);
  EXPECT_TRUE(settings_.IsSet("retries"));
  // A value from a file names as its source the path that was given to LoadFile().
  EXPECT_EQ(settings_.Source("retries"), path);
  EXPECT_EQ(settings_.Get("mailFromPassword"), "[Password to mailFrom]");
}

// One file that must be refused. The name also becomes the suffix of the generated test, so it has
// to be unique and may hold only characters that are valid in a test name.
struct BadFile {
  const char* name;
  const char* text;
  // Passed on to LoadFile(). Only the row about a secret in a shared file uses false, so the other
  // rows fail for the fault they are named after.
  bool allow_secrets;
  const char* expected;  // part of the error message
};

// Takes the declared keys and Write() from the fixture. The parameter interface is a separate base
// because the fixture already derives from ::testing::Test, which must not be inherited twice.
class SettingsBadFileTest : public SettingsTest, public ::testing::WithParamInterface<BadFile> {};

// Loading is all or nothing. Many rows put a valid serverHost "a" ahead of the fault, so a loader
// that applied members as it read them would leave "a" behind and fail the checks at the end.
TEST_P(SettingsBadFileTest, FailsWithAClearErrorAndChangesNothing) {
  const BadFile& c = GetParam();
  const std::string path = Write("bad.json", c.text);
  std::string error;
  EXPECT_FALSE(settings_.LoadFile(path, c.allow_secrets, &error));
  EXPECT_NE(error.find("settings file " + path + ": "), std::string::npos) << error;
  EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  // Parser messages tend to quote the text around the fault, so this matters most for the row
  // whose secret string is never closed.
  EXPECT_EQ(error.find(kPassword), std::string::npos) << error;
  // Members before the faulty one are not applied either.
  EXPECT_EQ(settings_.Get("serverHost"), "example.invalid");
  EXPECT_EQ(settings_.Get("mailFromPassword"), "[Password to mailFrom]");
  EXPECT_FALSE(settings_.IsSet("serverHost"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsBadFileTest,
    ::testing::Values(
        BadFile{"UnknownKey", R"({"serverHost": "a", "serverHots": "b"})", true, "unknown setting \"serverHots\""},
        BadFile{"ArrayValue", R"({"serverHost": "a", "retries": [1, 2]})", true,
                "setting \"retries\" must be a string, number or boolean, not an array"},
        BadFile{"ObjectValue", R"({"serverHost": "a", "retries": {"n": 1}})", true,
                "setting \"retries\" must be a string, number or boolean, not an object"},
        BadFile{"NullValue", R"({"serverHost": "a", "retries": null})", true, "not null"},
        BadFile{"TopLevelArray", R"(["serverHost"])", true, "must be one JSON object"},
        BadFile{"TopLevelString", R"("serverHost")", true, "must be one JSON object"},
        BadFile{"DuplicateKey", R"({"serverHost": "a", "serverHost": "b"})", true,
                "setting \"serverHost\" appears twice"},
        BadFile{"MissingComma", "{\n  \"serverHost\": \"a\"\n  \"retries\": 4\n}", true, "line 3, column 11: malformed JSON: syntax error while parsing object - unexpected string literal"},
        BadFile{"TrailingComma", "{\"serverHost\": \"a\",}", true, "line 1, column 20: malformed JSON"},
        BadFile{"Empty", "", true, "line 1, column 1: malformed JSON"},
        BadFile{"HugeNumber", R"({"serverHost": "a", "retries": 1e999})", true, "number out of range"},
        BadFile{"SecretInSharedFile", R"({"serverHost": "a", "mailFromPassword": "hunter2-very-secret"})", false,
                "setting \"mailFromPassword\" is a secret; secrets belong in the user settings file or the environment"},
        BadFile{"UnterminatedSecret", "{\"mailFromPassword\": \"hunter2-very-secret\n}", true, "malformed JSON"},
        BadFile{"ControlCharactersInKey", "{\"a\\u001b[2Jb\": 1}", true, "unknown setting \"a\\x1b[2Jb\""}),
    [](const ::testing::TestParamInfo<BadFile>& param_info) { return std::string(param_info.param.name); });

TEST_F(SettingsTest, AMissingFileIsAnErrorNamingIt) {
  std::string error;
  EXPECT_FALSE(settings_.LoadFile(dir_ / "absent.json", true, &error));
  EXPECT_NE(error.find(dir_ / "absent.json"), std::string::npos) << error;
}

TEST_F(SettingsTest, TheUserFileMaySetASecretWhichNeverShowsInLogsOrDump) {
  LogCapture log;
  const std::string path = Write("user.json", std::string(R"({"mailFromPassword": ")") + kPassword + "\"}");
  std::string error;
  ASSERT_TRUE(settings_.LoadFile(path, true, &error)) << error;
  EXPECT_EQ(settings_.Get("mailFromPassword"), kPassword);
  // The password is no integer, so the fallback comes back and an error is logged. That forces a
  // message about the secret, which ExpectNoSecretIn() then searches.
  EXPECT_EQ(settings_.GetInt("mailFromPassword", -1), -1);
  using Row = std::pair<std::string, std::string>;
  EXPECT_EQ(settings_.Dump(), (std::vector<Row>{{"serverHost", "example.invalid"},
                                                {"ribbonDelay", "1.5"},
                                                {"retries", "3"},
                                                {"testAds", "false"},
                                                {"mailFromPassword", "(set)"}}));
  // The file was written with mode 0600, so there is no complaint about who can read it.
  EXPECT_EQ(log.Count(Channel::Warning), 0);
  EXPECT_EQ(log.Count(Channel::Error), 1);  // the failed integer read
  ExpectNoSecretIn(log);
}

// For a secret, Dump() shows only whether it is set. Even the placeholder default is replaced.
TEST_F(SettingsTest, AnUnsetSecretDumpsAsNotSet) {
  EXPECT_EQ(settings_.Dump().back(), (std::pair<std::string, std::string>{"mailFromPassword", "(not set)"}));
}

TEST_F(SettingsTest, ASecretInAFileOthersMayReadGetsAWarning) {
  LogCapture log;
  const std::string path = Write("user.json", std::string(R"({"mailFromPassword": ")") + kPassword + "\"}", 0644);
  ASSERT_TRUE(settings_.LoadFile(path, true));
  // This has to be an assertion that stops the test, because front() on an empty result below
  // would be undefined.
  ASSERT_EQ(log.Count(Channel::Warning), 1);
  EXPECT_NE(log.Find(Channel::Warning).front().text.find(path), std::string::npos);
  ExpectNoSecretIn(log);

  // The same file without a secret is nobody's business.
  log.Clear();
  // Secrets are allowed and the mode is again 0644, so what makes the difference is that this file
  // contains no secret.
  ASSERT_TRUE(settings_.LoadFile(Write("plain.json", R"({"retries": 1})", 0644), true));
  EXPECT_EQ(log.Count(Channel::Warning), 0);
}

TEST_F(SettingsTest, ArgumentsSetKeysAndRefuseSecrets) {
  std::string error;
  ASSERT_TRUE(settings_.SetFromArgument("serverHost=127.0.0.1", &error)) << error;
  EXPECT_EQ(settings_.Get("serverHost"), "127.0.0.1");
  EXPECT_EQ(settings_.Source("serverHost"), "argument");
  // Only the first equals sign separates key and value; the rest belongs to the value.
  ASSERT_TRUE(settings_.SetFromArgument("serverHost=a=b", &error)) << error;
  EXPECT_EQ(settings_.Get("serverHost"), "a=b");
  // An empty value still counts as a value: it replaces the earlier one and does not bring the
  // default back.
  ASSERT_TRUE(settings_.SetFromArgument("serverHost=", &error)) << error;
  EXPECT_EQ(settings_.Get("serverHost"), "");

  EXPECT_FALSE(settings_.SetFromArgument("serverHost", &error));
  EXPECT_NE(error.find("key=value"), std::string::npos) << error;
  // An equals sign alone is not enough, as the key before it must not be empty.
  EXPECT_FALSE(settings_.SetFromArgument("=value", &error));
  EXPECT_FALSE(settings_.SetFromArgument("nope=1", &error));
  EXPECT_NE(error.find("unknown setting \"nope\""), std::string::npos) << error;

  // The refusal must neither repeat the value in its message nor store it, so the key still reads
  // as its default.
  EXPECT_FALSE(settings_.SetFromArgument(std::string("mailFromPassword=") + kPassword, &error));
  EXPECT_NE(error.find("secrets belong in the user settings file or the environment"), std::string::npos) << error;
  EXPECT_EQ(error.find(kPassword), std::string::npos) << error;
  EXPECT_EQ(settings_.Get("mailFromPassword"), "[Password to mailFrom]");
}

TEST_F(SettingsTest, TheEnvironmentOverridesSecretsOnly) {
  // The variable name is a fixed prefix plus the key in upper case, with characters such as the
  // dot and the hyphen turned into underscores.
  EXPECT_EQ(Settings::EnvironmentVariable("mailFromPassword"), "CATTRANSLATOR_MAILFROMPASSWORD");
  EXPECT_EQ(Settings::EnvironmentVariable("mail.password-2"), "CATTRANSLATOR_MAIL_PASSWORD_2");

  {
    // An empty optional asks for the variable to be absent, so a value in the shell that runs the
    // tests does not matter. The block ends this override before the next one for the same
    // variable starts.
    ct_test::ScopedEnv none("CATTRANSLATOR_MAILFROMPASSWORD", std::nullopt);
    // The result tells whether a value was taken: false here, true below once the variable of the
    // secret exists.
    EXPECT_FALSE(settings_.LoadEnvironment());
    EXPECT_FALSE(settings_.IsSet("mailFromPassword"));
  }
  ct_test::ScopedEnv secret("CATTRANSLATOR_MAILFROMPASSWORD", kPassword);
  // serverHost is not a secret, so this variable must be ignored and the declared default must
  // remain.
  ct_test::ScopedEnv plain("CATTRANSLATOR_SERVERHOST", "from-env");
  LogCapture log;
  EXPECT_TRUE(settings_.LoadEnvironment());
  EXPECT_EQ(settings_.Get("mailFromPassword"), kPassword);
  EXPECT_EQ(settings_.Source("mailFromPassword"), "environment");
  EXPECT_EQ(settings_.Get("serverHost"), "example.invalid");
  ExpectNoSecretIn(log);
}

// The later source wins, so callers load from the weakest to the strongest. Each key stops at a
// different layer: serverHost goes from "assets" to "user" to "argument", retries from 1 to 2,
// testAds is set by the first file alone, and the password goes from "file" to "env".
TEST_F(SettingsTest, SourcesOverrideInTheOrderTheyAreRead) {
  const std::string assets = Write("assets.json", R"({"serverHost": "assets", "retries": 1, "testAds": true})");
  const std::string user = Write("user.json", R"({"serverHost": "user", "retries": 2, "mailFromPassword": "file"})");
  ct_test::ScopedEnv env("CATTRANSLATOR_MAILFROMPASSWORD", "env");
  ASSERT_TRUE(settings_.LoadFile(assets, false));
  ASSERT_TRUE(settings_.LoadFile(user, true));
  ASSERT_TRUE(settings_.LoadEnvironment());
  ASSERT_TRUE(settings_.SetFromArgument("serverHost=argument"));
  EXPECT_EQ(settings_.Get("serverHost"), "argument");
  EXPECT_EQ(settings_.Get("retries"), "2");
  EXPECT_EQ(settings_.Get("testAds"), "true");
  EXPECT_EQ(settings_.Get("mailFromPassword"), "env");
}

TEST_F(SettingsTest, AnUnknownKeyReadsAsEmptyWithOneErrorPerKey) {
  LogCapture log;
  EXPECT_EQ(settings_.Get("missing"), "");
  EXPECT_EQ(settings_.Get("missing"), "");
  EXPECT_EQ(settings_.GetInt("missing", 4), 4);
  EXPECT_FALSE(settings_.GetBool("other"));
  EXPECT_FALSE(settings_.Has("missing"));
  EXPECT_EQ(settings_.Source("missing"), "");
  // Four reads fail, but on two keys: three on "missing" and one on "other". That makes two
  // errors.
  EXPECT_EQ(log.Count(Channel::Error), 2);
  EXPECT_TRUE(log.Contains(Channel::Error, "unknown setting \"missing\""));
}

// One text and what each typed getter must make of it. An empty optional means that the getter
// must refuse the text and return its fallback.
struct Conversion {
  const char* text;
  std::optional<int> as_int;
  std::optional<bool> as_bool;
  std::optional<double> as_double;
};

// A getter accepts a text only if all of it parses: "12abc" and " 5" fail everywhere.
// "99999999999" does not fit a 32-bit int but is a valid double.
TEST_F(SettingsTest, TypedGettersParseTheWholeTextOrGiveTheFallback) {
  const Conversion cases[] = {
      {"42", 42, std::nullopt, 42.0},
      {"-7", -7, std::nullopt, -7.0},
      {"+3", 3, std::nullopt, 3.0},
      {"1", 1, true, 1.0},
      {"0", 0, false, 0.0},
      {"0.25", std::nullopt, std::nullopt, 0.25},
      {"TRUE", std::nullopt, true, std::nullopt},
      {"off", std::nullopt, false, std::nullopt},
      {"Yes", std::nullopt, true, std::nullopt},
      {"12abc", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {" 5", std::nullopt, std::nullopt, std::nullopt},
      {"99999999999", std::nullopt, std::nullopt, 99999999999.0},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.text);
    // A new registry per row is needed because every row uses the key "k", and an error already
    // logged for it would silence the next row.
    Settings settings;
    settings.Declare("k", c.text, "");
    LogCapture log;
    // No row contains -100 or -0.5, so a numeric fallback cannot be mistaken for a parsed value.
    EXPECT_EQ(settings.GetInt("k", -100), c.as_int.value_or(-100));
    EXPECT_EQ(settings.GetBool("k", true), c.as_bool.value_or(true));
    EXPECT_DOUBLE_EQ(settings.GetDouble("k", -0.5), c.as_double.value_or(-0.5));
    // Negating an empty optional gives true, so this counts the getters that must fail. For "0.25"
    // it is 1 + 1 + 0 = 2, and still one line is expected.
    const int bad = !c.as_int + !c.as_bool + !c.as_double;
    // One error per key, however many reads fail.
    EXPECT_EQ(log.Count(Channel::Error), bad > 0 ? 1 : 0);
  }
}

// One value tested against one declared kind. The function applies the kind to the Declaration
// that Declare() returns.
struct Declared {
  const char* name;
  std::function<void(Settings::Declaration&)> kind;
  const char* value;
  const char* problem;  // "" when the value reads as declared
};

TEST(SettingsKinds, AValueIsCheckedAgainstItsDeclarationInOneMessageForm) {
  const auto integer = [](Settings::Declaration& d) { d.Integer(1, 65535); };
  const auto number = [](Settings::Declaration& d) { d.Number(0, 0.5); };
  const auto flag = [](Settings::Declaration& d) { d.Flag(); };
  const auto choice = [](Settings::Declaration& d) { d.OneOf({"auto", "none", "lan"}); };
  const auto form = [](Settings::Declaration& d) {
    // The first argument supplies the words after "expected" in the message, and the predicate
    // decides whether the text is accepted.
    d.Form("an https:// address", [](std::string_view t) { return t.starts_with("https://"); });
  };
  // Both ends of a range belong to it: 65535 passes and 65536 fails. A nan must be refused
  // although every comparison with it is false, so a check that only looks for values below or
  // above the range would let it through. Flags ignore case, as "Off" shows, while a choice must
  // match exactly, so "LAN" is not "lan".
  const Declared cases[] = {
      {"integer in range", integer, "+587", ""},
      {"integer ends", integer, "65535", ""},
      {"integer above", integer, "65536", "setting k: expected an integer from 1 to 65535, not \"65536\""},
      {"integer word", integer, "abc", "setting k: expected an integer from 1 to 65535, not \"abc\""},
      {"integer fraction", integer, "5.5", "setting k: expected an integer from 1 to 65535, not \"5.5\""},
      {"number in range", number, "0.25", ""},
      {"number below", number, "-0.1", "setting k: expected a number from 0 to 0.5, not \"-0.1\""},
      {"number nan", number, "nan", "setting k: expected a number from 0 to 0.5, not \"nan\""},
      {"number empty", number, "", "setting k: expected a number from 0 to 0.5, not \"\""},
      {"flag word", flag, "Off", ""},
      {"flag other", flag, "maybe", "setting k: expected true or false, not \"maybe\""},
      {"choice", choice, "lan", ""},
      {"choice case", choice, "LAN", "setting k: expected auto, none or lan, not \"LAN\""},
      {"form", form, "https://a", ""},
      {"form other", form, "ftp://a", "setting k: expected an https:// address, not \"ftp://a\""},
      {"control characters", flag, "\x1b[2J", "setting k: expected true or false, not \"\\x1b[2J\""},
  };
  for (const Declared& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    c.kind(settings.Declare("k", "", ""));
    // Setting a value does not check its kind, so even bad values are accepted here. The fault
    // comes out in Check() and Problems().
    ASSERT_TRUE(settings.SetFromArgument(std::string("k=") + c.value));
    std::string error;
    EXPECT_EQ(settings.Check("k", &error), *c.problem == '\0');
    EXPECT_EQ(error, c.problem);
    // "k" is the only key, so the list holds either this one message or nothing.
    EXPECT_EQ(settings.Problems(), *c.problem ? std::vector<std::string>{c.problem} : std::vector<std::string>{});
  }
}

TEST(SettingsKinds, TypedReadersKeepTheDeclaredRangeAndLogTheSameMessageOnce) {
  Settings settings;
  settings.Declare("wait", "10", "").Number(0, 600);
  settings.Declare("port", "587", "").Integer(1, 65535);
  settings.Declare("k", "", "");
  ASSERT_TRUE(settings.SetFromArgument("wait=601"));
  ASSERT_TRUE(settings.SetFromArgument("port=0"));
  LogCapture log;
  // 601 is a valid number but lies above 600, so both reads return the fallback, and only the
  // first one logs.
  EXPECT_DOUBLE_EQ(settings.GetDouble("wait", 10), 10);
  EXPECT_DOUBLE_EQ(settings.GetDouble("wait", 10), 10);
  EXPECT_EQ(settings.GetInt("port", 587), 587);
  std::string error;
  // The error belongs to the first key in the list that fails. "k" has no declared kind and passes
  // although it is empty, so port is reported and not wait.
  EXPECT_FALSE(settings.Check({"k", "port", "wait"}, &error));
  EXPECT_EQ(error, "setting port: expected an integer from 1 to 65535, not \"0\"");
  EXPECT_FALSE(settings.Check("nokey", &error));
  EXPECT_EQ(error, "unknown setting \"nokey\"");
  // The two lines come from the typed reads of wait and port. Check() hands its message to the
  // caller and adds nothing to the log, even for an unknown key.
  ASSERT_EQ(log.Count(Channel::Error), 2);
  EXPECT_TRUE(log.Contains(Channel::Error, "setting wait: expected a number from 0 to 600, not \"601\""));
  EXPECT_TRUE(log.Contains(Channel::Error, "setting port: expected an integer from 1 to 65535, not \"0\""));
}

// The value is loaded before the capture starts, so the one error counted is that of the failed
// boolean read.
TEST_F(SettingsTest, ABadSecretValueIsReportedWithoutTheValue) {
  ct_test::ScopedEnv env("CATTRANSLATOR_MAILFROMPASSWORD", kPassword);
  settings_.LoadEnvironment();
  LogCapture log;
  EXPECT_FALSE(settings_.GetBool("mailFromPassword"));
  ASSERT_EQ(log.Count(Channel::Error), 1);
  ExpectNoSecretIn(log);
}

TEST_F(SettingsTest, RedeclaringAKeyReplacesItsDefaultAndDropsItsValue) {
  ASSERT_TRUE(settings_.SetFromArgument("retries=9"));
  settings_.Declare("retries", "4", "new description");
  EXPECT_EQ(settings_.Get("retries"), "4");
  EXPECT_FALSE(settings_.IsSet("retries"));
  const auto declared = settings_.Declared();
  // The key is replaced in its old place: there are still five entries, and "retries" stays at
  // index 2.
  ASSERT_EQ(declared.size(), 5u);
  EXPECT_EQ(declared[2].key, "retries");
  EXPECT_EQ(declared[2].description, "new description");
  EXPECT_TRUE(declared[4].secret);
}

// Reset() empties the registry in place and does not create another one. References obtained
// earlier, such as the one held here, therefore stay valid and see it empty.
TEST(SettingsCurrent, ResetEmptiesTheProcessWideRegistry) {
  Settings& current = Settings::Current();
  current.Declare("k", "v", "");
  EXPECT_EQ(Settings::Current().Get("k"), "v");
  Settings::Reset();
  EXPECT_FALSE(current.Has("k"));
  EXPECT_EQ(&Settings::Current(), &current);
}

}  // namespace
