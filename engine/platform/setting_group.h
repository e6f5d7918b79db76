#pragma once
// A typed group of settings: one struct of values, whose one Fields function
// names each member's key, default, range and description once. The same
// function declares the keys (before any source is read) and reads them
// into the struct (once, at start), so a key is never spelled twice:
//
//   struct MailSettings {
//     std::string server;
//     int port = 0;
//     static void Fields(engine::SettingGroup<MailSettings>& f) {
//       f.Text(&MailSettings::server, "mailServer", "", "host name of the outgoing mail server");
//       f.Integer(&MailSettings::port, "mail_port", 587, 1, 65535, "port of the outgoing mail server");
//     }
//   };
//   engine::SettingGroup<MailSettings>::Declare(settings);
//   const MailSettings mail = engine::SettingGroup<MailSettings>::Read(settings);
//
// Each field call returns the declaration, for saying more about the value
// (.OneOf, .Form, .RecordedAs) in the same statement. Reading takes the
// value as the registry's typed getters do; start-up refuses any value
// Settings::Problems() names before a group is read.
#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "engine/platform/settings.h"

namespace engine {

template <class Group>
class SettingGroup {
public:
  // Declares every key of the group, in its Fields order.
  static void Declare(Settings& settings) {
    SettingGroup fields(&settings, nullptr, nullptr);
    Group::Fields(fields);
  }
  // The group's values from settings.
  static Group Read(const Settings& settings) {
    Group group{};
    SettingGroup fields(nullptr, &settings, &group);
    Group::Fields(fields);
    return group;
  }

  // A text; a secret is never shown, logged or recorded.
  Settings::Declaration& Text(std::string Group::*field, std::string key, std::string fallback,
                              std::string description, bool secret = false) {
    return TextAt([field](Group& g) -> std::string& { return g.*field; }, std::move(key), std::move(fallback),
                  std::move(description), secret);
  }
  // A text held where at points (an element of an array member, say).
  Settings::Declaration& TextAt(std::function<std::string&(Group&)> at, std::string key, std::string fallback,
                                std::string description, bool secret = false) {
    if (read_) {
      at(*group_) = read_->Get(key);
      return scratch_;
    }
    return declare_->Declare(std::move(key), std::move(fallback), std::move(description), secret);
  }
  // A whole number from lowest to highest, both included.
  template <std::integral Int>
  Settings::Declaration& Integer(Int Group::*field, std::string key, Int fallback, Int lowest, Int highest,
                                 std::string description) {
    if (read_) {
      group_->*field = static_cast<Int>(read_->GetInteger(key, fallback));
      return scratch_;
    }
    return declare_->Declare(std::move(key), std::to_string(fallback), std::move(description))
        .Integer(static_cast<double>(lowest), static_cast<double>(highest));
  }
  // A number from lowest to highest, both included.
  Settings::Declaration& Number(double Group::*field, std::string key, double fallback, double lowest,
                                double highest, std::string description) {
    if (read_) {
      group_->*field = read_->GetDouble(key, fallback);
      return scratch_;
    }
    return declare_->Declare(std::move(key), Shortest(fallback), std::move(description)).Number(lowest, highest);
  }
  // true or false (and the other words Settings::ParseBool takes).
  Settings::Declaration& Flag(bool Group::*field, std::string key, bool fallback, std::string description) {
    if (read_) {
      group_->*field = read_->GetBool(key, fallback);
      return scratch_;
    }
    return declare_->Declare(std::move(key), fallback ? "true" : "false", std::move(description)).Flag();
  }

private:
  SettingGroup(Settings* declare, const Settings* read, Group* group) : declare_(declare), read_(read), group_(group) {}

  // 0.05 as "0.05", 15 as "15": the default as --help shows it.
  static std::string Shortest(double value) {
    std::array<char, 32> text{};
    const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), ec == std::errc() ? end : text.data());
  }

  Settings* declare_;
  const Settings* read_;
  Group* group_;
  Settings::Declaration scratch_;  // what a read's field call returns: saying more is for the declaration
};

}  // namespace engine
