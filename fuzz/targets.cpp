/*
 * Feeds raw fuzzer bytes to the program's parsers and checks what each one promises about its
 * result. A target calls its parser, then tests the outcome: a failure must give a reason, and a
 * success must satisfy the stated limits. A promise that does not hold goes to Broken, which
 * aborts the process so that the fuzzer records the input. Parsers that load from a path get their
 * bytes through AsFile, which writes them into one scratch folder shared by the whole process.
 * Targets() pairs the entry points with names.
 */
#include "fuzz/targets.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "app/app_settings.h"
#include "app/crosspromo/json_helper.h"
#include "app/crosspromo/media_cache.h"
#include "app/shell/bellwick_config.h"
#include "engine/host/scenario.h"
#include "engine/i18n/localization.h"
#include "engine/platform/settings.h"
#include "engine/ui/image_decoder.h"
#include "sdk/ads/http_network.h"
#include "sdk/consent/consent_store.h"

namespace ct_fuzz {
namespace {

// Since it never returns, code after a failed check can rely on the checked condition. The message
// goes out before the abort, so the report tells which promise was broken.
[[noreturn]] void Broken(const char* promise) {
  std::fprintf(stderr, "fuzz: broken promise: %s\n", promise);
  std::abort();
}

// A view without a copy, valid only as long as the fuzzer's buffer. The explicit size keeps zero
// bytes inside the input from ending it early.
std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A scratch folder for the process, removed at exit (the path is never
// freed, so the exit handler can still read it).
const std::string& Scratch() {
  static const std::string* dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "ct-fuzz-XXXXXX").string();
    // mkdtemp writes the chosen name over the trailing X characters, so it needs the string's own
    // writable buffer, and the path is copied only afterwards.
    if (!::mkdtemp(pattern.data())) Broken("a scratch folder can be made");
    auto* path = new std::string(pattern);
    std::atexit([] {
      std::error_code ec;
      // The error_code overload reports a failed removal without throwing, as an exception leaving
      // an exit handler would terminate the process.
      std::filesystem::remove_all(Scratch(), ec);
    });
    return path;
  }();
  return *dir;
}

// The bytes as the file at `name` in the scratch folder, mode 0600 (so a
// settings file may hold secrets without a warning).
std::string AsFile(const char* name, std::string_view bytes) {
  const std::string path = Scratch() + "/" + name;
  // Each run reuses the same file name, so O_TRUNC is needed: without it, a short input would keep
  // the tail of a longer one before it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Broken("the scratch file can be written");
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An empty
    // input skips the loop and leaves an empty file.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) Broken("the scratch file can be written");
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return path;
}

}  // namespace

void SettingsFile(const std::uint8_t* data, std::size_t size) {
  engine::Settings settings;
  app::DeclareAppSettings(settings);
  // Declared as a secret so that the fuzzed file can set it and the check on Dump below has
  // something to look for.
  settings.Declare("mailFromPassword", "", "a secret, as the mail account's", true);
  // The length picks the file, so every byte stays text: odd is the user's
  // (secrets allowed), even the shipped one.
  const bool user = size % 2 == 1;
  // Taken after the declarations and before the load, so that a failed load can be compared with
  // the exact state it started from.
  const auto before = settings.Dump();
  std::string error;
  const bool ok = settings.LoadFile(AsFile("settings.json", Bytes(data, size)), user, &error);
  if (!ok && error.empty()) Broken("a settings file that fails says why");
  if (!ok && settings.Dump() != before) Broken("a settings file that fails changes nothing");
  if (ok) {
    // The values are thrown away; the reads are there to run the lookup of every declared key on
    // whatever the file has set.
    for (const auto& d : settings.Declared()) settings.Get(d.key);
    // Whatever the input put there, the dump may show only whether the secret is set.
    for (const auto& [key, value] : settings.Dump())
      if (key == "mailFromPassword" && value != "(set)" && value != "(not set)") Broken("a secret is never shown");
  }
  if (!ok && error.find('\n') != std::string::npos) Broken("an error is one line");
}

void ConfigRecord(const std::uint8_t* data, std::size_t size) {
  // An empty assets folder: entries name clips that are not there, which is
  // reported and skipped.
  static const std::string assets = [] {
    const std::string dir = Scratch() + "/assets";
    std::filesystem::create_directories(dir);
    return dir;
  }();
  std::string error;
  auto config = app::LoadBellwickConfig(AsFile("bellwick.json", Bytes(data, size)), assets, &error);
  if (!config && error.empty()) Broken("a configuration record that fails says why");
  // Tested after a success as well, because a record that loads may still leave text in error.
  if (error.find('\n') != std::string::npos) Broken("an error is one line");
}

