#pragma once
// The configuration record: every value that differs from one build of the
// app to the next. Loaded once from assets/config/bellwick.json; never saved.
#include <memory>
#include <string>
#include <vector>

#include "app/shell/audio_file.h"
#include "engine/ui/sprite.h"

namespace app {

struct BellwickConfig {
  engine::Sprite app_icon;
  std::string android_APP_ID;
  std::string android_BANNER;
  std::string android_SPLASH;
  std::string android_INTER;
  std::string android_REWARDED;
  std::string android_OPEN;
  std::string ios_APP_ID;
  std::string ios_BANNER;
  std::string ios_SPLASH;
  std::string ios_INTER;
  std::string ios_REWARDED;
  std::string ios_OPEN;
  // The desktop build's units (this app runs on Linux).
  std::string linux_APP_ID;
  std::string linux_BANNER;
  std::string linux_SPLASH;
  std::string linux_INTER;
  std::string linux_REWARDED;
  std::string linux_OPEN;
  std::string share_text_link;
  std::string android_stat;
  std::string ios_stat;
  // Entries are shared so that the audio manager's lists hold these very
  // objects, not copies.
  std::vector<std::shared_ptr<AudioFile>> audioFiles;
  std::vector<std::shared_ptr<AudioFile>> musicFiles;
};

// The ad units the ads coordinator asks for: those of the platform the app
// runs on (Application::PlatformName(): the linux_ fields on Linux), each
// the android_ one where the record leaves it empty.
struct AdUnits {
  std::string banner;
  std::string interstitial;
  std::string rewarded;
  std::string app_open;
};
AdUnits PlatformAdUnits(const BellwickConfig& config);

// When the entries' clips are read.
enum class ClipLoading {
  Now,    // sound clips decoded, music tracks opened for streaming, during the call
  Later,  // only their paths noted (AudioFile::clipPath); LoadEntryClip reads them
};

// Reads the record from a JSON file; clip paths are relative to
// assets_dir. A missing or undecodable clip is logged and leaves its entry
// without a clip. Music tracks are streamed: decoded as they play. Returns
// nullptr with a message naming the file and the field when the document
// itself is malformed.
std::shared_ptr<BellwickConfig> LoadBellwickConfig(const std::string& path, const std::string& assets_dir,
                                                   std::string* error, ClipLoading loading = ClipLoading::Now);

// The clip of an entry whose loading was left for later (any thread): the
// decoded sound, or the opened music stream; null after logging the
// reason, as LoadBellwickConfig does.
std::shared_ptr<const engine::AudioClip> LoadEntryClip(const ClipFile& file);
// Whether the entry's file is there (any thread; nothing is decoded): false
// after logging the reason as LoadEntryClip would.
bool CheckEntryClipFile(const ClipFile& file);

}  // namespace app
