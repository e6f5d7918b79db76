/*
 * Sends the two counter requests when the component starts. Start copies the record's addresses,
 * when there is a record, and launches one SendGet routine per request, so each has its own
 * request object and failure report.
 */
#include "app/counter/track.h"

#include "app/shell/bellwick_manager.h"
#include "engine/base/log.h"
#include "engine/net/web_request.h"
#include "engine/platform/application.h"

namespace app {

void Track::Start() {
  // Without a manager or its record both addresses keep their values, empty unless set before, and
  // the warning below follows.
  if (BellwickManager::Instance && BellwickManager::Instance->bellwickConfig) {
    URL_ANDROID = BellwickManager::Instance->bellwickConfig->android_stat;
    URL_IOS = BellwickManager::Instance->bellwickConfig->ios_stat;
  }
  StartRoutine(SendGet(URL_ANDROID));
  StartRoutine(SendGet(URL_COUNTER));
  if (URL_ANDROID.empty() || URL_IOS.empty()) engine::Log::Warning("DON'T FORGET TO ADD STATCOUNTER!");
}

// Taken by value: the routine's frame then owns the address across its waits.
engine::Routine Track::SendGet(std::string url) {
  auto www = engine::WebRequest::Get(std::move(url));
  // The counters tell the app's visits apart by these two alone.
  www->SetRequestHeader("referer", engine::Application::ProductName() + " Android");
  www->SetRequestHeader("User-Agent", kUserAgent);
  co_await www->Send();
  if (www->result() == engine::WebResult::ConnectionError) {
    engine::Log::Info(www->error());
    co_await engine::NextFrame();
  }
}

void Track::Reflect(engine::Reflector& r) {
  r.Value("URL_ANDROID", [this] { return URL_ANDROID; });
  r.Value("URL_IOS", [this] { return URL_IOS; });
  r.Value("URL_COUNTER", [this] { return URL_COUNTER; });
}

}  // namespace app
