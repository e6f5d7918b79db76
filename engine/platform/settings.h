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
// Loaders return false with a message naming the file and the key (or the
// line and column of a syntax error) and change nothing when they fail; they
// do not log errors themselves. Main thread only.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Settings {
public:
  struct Declaration {
    std::string key;
    std::string default_value;
    std::string description;
    bool secret = false;
  };

  // Declares key with its default; declaring a key again replaces the
  // declaration and drops any value already set.
  void Declare(std::string key, std::string default_value, std::string description,
               bool secret = false);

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
  // The value as a decimal integer; fallback (and one error line per key)
  // when it is not one.
  int GetInt(std::string_view key, int fallback = 0) const;
  // The value as a number; fallback (and one error line per key) when it is
  // not one.
  double GetDouble(std::string_view key, double fallback = 0.0) const;
  // true/false, 1/0, yes/no, on/off in any case; fallback (and one error
  // line per key) otherwise.
  bool GetBool(std::string_view key, bool fallback = false) const;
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
  void ReportBadValue(const Entry& entry, std::string_view expected) const;

  std::vector<Entry> entries_;
  mutable std::set<std::string, std::less<>> reported_;
};

}  // namespace engine
