/*
 * Keeps a list of entries, each pairing a declaration with its current text and the source that
 * set it. Declare fills the list; LoadFile, SetFromArgument and LoadEnvironment then overwrite
 * value and source, so whichever runs last wins. They store the text without testing it against
 * the declared kind, which Check and Problems do on request. GetInt, GetDouble and GetBool go
 * through Readable, which tests the text and logs a bad one, while Get hands back the raw text. A
 * key has to be declared before a file or an argument names it.
 */
#include "engine/platform/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/base/json_error.h"
#include "engine/base/log.h"
#include "engine/base/process_state.h"
#include "engine/storage/files.h"

namespace engine {
namespace {

constexpr std::string_view kSecretsHome = "secrets belong in the user settings file or the environment";

std::string Quoted(std::string_view key) { return QuoteForMessage(key); }

// Reads a flat object of scalars; stops at the first problem.
class FlatObjectReader final : public nlohmann::json_sax<nlohmann::json> {
public:
  using Check = std::function<std::string(const std::string& key)>;

  // Holds only a view of text, so the caller's string must outlive the reader. check is asked
  // about a key before its value is read; it returns an empty string to accept the key, or the
  // problem to report.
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
  // The parsed double is ignored because formatting it again could change the digits as written.
  // Whole numbers too large for 64 bits also arrive here and keep all their digits.
  bool number_float(number_float_t, const string_t& raw) override { return Scalar(raw, "a number"); }
  bool string(string_t& value) override { return Scalar(value, "a string"); }
  bool binary(binary_t&) override { return Scalar(std::nullopt, "binary data"); }

  bool start_object(std::size_t) override {
    // Only the outermost object is let in; an object met at depth 1 is a member's value and ends
    // the parse. So depth_ is 0 or 1, and end_object can reset it without counting.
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
    // Remembered because the value arrives in a later callback: Scalar stores it under key_, and
    // NotScalar names it in its message.
    key_ = name;
    return true;
  }

