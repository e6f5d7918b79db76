#pragma once
// The settings registry: named string values with declared defaults, filled
// from settings files (flat JSON objects), the environment (secrets only)
// and "key=value" arguments, each source overriding the earlier ones.
//
// Every key is declared before any source is read; a source naming an
// undeclared key is an error. A secret (a password) is accepted only from a
// file loaded with allow_secrets (the user's own settings file) or from the
// environment, and its value never appears in a log line, an error message
// or Dump().
//
// A declaration may say what its value must be (an integer or a number in a
// range, a flag, one of some choices, a text of some form); Check reads a
// value against that, and every reader reports a value it cannot take in
// one form: setting KEY: expected WHAT, not "VALUE".
//
// Loaders return false with a message naming the file and the key (or the
// line and column of a syntax error) and change nothing when they fail; they
// do not log errors themselves. Main thread only.
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Settings {
public:
  // What a declared value must read as.
  enum class Kind { Text, Integer, Number, Flag, Choice, Form };

  struct Declaration {
    std::string key;
    std::string default_value;
    std::string description;
    bool secret = false;
    Kind kind = Kind::Text;
    double min = 0;  // Integer, Number: the range, both ends included
    double max = 0;
    std::vector<std::string> choices;                // Choice
    std::string form;                                // Form: what the text must look like
    std::function<bool(std::string_view)> accepts;   // Form
    // How a session recording writes this setting: empty records the value
    // as read (a secret is never recorded); otherwise the value as the
    // session found it (the device's clock at the recording's start, say).
    std::function<std::string()> recorded_as;

    // These say what the value must be, at the declaration:
    //   s.Declare("mail_port", "587", "...").Integer(1, 65535);
    Declaration& Integer(double lowest, double highest);
    Declaration& Number(double lowest, double highest);
    Declaration& Flag();
    Declaration& OneOf(std::vector<std::string> allowed);
    Declaration& Form(std::string what, std::function<bool(std::string_view)> test);
    // A recording writes as_found() for this setting instead of its value.
    Declaration& RecordedAs(std::function<std::string()> as_found);

    // "an integer from 1 to 65535", "true or false", "auto, none or lan".
    std::string Expected() const;
    // Whether text reads as this declaration says.
    bool Accepts(std::string_view text) const;
  };

  // Declares key with its default; declaring a key again replaces the
  // declaration and drops any value already set. The reference is for
  // saying what the value must be, in the same statement.
  Declaration& Declare(std::string key, std::string default_value, std::string description,
                       bool secret = false);

  // Whether the value reads as its declaration says; otherwise false and
  // "setting KEY: expected WHAT, not \"VALUE\"" (a secret's value left out).
  // An undeclared key is refused as unknown.
  bool Check(std::string_view key, std::string* error = nullptr) const;
  // Check of each key in turn; the first problem's message.
  bool Check(std::initializer_list<std::string_view> keys, std::string* error = nullptr) const;
  // The message of every declared value that Check refuses, in declaration order.
  std::vector<std::string> Problems() const;

  // Reads a JSON object whose members are declared keys with string, number
  // or boolean values (numbers and booleans are kept as their text: 0.50
  // stays "0.50", true is "true"). A file loaded with allow_secrets false
  // must not name a secret; a file that sets a secret while other users may
  // read it gets a warning line.
  bool LoadFile(const std::string& path, bool allow_secrets, std::string* error = nullptr);

  // "key=value" (the value may be empty and may contain '='). Secrets are
  // refused: a command line is visible to every user of the machine.
  bool SetFromArgument(std::string_view argument, std::string* error = nullptr);

  // For every secret key, the variable CATTRANSLATOR_<KEY> (the key in upper
  // case, characters other than letters and digits as '_') overrides the
  // value when it is set, even to an empty text. Returns true when at least
  // one secret was taken from the environment.
  bool LoadEnvironment();

  // The environment variable that LoadEnvironment reads for key.
  static std::string EnvironmentVariable(std::string_view key);

  // The value, or the default when no source set it. An undeclared key gives
  // "" and one error line per key.
  std::string Get(std::string_view key) const;
  // The value as a decimal integer; fallback (and one error line per key,
  // in Check's form) when it is not one or is outside the declared range.
  int GetInt(std::string_view key, int fallback = 0) const;
  // The same for an integer of any size the declared range allows.
  long long GetInteger(std::string_view key, long long fallback = 0) const;
  // The value as a number; fallback (and one error line per key) when it is
  // not one or is outside the declared range.
  double GetDouble(std::string_view key, double fallback = 0.0) const;
  // true/false, 1/0, yes/no, on/off in any case; fallback (and one error
  // line per key) otherwise.
  bool GetBool(std::string_view key, bool fallback = false) const;

  // The texts the readers take: an optional '+', then the whole text.
  static std::optional<long long> ParseInteger(std::string_view value);
  static std::optional<double> ParseNumber(std::string_view value);
  // The boolean words GetBool takes; nullopt for any other text.
  static std::optional<bool> ParseBool(std::string_view value);

  // Whether key is declared.
  bool Has(std::string_view key) const;
  // Whether a source (file, environment, argument) set the key.
  bool IsSet(std::string_view key) const;
  // Where the value came from: "default", a file path, "environment" or
  // "argument". "" for an undeclared key.
  std::string Source(std::string_view key) const;

  // Declarations in declaration order, for --help.
  std::vector<Declaration> Declared() const;

  // Every key with its value in declaration order; a secret shows "(set)"
  // when a source set it and "(not set)" otherwise.
  std::vector<std::pair<std::string, std::string>> Dump() const;

  // The process-wide registry.
  static Settings& Current();
  // Replaces the process-wide registry with an empty one.
  static void Reset();

private:
  struct Entry {
    Declaration declaration;
    std::string value;
    std::string source;  // empty: the default
  };

  Entry* FindEntry(std::string_view key);
  const Entry* FindEntry(std::string_view key) const;
  // The entry, or nullptr after reporting (once per key) that it is unknown.
  const Entry* Lookup(std::string_view key) const;
  // The entry when its value reads as its declaration (or, for a text, as
  // `as`) says; nullptr after one error line per key otherwise.
  const Entry* Readable(std::string_view key, Kind as) const;
  static std::string Problem(const Declaration& declaration, const std::string& value);

  std::vector<Entry> entries_;
  mutable std::set<std::string, std::less<>> reported_;
};

}  // namespace engine
