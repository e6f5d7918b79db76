/*
 * Turns a POSIX locale name into an English language name by cutting it down in steps: modifier,
 * codeset, then language and territory. The environment lookup picks one variable's value and
 * hands it to that parser. Chinese is settled by territory or script before the table is searched;
 * other languages are decided by their code alone.
 */
#include "engine/platform/system_language.h"

#include <cctype>
#include <cstdlib>

namespace engine {
namespace {

struct LanguageName {
  std::string_view code;
  std::string_view name;
};

// ISO 639-1 codes (and the three-letter codes some systems use).
constexpr LanguageName kLanguages[] = {
    {"af", "Afrikaans"}, {"ar", "Arabic"},     {"be", "Belarusian"}, {"bg", "Bulgarian"},
    {"ca", "Catalan"},   {"cs", "Czech"},      {"da", "Danish"},     {"de", "German"},
    {"el", "Greek"},     {"en", "English"},    {"es", "Spanish"},    {"et", "Estonian"},
    {"eu", "Basque"},    {"fi", "Finnish"},    {"fo", "Faroese"},    {"fr", "French"},
    {"he", "Hebrew"},    {"iw", "Hebrew"},     {"hi", "Hindi"},      {"hr", "Croatian"},
    {"hu", "Hungarian"}, {"id", "Indonesian"}, {"in", "Indonesian"}, {"is", "Icelandic"},
    {"it", "Italian"},   {"ja", "Japanese"},   {"ko", "Korean"},     {"lt", "Lithuanian"},
    {"lv", "Latvian"},   {"ms", "Malay"},      {"nb", "Norwegian"},  {"nn", "Norwegian"},
    {"no", "Norwegian"}, {"nl", "Dutch"},      {"pl", "Polish"},     {"pt", "Portuguese"},
    {"ro", "Romanian"},  {"ru", "Russian"},    {"sk", "Slovak"},     {"sl", "Slovenian"},
    {"sr", "Serbian"},   {"sv", "Swedish"},    {"th", "Thai"},       {"tr", "Turkish"},
    {"uk", "Ukrainian"}, {"vi", "Vietnamese"}, {"fil", "Filipino"},  {"tl", "Filipino"},
};

std::string Lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values other than EOF, and a plain char above 127 can be
  // negative.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string LanguageFromLocaleName(std::string_view locale) {
  // language[_territory][.codeset][@modifier]; BCP 47 style "pt-BR" too.
  std::string_view rest = locale;
  std::string_view modifier;
  // The modifier comes last in the name, so it is cut first: in zh_CN.UTF-8@hant, cutting at the
  // dot first would lose hant.
  if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
    modifier = rest.substr(at + 1);
    rest = rest.substr(0, at);
  }
  if (const std::size_t dot = rest.find('.'); dot != std::string_view::npos) rest = rest.substr(0, dot);
  // Tested after both cuts, so C.UTF-8 also gives English.
  if (rest.empty() || rest == "C" || rest == "POSIX") return "English";

  const std::size_t separator = rest.find_first_of("_-");
  const std::string language = Lower(rest.substr(0, separator));
  // Without a separator, npos + 1 would wrap to 0 and make "es" its own territory. zh-Hant-TW
  // gives zh and hant-tw, which is why the script is matched as a prefix below.
  const std::string territory =
      separator == std::string_view::npos ? std::string() : Lower(rest.substr(separator + 1));

  if (language == "zh") {
    const bool traditional = territory == "tw" || territory == "hk" || territory == "mo" ||
                             territory.starts_with("hant") || Lower(modifier) == "hant";
    return traditional ? "ChineseTraditional" : "ChineseSimplified";
  }
  for (const LanguageName& entry : kLanguages)
    if (entry.code == language) return std::string(entry.name);
  return "Unknown";
}

std::string SystemLanguageFromLocale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // The first non-empty value decides alone: LC_ALL=C with LANG=de_DE.UTF-8 gives English.
    if (value && value[0] != '\0') return LanguageFromLocaleName(value);
  }
  return "English";
}

}  // namespace engine