void ScenarioFile(const std::uint8_t* data, std::size_t size) {
  std::string error;
  auto scenario = engine::ParseScenario(Bytes(data, size), "fuzz.scn", &error);
  if (!scenario && error.empty()) Broken("a scenario that fails says why");
  // The prefix is the name passed to ParseScenario above, so the two must be changed together.
  if (!scenario && !error.starts_with("fuzz.scn:")) Broken("a scenario error names the file and line");
  if (scenario) {
    // Starting from 0 also rejects a negative first time. Events at the same time are allowed, as
    // only a step backwards counts.
    std::int64_t last = 0;
    for (const auto& e : scenario->events) {
      if (e.time_ns < last) Broken("events are in time order");
      last = e.time_ns;
    }
  }
}

void Picture(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto image = engine::DecodeImage(Bytes(data, size), &error);
  if (!image) {
    if (error.empty()) Broken("a picture that fails says why");
    return;
  }
  // The sides are checked before they are multiplied, so the product below works only on positive,
  // bounded numbers.
  if (image->width <= 0 || image->height <= 0 || image->width > engine::kMaxDecodedSide ||
      image->height > engine::kMaxDecodedSide)
    Broken("a decoded picture has a sane size");
  // Four bytes per pixel: a picture of 2 by 3 must hold 24. The factors are widened first so that
  // the product is not computed in int.
  if (image->rgba.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4)
    Broken("a decoded picture has all its pixels");
}

void Catalogue(const std::uint8_t* data, std::size_t size) {
  std::vector<app::AppData> apps;
  try {
    // Only JsonError counts as a proper refusal. Any other exception leaves the target uncaught
    // and ends the run as a crash.
    apps = app::JsonHelper::FromJson<app::AppData>(Bytes(data, size));
  } catch (const app::JsonError& e) {
    if (std::string_view(e.what()).empty()) Broken("a catalogue that fails says why");
    if (std::string_view(e.what()).find('\n') != std::string_view::npos) Broken("an error is one line");
    return;
  }
  // The cache document is the catalogue written back: it reads the same.
  const std::string cache = app::JsonHelper::ToJson(apps, true);
  std::vector<app::AppData> again;
  try {
    again = app::JsonHelper::FromJson<app::AppData>(cache);
  } catch (const app::JsonError&) {
    Broken("the cache document of a catalogue reads back");
  }
  // Must come before the loop, which uses one index for both lists.
  if (again.size() != apps.size()) Broken("the cache document keeps every app");
  const std::string root = "/data";
  std::map<std::string, std::string> name_of_file;  // one file per name
  for (std::size_t i = 0; i < apps.size(); ++i) {
    const auto& a = apps[i];
    const auto& b = again[i];
    // For optional members the comparison covers presence too: an absent one that came back as an
    // empty string would be a difference.
    if (a.icon != b.icon || a.iconLocal != b.iconLocal || a.video != b.video || a.videoLocal != b.videoLocal ||
        a.link != b.link || a.name != b.name)
      Broken("the cache document keeps every member");
    // A name and an address from outside make cache files that stay in
    // their folders.
    const std::string name = a.name.value_or("");
    // An empty name or "." would mean the folder itself, ".." its parent, and a slash would lead
    // into another folder.
    const std::string file = app::CacheFileName(name, "");
    if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos)
      Broken("a cache file name stays in its folder");
    if (file.size() > app::kMaxCacheFileName || file.find('\0') != std::string::npos)
      Broken("a cache file name is one the file system takes");
    // emplace keeps the first entry, so it->second is the name that took the file earlier. The
    // same name appearing twice is fine; only two different names with one file break the promise.
    // A missing name counts as the empty one.
    if (const auto [it, added] = name_of_file.emplace(file, name); !added && it->second != name)
      Broken("two names never share a cache file");
    const std::string icon = app::IconPath(root, name, a.icon.value_or(""));
    // "/images/" has 8 characters, so the search for a further slash starts just behind the
    // folder, at index 13 for the root "/data". The length also fits "/videos/" below.
    if (!icon.starts_with(root + "/images/") || icon.find('/', root.size() + 8) != std::string::npos)
      Broken("an icon stays in the images folder");
    const std::string video = app::VideoPath(root, name);
    if (!video.starts_with(root + "/videos/") || video.find('/', root.size() + 8) != std::string::npos)
      Broken("a video stays in the videos folder");
    const std::string extension = app::AddressExtension(a.icon.value_or(""));
    // Checks the length alone: no extension, or one of 4 or 5 characters.
    if (!extension.empty() && extension.size() != 4 && extension.size() != 5) Broken("an icon is saved as a picture type");
    // A link the opener gets is a web or store address.
    const std::string link = a.link.value_or("");
    if (app::IsOpenableLink(link) && link.find("://") == std::string::npos) Broken("only web and store links open");
  }
  // The load path: the files read and written are the app's own, whatever
  // the document says under iconLocal and videoLocal.
  app::AssignLocalPaths(root, apps);
  for (const auto& a : apps) {
    const std::string icon = app::IconLocal(root, a);
    // An absent member and an empty result of IconLocal count as equal here. The check for entries
    // without an icon, two lines below, is stricter and wants the member absent.
    if (a.iconLocal.value_or("") != icon) Broken("an entry's icon file is the one its name gives");
    if (!icon.empty() && !icon.starts_with(root + "/images/")) Broken("an icon is read from the images folder only");
    if (!app::HasText(a.icon) && a.iconLocal) Broken("an entry without icon reads no file");
    const std::string video = app::VideoLocal(root, a);
    if (a.videoLocal.value_or("") != video) Broken("an entry's video file is the one its name gives");
    if (!video.empty() && !video.starts_with(root + "/videos/")) Broken("a video is kept in the videos folder only");
  }
  std::vector<app::AppData> reloaded;
  try {
    reloaded = app::JsonHelper::FromJson<app::AppData>(app::JsonHelper::ToJson(apps, true));
  } catch (const app::JsonError&) {
    Broken("the cache document the load writes reads back");
  }
  // The paths are worked out anew from the reloaded entries, so the comparison below shows that
  // they do not depend on what the first assignment wrote into the document.
  app::AssignLocalPaths(root, reloaded);
  for (std::size_t i = 0; i < apps.size(); ++i)
    if (reloaded[i].iconLocal != apps[i].iconLocal || reloaded[i].videoLocal != apps[i].videoLocal)
      Broken("a reload from the cache document reads the same files");
}

