/*
 * Loads a JSON table of display texts and answers lookups in the chosen language. A load builds
 * and checks everything in local variables and moves it into the members at the end, so a rejected
 * file leaves the old table working. The language asked for and the language shown are kept apart:
 * each load and each language change works out the shown one again. Lookups read that language's
 * column and fall back to the source string.
 */
#include "engine/i18n/localization.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/base/json_error.h"
#include "engine/base/log.h"
#include "engine/base/process_state.h"
#include "engine/storage/files.h"

namespace engine {

using nlohmann::json;

bool Localization::LoadFile(const std::string& path, std::string* error) {
  const std::string where = "localization file " + path + ": ";
  auto fail = [&](const std::string& message) {
    if (error) *error = where + message;
    return false;
  };

  std::string text;
  std::string read_error;
  if (!ReadFile(path, text, &read_error)) {
    if (error) *error = read_error;
    return false;
  }
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& ex) {
    return fail(JsonSyntaxMessage(text, ex.byte, ex.what(), ex.id));
  } catch (const json::exception& ex) {
    // These exceptions carry no byte position, so the end of the text stands in for one.
    return fail(JsonSyntaxMessage(text, text.size(), ex.what(), ex.id));
  }
  if (!doc.is_object()) return fail("the table must be a JSON object");

  const auto source_it = doc.find("source_language");
  // The type test must come first: get_ref throws on a value that is not a string, and no try
  // block surrounds this part.
  if (source_it == doc.end() || !source_it->is_string() || source_it->get_ref<const std::string&>().empty())
    return fail("\"source_language\" must be a language name");
  const std::string source_language = source_it->get<std::string>();

  const auto languages_it = doc.find("languages");
  if (languages_it == doc.end() || !languages_it->is_array())
    return fail("\"languages\" must be an array of language names");
  std::vector<std::string> languages;
  for (const json& item : *languages_it) {
    if (!item.is_string() || item.get_ref<const std::string&>().empty())
      return fail("\"languages\" must be an array of language names");
    const std::string& name = item.get_ref<const std::string&>();
    if (std::find(languages.begin(), languages.end(), name) != languages.end())
      return fail("\"languages\" lists " + QuoteForMessage(name) + " twice");
    languages.push_back(name);
  }
  if (std::find(languages.begin(), languages.end(), source_language) == languages.end())
    return fail("\"languages\" must list the source language " + QuoteForMessage(source_language));

  const auto strings_it = doc.find("strings");
  if (strings_it == doc.end() || !strings_it->is_object())
    return fail("\"strings\" must be an object of source strings");
  std::map<std::string, Texts, std::less<>> texts;
  // Indexing creates an empty column per listed language. The loop below can then tell an unlisted
  // language by its missing column.
  for (const std::string& language : languages) texts[language];
  std::set<std::string, std::less<>> known;
  for (const auto& [source, entry] : strings_it->items()) {
    const std::string string_name = "string " + QuoteForMessage(source);
    if (!entry.is_object()) return fail(string_name + " must map language names to texts");
    for (const auto& [language, display] : entry.items()) {
      const auto column = texts.find(language);
      if (column == texts.end())
        return fail(string_name + ": " + QuoteForMessage(language) + " is not one of \"languages\"");
      if (!display.is_string())
        return fail(string_name + ": the " + language + " text must be a string");
      column->second.emplace(source, display.get<std::string>());
    }
    // Known even without texts: for "Hi": {} a lookup gives "Hi" and no warning.
    known.insert(source);
  }

  source_language_ = source_language;
  languages_ = std::move(languages);
  texts_ = std::move(texts);
  known_ = std::move(known);
  // Warnings are held back once per string and table, so a new table starts afresh.
  reported_.clear();
  Resolve();
  return true;
}

void Localization::SetLanguage(std::string name) {
  // Kept even when not offered: after asking for "Spanish" in an English-only table, loading one
  // that lists Spanish switches to it.
  requested_ = std::move(name);
  Resolve();
  if (!requested_.empty() && language_ != requested_)
    Log::Info("localization: no " + requested_ + " texts, showing " + language_);
}

bool Localization::HasLanguage(std::string_view name) const {
  return std::find(languages_.begin(), languages_.end(), name) != languages_.end();
}

std::string Localization::Lookup(std::string_view source) const {
  if (const auto column = texts_.find(language_); column != texts_.end()) {
    if (const auto text = column->second.find(source); text != column->second.end())
      return text->second;
  }
  // Before the first load there are no columns and so no warnings; a loaded table has at least the
  // source language's.
  if (!known_.contains(source) && !texts_.empty() && !reported_.contains(source)) {
    reported_.emplace(source);
    Log::Warning("localization: no entry for " + QuoteForMessage(source));
  }
  return std::string(source);
}

void Localization::Resolve() {
  // An empty request matches no language, since LoadFile rejects empty names.
  language_ = HasLanguage(requested_) ? requested_ : source_language_;
}

Localization& Localization::Current() {
  static Localization localization;
  return localization;
}

// Assigns into the same static object, so references from Current() stay valid.
const ProcessState kLocalizationState{"localization table", [] { Localization::Current() = Localization(); }};

}  // namespace engine
