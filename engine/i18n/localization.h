#pragma once
// The localization table: display texts of source-language strings in each
// language the app offers, read from a JSON file of this form:
//
//   {
//     "source_language": "English",
//     "languages": ["English", "Portuguese", "Spanish"],
//     "strings": {
//       "Sound ON": {"Portuguese": "Som LIGADO", "Spanish": "Sonido ACTIVADO"}
//     }
//   }
//
// A string may leave out a language (its lookup then gives the source text)
// and may give the source language its own text. Language names are the
// English names that SystemLanguageFromLocale() returns. Main thread only.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Localization {
public:
  // Replaces the table with the file's. On failure (unreadable file,
  // malformed JSON, a missing or mistyped field, a text in a language the
  // file does not list) the error names the file and the string or field,
  // and the table is unchanged. The requested language is kept and applied
  // to the new table.
  bool LoadFile(const std::string& path, std::string* error = nullptr);

  // Selects the display language. A language the table does not offer
  // selects the source language (one info line), as does the empty name.
  void SetLanguage(std::string name);
  // The language lookups use: the requested one when offered, else the
  // source language.
  const std::string& Language() const { return language_; }
  const std::string& SourceLanguage() const { return source_language_; }
  bool HasLanguage(std::string_view name) const;
  const std::vector<std::string>& Languages() const { return languages_; }

  // The current language's text for source; source itself when the table
  // has none (a string the table does not know gets one warning line).
  std::string Lookup(std::string_view source) const;

  // The process-wide table.
  static Localization& Current();

private:
  using Texts = std::map<std::string, std::string, std::less<>>;

  void Resolve();

  std::string source_language_ = "English";
  std::vector<std::string> languages_{"English"};
  // language -> (source -> text)
  std::map<std::string, Texts, std::less<>> texts_;
  // Every source string of the table.
  std::set<std::string, std::less<>> known_;
  std::string requested_;
  std::string language_ = "English";
  mutable std::set<std::string, std::less<>> reported_;
};

}  // namespace engine