  // Reached for errors the parser finds itself. When a callback above returns false the parser
  // just stops, so the problem_ set there is not overwritten.
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::json::exception& ex) override {
    problem_ = JsonSyntaxMessage(text_, position, ex.what(), ex.id);
    return false;
  }

private:
  bool Scalar(std::optional<std::string> text, std::string_view kind) {
    // The depth test comes first because a bare top-level value such as 5 has no key for NotScalar
    // to name.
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

// 3600, 0.5, -2.
std::string Figure(double v) {
  char text[32];
  // Fifteen digits keep large bounds readable: 2147483647 prints in full, where plain %g would
  // give 2.14748e+09. The longest result, with sign and exponent, fits the buffer.
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

// "a", "a or b", "a, b or c".
std::string Alternatives(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += i + 1 == words.size() ? " or " : ", ";
    out += words[i].empty() ? std::string("empty") : words[i];
  }
  return out;
}

template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  T value{};
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // The ptr != end test makes "12px" fail instead of reading as 12, and "3.0" fail as a whole
  // number. from_chars skips no spaces, so " 5" fails as well. A lone "+" leaves nothing to read,
  // and overflow shows in ec; both give nullopt.
  if (begin == end || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes of UTF-8 text can be where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// This and the setters below each replace kind, so the last one called decides how the value is
// checked; limits or choices from an earlier call stay stored but unread.
Settings::Declaration& Settings::Declaration::Integer(double lowest, double highest) {
  kind = Kind::Integer;
  min = lowest;
  max = highest;
  return *this;
}

Settings::Declaration& Settings::Declaration::Number(double lowest, double highest) {
  kind = Kind::Number;
  min = lowest;
  max = highest;
  return *this;
}

Settings::Declaration& Settings::Declaration::Flag() {
  kind = Kind::Flag;
  return *this;
}

Settings::Declaration& Settings::Declaration::OneOf(std::vector<std::string> allowed) {
  kind = Kind::Choice;
  choices = std::move(allowed);
  return *this;
}

// The wording in what follows "expected" in the messages, so it should read as a noun phrase. With
// an empty test, Accepts takes any text.
Settings::Declaration& Settings::Declaration::Form(std::string what, std::function<bool(std::string_view)> test) {
  kind = Kind::Form;
  form = std::move(what);
  accepts = std::move(test);
  return *this;
}

std::string Settings::Declaration::Expected() const {
  const auto range = [this](std::string noun) {
    // Two infinite ends mean no limit, so the noun stands alone. Readable relies on this when it
    // reads a plain text setting as a number.
    if (std::isinf(min) && std::isinf(max)) return noun;
    return noun + " from " + Figure(min) + " to " + Figure(max);
  };
  switch (kind) {
    case Kind::Text: return "a text";
    case Kind::Integer: return range("an integer");
    case Kind::Number: return range("a number");
    case Kind::Flag: return "true or false";
    case Kind::Choice: return Alternatives(choices);
    case Kind::Form: return form;
  }
  return {};
}

bool Settings::Declaration::Accepts(std::string_view text) const {
  switch (kind) {
    case Kind::Text: return true;
    case Kind::Integer: {
      const auto v = ParseInteger(text);
      return v && static_cast<double>(*v) >= min && static_cast<double>(*v) <= max;
    }
    case Kind::Number: {
      const auto v = ParseNumber(text);
      // NaN compares false with both bounds, so the text "nan" is refused even when the range is
      // infinite.
      return v && *v >= min && *v <= max;
    }
    case Kind::Flag: return ParseBool(text).has_value();
    // The match is exact, case included: "Auto" is refused where "auto" is a choice, unlike the
    // flag words.
    case Kind::Choice: return std::find(choices.begin(), choices.end(), text) != choices.end();
    case Kind::Form: return !accepts || accepts(text);
  }
  return false;
}

Settings::Declaration& Settings::Declare(std::string key, std::string default_value, std::string description,
                                         bool secret) {
  Entry entry;
  // Copied, not moved: FindEntry still needs key below.
  entry.declaration.key = key;
  entry.declaration.default_value = std::move(default_value);
  entry.declaration.description = std::move(description);
  entry.declaration.secret = secret;
  entry.value = entry.declaration.default_value;
  if (Entry* existing = FindEntry(key)) {
    *existing = std::move(entry);
    return existing->declaration;
  }
  // Growing the vector may move the entries, so a Declaration reference or Entry pointer taken
  // earlier must not be used after a new key is declared.
  entries_.push_back(std::move(entry));
  return entries_.back().declaration;
}

std::string Settings::Problem(const Declaration& declaration, const std::string& value) {
  std::string message = "setting " + declaration.key + ": expected " + declaration.Expected();
  if (!declaration.secret) message += ", not " + Quoted(value);
  return message;
}

bool Settings::Check(std::string_view key, std::string* error) const {
  const Entry* entry = FindEntry(key);
  if (!entry) {
    SetError(error, "unknown setting " + Quoted(key));
    return false;
  }
  if (entry->declaration.Accepts(entry->value)) return true;
  SetError(error, Problem(entry->declaration, entry->value));
  return false;
}

bool Settings::Check(std::initializer_list<std::string_view> keys, std::string* error) const {
  for (const std::string_view key : keys)
    if (!Check(key, error)) return false;
  return true;
}

std::vector<std::string> Settings::Problems() const {
  std::vector<std::string> out;
  for (const Entry& entry : entries_)
    if (!entry.declaration.Accepts(entry.value)) out.push_back(Problem(entry.declaration, entry.value));
  return out;
}

bool Settings::LoadFile(const std::string& path, bool allow_secrets, std::string* error) {
  const std::string where = "settings file " + path + ": ";
  std::string text;
  std::string read_error;
  if (!ReadFile(path, text, &read_error)) {
    struct stat st {};
    char target[4096];
    // lstat looks at the link itself, where stat would follow it and fail on a dangling one.
    // Naming the target shows the user which path is really at fault.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      // readlink writes no terminator, so one byte is held back for the one added next; a failed
      // call gives -1 and leaves an empty target.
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
  // The check runs during the parse but changes no entry; it refuses bad keys and notes whether a
  // secret was seen.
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

  // Values are stored only after the whole file has been accepted, which is what leaves the
  // registry untouched on failure. FindEntry cannot return null here, as the check above refused
  // unknown keys.
  for (const auto& [key, value] : reader.values()) {
    Entry* entry = FindEntry(key);
    entry->value = value;
    entry->source = path;
  }
  if (has_secret) {
    struct stat st {};
    // The mask covers every group and other permission bit: 0640 leaves 040 and warns, 0600 leaves
    // 0. The load still succeeds.
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
      Log::Warning(where + "holds a secret but other users may read it (chmod 600 it)");
  }
  return true;
}

bool Settings::SetFromArgument(std::string_view argument, std::string* error) {
  // The first '=' splits, so "a=b=c" sets a to "b=c", and "a=" sets it to an empty text.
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
    // The key "mail-port" gives CATTRANSLATOR_MAIL_PORT. Keys that differ only in case or
    // punctuation share one variable.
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
  const Entry* entry = Readable(key, Kind::Integer);
  if (!entry) return fallback;
  // Readable has already made sure the text parses, so the optional holds a value; GetDouble and
  // GetBool rely on the same promise.
  const long long value = *ParseInteger(entry->value);
  if (value < INT_MIN || value > INT_MAX) {
    // A declared range may be wider than int: 3000000000 can pass Readable and still not fit. The
    // copy carries the int limits into the message without altering the stored declaration.
    Declaration as = entry->declaration;
    as.Integer(INT_MIN, INT_MAX);
    if (reported_.insert("bad:" + as.key).second) Log::Error(Problem(as, entry->value));
    return fallback;
  }
  return static_cast<int>(value);
}

double Settings::GetDouble(std::string_view key, double fallback) const {
  const Entry* entry = Readable(key, Kind::Number);
  return entry ? *ParseNumber(entry->value) : fallback;
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
  const Entry* entry = Readable(key, Kind::Flag);
  return entry ? *ParseBool(entry->value) : fallback;
}

std::optional<long long> Settings::ParseInteger(std::string_view value) { return ParseWhole<long long>(value); }

std::optional<double> Settings::ParseNumber(std::string_view value) { return ParseWhole<double>(value); }

std::optional<bool> Settings::ParseBool(std::string_view value) {
  const std::string text = Lower(value);
  if (text == "true" || text == "1" || text == "yes" || text == "on") return true;
  if (text == "false" || text == "0" || text == "no" || text == "off") return false;
  return std::nullopt;
}

// Has, IsSet and Source use FindEntry rather than Lookup, so asking about an undeclared key logs
// nothing.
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
    // Decided by source, not by value: a secret set to an empty text still shows "(set)".
    if (entry.declaration.secret) shown = entry.source.empty() ? "(not set)" : "(set)";
    out.emplace_back(entry.declaration.key, std::move(shown));
  }
  return out;
}

Settings& Settings::Current() {
  static Settings settings;
  return settings;
}

const ProcessState kSettingsState{"settings", [] { Settings::Reset(); }};

// Assigns into the same object, so references from Current() stay valid, but references to its
// declarations do not. The marks in reported_ go too, so an error already logged can be logged
// again.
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
  // insert reports true only for a new mark, which limits the log to one line per key; reported_
  // is mutable so that const readers can do this.
  if (reported_.insert(std::move(mark)).second) Log::Error("unknown setting " + Quoted(key));
  return nullptr;
}

const Settings::Entry* Settings::Readable(std::string_view key, Kind as) const {
  const Entry* entry = Lookup(key);
  if (!entry) return nullptr;
  // A text read as a number takes any number; a declared kind keeps its range.
  Declaration declared = entry->declaration;
  // Works on a copy, so the setting stays a text for other readers.
  if (declared.kind == Kind::Text) {
    constexpr double kAny = HUGE_VAL;
    if (as == Kind::Flag)
      declared.Flag();
    else if (as == Kind::Integer)
      declared.Integer(-kAny, kAny);
    else
      declared.Number(-kAny, kAny);
  }
  // An integer read as a number, or a number read as an integer, must read as both.
  const bool readable = declared.Accepts(entry->value) &&
                        (as != Kind::Integer || ParseInteger(entry->value)) &&
                        (as != Kind::Number || ParseNumber(entry->value)) &&
                        (as != Kind::Flag || ParseBool(entry->value));
  // Both tests matter: a choice of "on", "off" or "auto" read as a flag accepts "auto" as
  // declared, yet ParseBool cannot take it, so the caller gets its fallback.
  if (readable) return entry;
  if (reported_.insert("bad:" + declared.key).second) Log::Error(Problem(declared, entry->value));
  return nullptr;
}

}  // namespace engine
