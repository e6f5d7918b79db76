#include "engine/platform/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/base/json_error.h"
#include "engine/base/log.h"
#include "engine/storage/files.h"

namespace engine {
namespace {

constexpr std::string_view kSecretsHome = "secrets belong in the user settings file or the environment";

std::string Quoted(std::string_view key) { return QuoteForMessage(key); }

// Reads a flat object of scalars; stops at the first problem.
class FlatObjectReader final : public nlohmann::json_sax<nlohmann::json> {
public:
  using Check = std::function<std::string(const std::string& key)>;

  FlatObjectReader(std::string_view text, Check check) : text_(text), check_(std::move(check)) {}

  const std::vector<std::pair<std::string, std::string>>& values() const { return values_; }
  const std::string& problem() const { return problem_; }

  bool null() override { return Scalar(std::nullopt, "null"); }
  bool boolean(bool value) override { return Scalar(value ? "true" : "false", "a boolean"); }
  bool number_integer(number_integer_t value) override {
    return Scalar(std::to_string(value), "a number");
  }
  bool number_unsigned(number_unsigned_t value) override {
    return Scalar(std::to_string(value), "a number");
  }
  bool number_float(number_float_t, const string_t& raw) override { return Scalar(raw, "a number"); }
  bool string(string_t& value) override { return Scalar(value, "a string"); }
  bool binary(binary_t&) override { return Scalar(std::nullopt, "binary data"); }

  bool start_object(std::size_t) override {
    if (depth_ == 0) {
      depth_ = 1;
      return true;
    }
    return NotScalar("an object");
  }
  bool end_object() override {
    depth_ = 0;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return TopLevel("an array");
    return NotScalar("an array");
  }
  bool end_array() override { return true; }

  bool key(string_t& name) override {
    for (const auto& member : values_) {
      if (member.first == name) {
        problem_ = "setting " + Quoted(name) + " appears twice";
        return false;
      }
    }
    if (std::string why = check_(name); !why.empty()) {
      problem_ = std::move(why);
      return false;
    }
    key_ = name;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::json::exception& ex) override {
    problem_ = JsonSyntaxMessage(text_, position, ex.what(), ex.id);
    return false;
  }

private:
  bool Scalar(std::optional<std::string> text, std::string_view kind) {
    if (depth_ == 0) return TopLevel(kind);
    if (!text) return NotScalar(kind);
    values_.emplace_back(key_, std::move(*text));
    return true;
  }
  bool NotScalar(std::string_view kind) {
    problem_ = "setting " + Quoted(key_) + " must be a string, number or boolean, not ";
    problem_ += kind;
    return false;
  }
  bool TopLevel(std::string_view kind) {
    problem_ = "the settings must be one JSON object of \"key\": value members, not ";
    problem_ += kind;
    return false;
  }

  std::string_view text_;
  Check check_;
  int depth_ = 0;
  std::string key_;
  std::vector<std::pair<std::string, std::string>> values_;
  std::string problem_;
};

void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

void Settings::Declare(std::string key, std::string default_value, std::string description,
                       bool secret) {
  Entry entry{{key, std::move(default_value), std::move(description), secret}, {}, {}};
  entry.value = entry.declaration.default_value;
  if (Entry* existing = FindEntry(key)) {
    *existing = std::move(entry);
    return;
  }
  entries_.push_back(std::move(entry));
}

bool Settings::LoadFile(const std::string& path, bool allow_secrets, std::string* error) {
  const std::string where = "settings file " + path + ": ";
  std::string text;
  std::string read_error;
  if (!ReadFile(path, text, &read_error)) {
    struct stat st {};
    char target[4096];
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
      target[n > 0 ? n : 0] = '\0';
      read_error = where + "a link to " + target + ", which cannot be read (" + read_error + ")";
    } else if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      read_error = where + "a folder, not a file";
    }
    SetError(error, read_error);
    return false;
  }
  if (std::string nul = NulByteMessage(text); !nul.empty()) {
    SetError(error, where + nul);
    return false;
  }

  bool has_secret = false;
  FlatObjectReader reader(text, [&](const std::string& key) -> std::string {
    const Entry* entry = FindEntry(key);
    if (!entry) return "unknown setting " + Quoted(key);
    if (entry->declaration.secret) {
      if (!allow_secrets)
        return "setting " + Quoted(key) + " is a secret; " + std::string(kSecretsHome);
      has_secret = true;
    }
    return {};
  });
  const bool parsed = nlohmann::json::sax_parse(text, &reader);
  if (!parsed || !reader.problem().empty()) {
    SetError(error, where + (reader.problem().empty() ? "malformed JSON" : reader.problem()));
    return false;
  }

  for (const auto& [key, value] : reader.values()) {
    Entry* entry = FindEntry(key);
    entry->value = value;
    entry->source = path;
  }
  if (has_secret) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
      Log::Warning(where + "holds a secret but other users may read it (chmod 600 it)");
  }
  return true;
}

