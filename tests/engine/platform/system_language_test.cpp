/*
 * Checks how a locale name becomes an English language name, and which environment variable
 * supplies that name. One table calls the mapping directly; the other sets LC_ALL, LC_MESSAGES and
 * LANG for each row and asks for the result.
 */
#include "engine/platform/system_language.h"

#include <gtest/gtest.h>

#include "../storage/test_files.h"

namespace {

TEST(SystemLanguage, LocaleNamesMapToEnglishLanguageNames) {
  // Encoding, modifier, letter case and the choice of hyphen or underscore make no difference. The
  // region counts only in the Chinese rows, where TW and HK select the traditional script. An
  // unlisted language gives "Unknown", but an empty name gives "English".
  const std::pair<const char*, const char*> cases[] = {
      {"pt_BR.UTF-8", "Portuguese"},
      {"pt", "Portuguese"},
      {"pt_PT@euro", "Portuguese"},
      {"pt-BR", "Portuguese"},
      {"es_ES.UTF-8", "Spanish"},
      {"es_MX", "Spanish"},
      {"en_US.UTF-8", "English"},
      {"en", "English"},
      {"en_GB.ISO-8859-1", "English"},
      {"C", "English"},
      {"C.UTF-8", "English"},
      {"POSIX", "English"},
      {"", "English"},
      {"fr_FR.UTF-8", "French"},
      {"de_DE", "German"},
      {"it_IT.UTF-8", "Italian"},
      {"ja_JP.eucJP", "Japanese"},
      {"ru_RU.KOI8-R", "Russian"},
      {"zh_CN.UTF-8", "ChineseSimplified"},
      {"zh_SG", "ChineseSimplified"},
      {"zh", "ChineseSimplified"},
      {"zh_TW.UTF-8", "ChineseTraditional"},
      {"zh_HK", "ChineseTraditional"},
      {"zh-Hant-TW", "ChineseTraditional"},
      {"sr_RS@latin", "Serbian"},
      {"PT_br", "Portuguese"},
      {"xx_YY", "Unknown"},
      {"tlh", "Unknown"},
  };
  for (const auto& [locale, language] : cases) EXPECT_EQ(engine::LanguageFromLocaleName(locale), language) << locale;
}

struct LocaleEnv {
  std::optional<std::string> lc_all, lc_messages, lang;
  const char* expected;
};

// Unset and empty variables are both skipped. "C" is not empty, so in the last row it decides for
// English although LC_MESSAGES names Portuguese.
TEST(SystemLanguage, TheFirstNonEmptyOfLcAllLcMessagesAndLangDecides) {
  const LocaleEnv cases[] = {
      {"es_ES.UTF-8", "pt_BR.UTF-8", "fr_FR.UTF-8", "Spanish"},
      {std::nullopt, "pt_BR.UTF-8", "fr_FR.UTF-8", "Portuguese"},
      {"", "", "de_DE.UTF-8", "German"},
      {std::nullopt, std::nullopt, "ja_JP.UTF-8", "Japanese"},
      {std::nullopt, std::nullopt, std::nullopt, "English"},
      {"", "", "", "English"},
      {"C", "pt_BR.UTF-8", std::nullopt, "English"},
  };
  for (const LocaleEnv& c : cases) {
    ct_test::ScopedEnv all("LC_ALL", c.lc_all);
    ct_test::ScopedEnv messages("LC_MESSAGES", c.lc_messages);
    ct_test::ScopedEnv lang("LANG", c.lang);
    EXPECT_EQ(engine::SystemLanguageFromLocale(), c.expected)
        << c.lc_all.value_or("-") << " " << c.lc_messages.value_or("-") << " " << c.lang.value_or("-");
  }
}

}  // namespace
