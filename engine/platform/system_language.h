#pragma once
// The device's language from the POSIX locale, as an English language name
// ("English", "Portuguese", "ChineseSimplified", ...).
#include <string>
#include <string_view>

namespace engine {

// From the first non-empty of LC_ALL, LC_MESSAGES and LANG.
std::string SystemLanguageFromLocale();

// A locale name such as "pt_BR.UTF-8", "es", "zh_TW" or "sr@latin": its
// language code named in English. "C", "POSIX" and "" are "English"; a code
// with no name here is "Unknown". Chinese is "ChineseTraditional" for
// Taiwan, Hong Kong, Macau and the Hant script, else "ChineseSimplified".
std::string LanguageFromLocaleName(std::string_view locale);

}  // namespace engine
