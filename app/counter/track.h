#pragma once
// The visitor counters: at start, one GET to the statistics address of the
// configuration record (android_stat) and one to the maker's counter
// widget (setting URL_COUNTER). Answers are ignored; a network failure is
// one log line with the request's error, an HTTP error status nothing. An
// empty address of the record gets a warning (its request still goes out
// and fails).
#include <string>

#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace app {

class Track : public engine::Component {
public:
  CT_COMPONENT(Track)

  // Sent with every request, on every platform.
  static constexpr const char* kUserAgent =
      "Mozilla/5.0 (Linux; Android 7.0; SM-G892A Build/NRD90M; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Version/4.0 Chrome/60.0.3112.107 Mobile Safari/537.36";

  void Start() override;
  void Reflect(engine::Reflector& r) override;

  std::string URL_COUNTER;  // the maker's widget (the scene: setting URL_COUNTER)

private:
  engine::Routine SendGet(std::string url);

  std::string URL_ANDROID;
  std::string URL_IOS;
};

}  // namespace app