bool Settings::SetFromArgument(std::string_view argument, std::string* error) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string_view::npos || equals == 0) {
    // Without '=' there is no telling a key from a value: show neither.
    SetError(error, "--set expects key=value");
    return false;
  }
  const std::string_view key = argument.substr(0, equals);
  Entry* entry = FindEntry(key);
  if (!entry) {
    SetError(error, "--set: unknown setting " + Quoted(key));
    return false;
  }
  if (entry->declaration.secret) {
    SetError(error, "--set: setting " + Quoted(key) + " is a secret; " + std::string(kSecretsHome));
    return false;
  }
  entry->value = std::string(argument.substr(equals + 1));
  entry->source = "argument";
  return true;
}

std::string Settings::EnvironmentVariable(std::string_view key) {
  std::string name = "CATTRANSLATOR_";
  for (const char c : key) {
    const auto u = static_cast<unsigned char>(c);
    name += std::isalnum(u) ? static_cast<char>(std::toupper(u)) : '_';
  }
  return name;
}

bool Settings::LoadEnvironment() {
  bool any = false;
  for (Entry& entry : entries_) {
    if (!entry.declaration.secret) continue;
    const char* value = std::getenv(EnvironmentVariable(entry.declaration.key).c_str());
    if (!value) continue;
    entry.value = value;
    entry.source = "environment";
    any = true;
  }
  return any;
}

std::string Settings::Get(std::string_view key) const {
  const Entry* entry = Lookup(key);
  return entry ? entry->value : std::string();
}

int Settings::GetInt(std::string_view key, int fallback) const {
  const Entry* entry = Lookup(key);
  if (!entry) return fallback;
  const std::string& text = entry->value;
  int value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || begin == end) {
    ReportBadValue(*entry, "an integer");
    return fallback;
  }
  return value;
}

double Settings::GetDouble(std::string_view key, double fallback) const {
  const Entry* entry = Lookup(key);
  if (!entry) return fallback;
  const std::string& text = entry->value;
  double value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || begin == end) {
    ReportBadValue(*entry, "a number");
    return fallback;
  }
  return value;
}

std::optional<bool> Settings::ParseBool(std::string_view value) {
  const std::string text = Lower(value);
  if (text == "true" || text == "1" || text == "yes" || text == "on") return true;
  if (text == "false" || text == "0" || text == "no" || text == "off") return false;
  return std::nullopt;
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
  const Entry* entry = Lookup(key);
  if (!entry) return fallback;
  if (const auto value = ParseBool(entry->value)) return *value;
  ReportBadValue(*entry, "a boolean (true or false)");
  return fallback;
}

bool Settings::Has(std::string_view key) const { return FindEntry(key) != nullptr; }

bool Settings::IsSet(std::string_view key) const {
  const Entry* entry = FindEntry(key);
  return entry && !entry->source.empty();
}

std::string Settings::Source(std::string_view key) const {
  const Entry* entry = FindEntry(key);
  if (!entry) return {};
  return entry->source.empty() ? "default" : entry->source;
}

std::vector<Settings::Declaration> Settings::Declared() const {
  std::vector<Declaration> out;
  out.reserve(entries_.size());
  for (const Entry& entry : entries_) out.push_back(entry.declaration);
  return out;
}

std::vector<std::pair<std::string, std::string>> Settings::Dump() const {
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(entries_.size());
  for (const Entry& entry : entries_) {
    std::string shown = entry.value;
    if (entry.declaration.secret) shown = entry.source.empty() ? "(not set)" : "(set)";
    out.emplace_back(entry.declaration.key, std::move(shown));
  }
  return out;
}

Settings& Settings::Current() {
  static Settings settings;
  return settings;
}

void Settings::Reset() { Current() = Settings(); }

Settings::Entry* Settings::FindEntry(std::string_view key) {
  for (Entry& entry : entries_)
    if (entry.declaration.key == key) return &entry;
  return nullptr;
}

const Settings::Entry* Settings::FindEntry(std::string_view key) const {
  for (const Entry& entry : entries_)
    if (entry.declaration.key == key) return &entry;
  return nullptr;
}

const Settings::Entry* Settings::Lookup(std::string_view key) const {
  if (const Entry* entry = FindEntry(key)) return entry;
  std::string mark = "unknown:" + std::string(key);
  if (reported_.insert(std::move(mark)).second) Log::Error("unknown setting " + Quoted(key));
  return nullptr;
}

void Settings::ReportBadValue(const Entry& entry, std::string_view expected) const {
  std::string mark = "bad:" + entry.declaration.key;
  if (!reported_.insert(std::move(mark)).second) return;
  std::string message = "setting " + Quoted(entry.declaration.key);
  if (entry.declaration.secret)
    message += " (a secret) is not ";
  else
    message += " is " + Quoted(entry.value) + ", not ";
  message += expected;
  Log::Error(message);
}

}  // namespace engine