void ConsentAnswer(const std::uint8_t* data, std::size_t size) {
  using sdk::consent::Answer;
  const sdk::consent::ConsentStore store(AsFile("consent.json", Bytes(data, size)));
  const Answer answer = store.Read();
  // An enum can hold a number that none of its names stand for, so the value is compared with each
  // of the three.
  if (answer != Answer::None && answer != Answer::Accepted && answer != Answer::Declined) Broken("an answer is one of three");
  // Reading changes nothing: the same file gives the same answer again.
  if (store.Read() != answer) Broken("an answer reads the same twice");
}

void LocalizationTable(const std::uint8_t* data, std::size_t size) {
  engine::Localization table;
  // The state of a table that has loaded nothing yet, which a failed load must leave as it was.
  const std::string before_source = table.SourceLanguage();
  const auto before_languages = table.Languages();
  std::string error;
  const bool ok = table.LoadFile(AsFile("strings.json", Bytes(data, size)), &error);
  if (!ok) {
    if (error.empty()) Broken("a table that fails says why");
    if (error.find('\n') != std::string::npos) Broken("an error is one line");
    if (table.SourceLanguage() != before_source || table.Languages() != before_languages)
      Broken("a table that fails changes nothing");
    return;
  }
  if (!table.HasLanguage(table.SourceLanguage())) Broken("the source language is offered");
  // Selecting must work for each language the table itself lists. The lookup's result is ignored,
  // as a table need not contain that string.
  for (const std::string& language : table.Languages()) {
    table.SetLanguage(language);
    if (table.Language() != language) Broken("an offered language is selected");
    (void)table.Lookup("Sound ON");
  }
  table.SetLanguage("Klingon");
  if (table.Language() != table.SourceLanguage()) Broken("a language not offered selects the source language");
  if (table.Lookup("no such string in any table \x01") != "no such string in any table \x01")
    Broken("an unknown string is looked up as itself");
}

void AdDecision(const std::uint8_t* data, std::size_t size) {
  const std::string server = "http://127.0.0.1:8470";
  const auto decision = sdk::ads::HttpAdNetwork::ReadDecision(server, std::string(Bytes(data, size)));
  // Equal flags mean that both are present or both are missing, so one comparison covers the two
  // wrong cases.
  if (decision.ad.has_value() == decision.error.has_value()) Broken("a decision is an ad or an error, not both or neither");
  if (decision.error && decision.error->message.empty()) Broken("an ad error says why");
  auto one_line = [](const std::string& text) {
    for (const char c : text)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
  };
  // The error text and the reward's type reach log lines.
  if (decision.error && !one_line(decision.error->message)) Broken("an ad error is one line");
  if (decision.ad && !one_line(decision.ad->reward.Type)) Broken("a reward type is one line");
  if (decision.ad) {
    const std::string& url = decision.creative_url;
    if (!url.starts_with("http://") && !url.starts_with("https://")) Broken("a creative is fetched from the web only");
    const std::string& click = decision.ad->click_url;
    // An empty click address is accepted, unlike an empty creative address, which fails the check
    // above.
    if (!click.empty() && !click.starts_with("http://") && !click.starts_with("https://"))
      Broken("a click opens a web address only");
    // Both ends are allowed, so 0 and 600 pass.
    if (decision.ad->duration_seconds < 0 || decision.ad->duration_seconds > 600) Broken("a duration is 0 to 600 s");
  }
}

// Built on the first call and kept for the life of the process, so the returned reference stays
// valid. A new target must be entered here to be found by name through this list.
const std::vector<NamedTarget>& Targets() {
  static const std::vector<NamedTarget> targets = {
      {"settings", SettingsFile},
      {"config", ConfigRecord},
      {"scenario", ScenarioFile},
      {"picture", Picture},
      {"catalogue", Catalogue},
      {"ad_decision", AdDecision},
      {"consent", ConsentAnswer},
      {"localization", LocalizationTable},
  };
  return targets;
}

}  // namespace ct_fuzz
