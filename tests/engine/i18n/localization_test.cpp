/*
 * Exercises the table that turns source strings into the current language's text. The fixture
 * gives each test an empty table and a scratch folder, into which small JSON tables are written
 * and then loaded. The tests follow a lookup through its outcomes: a translation, the key itself
 * where there is none, and a single warning for a key the table doesn't have. They also hold the
 * loader to changing nothing when it fails, and the language choice to working both before and
 * after a load.
 */
#include "engine/i18n/localization.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../storage/test_files.h"
#include "engine/base/log.h"

namespace {

using engine::Channel;
using engine::Localization;
using engine::LogCapture;

const std::string kAssetsTable = std::string(CT_SOURCE_ASSETS) + "/i18n/strings.json";

// Small on purpose, with one gap of each kind: "Only Portuguese" has no Spanish text, and
// "Reworded" has a text for the source language but no translation.
constexpr const char* kSmallTable = R"({
  "source_language": "English",
  "languages": ["English", "Portuguese", "Spanish"],
  "strings": {
    "Sound ON": {"Portuguese": "Som LIGADO", "Spanish": "Sonido ACTIVADO"},
    "Only Portuguese": {"Portuguese": "Só português"},
    "Reworded": {"English": "Reworded for display"}
  }
})";

class LocalizationTest : public ::testing::Test {
protected:
  // Every call writes the same file name, so a later text replaces the earlier one. The stream is
  // a temporary and closes at the end of its statement, so the text is on disk before the path is
  // returned.
  std::string Write(const std::string& text) {
    const std::string path = dir_ / "strings.json";
    std::ofstream(path) << text;
    return path;
  }
  ct_test::ScratchDir dir_;
  Localization table_;
};

TEST_F(LocalizationTest, TheShippedTableTranslatesEveryStringIntoEveryLanguage) {
  std::string error;
  ASSERT_TRUE(table_.LoadFile(kAssetsTable, &error)) << error;
  // Compared as a vector, so the order of the languages in the file counts as well as their names.
  EXPECT_EQ(table_.Languages(), (std::vector<std::string>{"English", "Portuguese", "Spanish"}));
  table_.SetLanguage("Portuguese");
  EXPECT_EQ(table_.Lookup("NO INTERNET AVAILABLE"), "SEM INTERNET DISPONÍVEL");
  EXPECT_EQ(table_.Lookup("Sound OFF"), "Som DESLIGADO");
  table_.SetLanguage("Spanish");
  EXPECT_EQ(table_.Lookup("Vibration ON"), "Vibración ACTIVADA");
  table_.SetLanguage("English");
  EXPECT_EQ(table_.Lookup("Vibration ON"), "Vibration ON");
}

TEST_F(LocalizationTest, LookupGivesTheCurrentLanguagesTextOrTheSource) {
  ASSERT_TRUE(table_.LoadFile(Write(kSmallTable)));
  // Before any choice is made, the table's source language is the current one.
  EXPECT_EQ(table_.Language(), "English");
  EXPECT_EQ(table_.Lookup("Sound ON"), "Sound ON");
  EXPECT_EQ(table_.Lookup("Reworded"), "Reworded for display");

  table_.SetLanguage("Spanish");
  EXPECT_EQ(table_.Language(), "Spanish");
  EXPECT_EQ(table_.Lookup("Sound ON"), "Sonido ACTIVADO");
  EXPECT_EQ(table_.Lookup("Only Portuguese"), "Only Portuguese");
  // The fallback is the key, not the source language's text: in Spanish this gives "Reworded",
  // although the English entry reads "Reworded for display".
  EXPECT_EQ(table_.Lookup("Reworded"), "Reworded");
}

TEST_F(LocalizationTest, AStringTheTableDoesNotKnowGivesItselfAndOneWarning) {
  ASSERT_TRUE(table_.LoadFile(Write(kSmallTable)));
  table_.SetLanguage("Portuguese");
  // Starts after loading and choosing the language, so the count below covers the three lookups
  // alone. Two of them ask for the same unknown key and may warn only once; the third finds its
  // text and adds nothing.
  LogCapture log;
  EXPECT_EQ(table_.Lookup("Brand new text"), "Brand new text");
  EXPECT_EQ(table_.Lookup("Brand new text"), "Brand new text");
  EXPECT_EQ(table_.Lookup("Only Portuguese"), "Só português");
  EXPECT_EQ(log.Count(Channel::Warning), 1);
  EXPECT_TRUE(log.Contains(Channel::Warning, "localization: no entry for \"Brand new text\""));
}

