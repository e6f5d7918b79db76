#include "app/app_settings.h"

#include "engine/platform/settings.h"

namespace app {

void DeclareAppSettings(engine::Settings& s) {
  s.Declare("privacy_url", "https://bellwick.example/site/privacy.html", "the privacy-policy page");
  s.Declare("network", "auto",
            "network reachability: auto (the machine's interfaces; lan when headless), none, lan or carrier");
  s.Declare("language", "", "display language (English, Portuguese, Spanish); empty: the device's");
  s.Declare("system_language", "", "the device's language as the app sees it; empty: from the locale");
  s.Declare("log_file", "", "log file; empty: cattranslator.log under the XDG state directory");
}

}  // namespace app