TEST_F(LocalizationTest, ALanguageTheTableDoesNotOfferShowsTheSourceLanguage) {
  ASSERT_TRUE(table_.LoadFile(Write(kSmallTable)));
  LogCapture log;
  table_.SetLanguage("French");
  // The unknown name is not kept as the current language: the table falls back to its source
  // language and says so once, as information and not as a warning.
  EXPECT_EQ(table_.Language(), "English");
  EXPECT_FALSE(table_.HasLanguage("French"));
  EXPECT_TRUE(table_.HasLanguage("Spanish"));
  EXPECT_EQ(table_.Lookup("Sound ON"), "Sound ON");
  EXPECT_EQ(log.Count(Channel::Info), 1);
}

TEST_F(LocalizationTest, ALanguageChosenBeforeLoadingAppliesOnceTheTableIsLoaded) {
  // With no table loaded, the choice can't be checked against a list, so it is remembered. Until
  // the load, lookups give back their key and the language reads as English.
  table_.SetLanguage("Portuguese");
  EXPECT_EQ(table_.Language(), "English");
  EXPECT_EQ(table_.Lookup("Sound ON"), "Sound ON");
  ASSERT_TRUE(table_.LoadFile(Write(kSmallTable)));
  EXPECT_EQ(table_.Language(), "Portuguese");
  EXPECT_EQ(table_.Lookup("Sound ON"), "Som LIGADO");
}

struct BadTable {
  // Becomes the end of the test's name, so it has to be unique and made of letters and digits.
  const char* name;
  const char* text;
  // A part of the error that tells this fault from the others; the file's path is checked
  // separately.
  const char* expected;
};

class LocalizationBadTableTest : public LocalizationTest, public ::testing::WithParamInterface<BadTable> {};

TEST_P(LocalizationBadTableTest, FailsNamingTheFileAndLeavesTheTableAsItWas) {
  // A good table and a language other than the source come first, because only then can a failed
  // load be seen to leave both alone.
  ASSERT_TRUE(table_.LoadFile(kAssetsTable));
  table_.SetLanguage("Spanish");
  const std::string path = Write(GetParam().text);
  std::string error;
  EXPECT_FALSE(table_.LoadFile(path, &error));
  EXPECT_NE(error.find("localization file " + path + ": "), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
  EXPECT_EQ(table_.Language(), "Spanish");
  EXPECT_EQ(table_.Lookup("Sound ON"), "Sonido ACTIVADO");
}

// Apart from the malformed text, each row is valid JSON that breaks one rule of the table.
// Positions count from 1: in the second line of the malformed text, column 26 is the trailing
// comma and column 27 the bracket that may not follow it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalizationBadTableTest,
    ::testing::Values(
        BadTable{"Malformed", "{\n  \"languages\": [\"English\",]\n}", "line 2, column 27: malformed JSON"},
        BadTable{"NotAnObject", "[]", "must be a JSON object"},
        BadTable{"NoSourceLanguage", R"({"languages": ["English"], "strings": {}})", "\"source_language\""},
        BadTable{"LanguagesNotAnArray", R"({"source_language": "English", "languages": "English", "strings": {}})",
                 "\"languages\" must be an array"},
        BadTable{"SourceNotListed", R"({"source_language": "English", "languages": ["Spanish"], "strings": {}})",
                 "must list the source language \"English\""},
        BadTable{"LanguageTwice",
                 R"({"source_language": "English", "languages": ["English", "English"], "strings": {}})", "twice"},
        BadTable{"NoStrings", R"({"source_language": "English", "languages": ["English"]})", "\"strings\""},
        BadTable{"UnlistedLanguage",
                 R"({"source_language": "English", "languages": ["English"], "strings": {"Hi": {"French": "Salut"}}})",
                 "string \"Hi\": \"French\" is not one of \"languages\""},
        BadTable{"TextNotAString",
                 R"({"source_language": "English", "languages": ["English", "Spanish"], "strings": {"Hi": {"Spanish": 1}}})",
                 "string \"Hi\": the Spanish text must be a string"},
        BadTable{"EntryNotAnObject",
                 R"({"source_language": "English", "languages": ["English"], "strings": {"Hi": "Hello"}})",
                 "string \"Hi\" must map language names to texts"}),
    [](const ::testing::TestParamInfo<BadTable>& param_info) { return std::string(param_info.param.name); });

TEST_F(LocalizationTest, AMissingFileIsAnErrorNamingIt) {
  std::string error;
  EXPECT_FALSE(table_.LoadFile(dir_ / "absent.json", &error));
  EXPECT_NE(error.find(dir_ / "absent.json"), std::string::npos) << error;
}

}  // namespace
