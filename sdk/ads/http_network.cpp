/*
 * Turns one ad request into at most two web requests: the decision, then the creative it names. A
 * Load object carries the state between frames: Start sends a request, and Step looks at it and
 * either posts itself again, moves on to the creative or calls Finish. ReadDecision parses the
 * decision without any network work, so it can be given any text. Step runs from posted work, so
 * the caller's callback does not run inside Request.
 */
#include "sdk/ads/http_network.h"

#include <nlohmann/json.hpp>

#include <memory>

#include "engine/base/log_text.h"
#include "engine/net/web_request.h"
#include "engine/ui/image_decoder.h"
#include "engine/ui/picture_decode.h"
#include "sdk/common/dispatcher.h"

namespace sdk::ads {
namespace {

// Works byte by byte: "a,b c" becomes "a%2Cb%20c". The bytes are taken as unsigned because
// std::isalnum does not allow other negative values than EOF, and a negative c would index outside
// hex.
std::string Escape(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool IsWebAddress(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

AdError Internal(std::string what) { return AdError{kErrorInternal, "Internal error: " + std::move(what)}; }

// Failures of a web request as load errors. The error may quote the
// server's status line.
AdError FailureOf(const engine::WebRequest& www, const char* what) {
  const std::string error = engine::EscapeForLog(www.error());
  if (www.result() == engine::WebResult::ConnectionError) return AdError{kErrorNetwork, "Network error: " + error};
  return Internal(std::string("the ad server's ") + what + " failed: " + error);
}

// One request: the decision, then the creative. Polled once a frame until
// its web request is done.
struct Load : std::enable_shared_from_this<Load> {
  std::function<void(AdResponse)> done;
  std::unique_ptr<engine::WebRequest> www;
  HttpAdNetwork::Decision decision;
  std::string server;
  HttpAdNetwork::Limits limits;
  bool fetching_creative = false;
  std::shared_ptr<engine::PictureDecode> decode;

  void Start(std::string url) {
    www = engine::WebRequest::Get(std::move(url));
    // A decision is a few hundred bytes; anything far larger is not one.
    www->SetMaxBytes(fetching_creative ? limits.creative_bytes : limits.decision_bytes);
    www->Send();
    Poll();
  }
  void Poll() {
    // Request's own pointer ends with that call, so the posted work is what keeps the load alive,
    // until a Step that does not post again.
    auto self = shared_from_this();
    Dispatcher::Post([self] { self->Step(); });
  }
  void Finish(AdResponse response) {
    www.reset();
    // done is moved out, so the load keeps nothing of the caller's once the answer is given.
    auto callback = std::move(done);
    callback(std::move(response));
  }
  void Step() {
    if (!www->isDone()) return Poll();
    AdResponse response;
    if (!fetching_creative) {
      if (www->result() != engine::WebResult::Success) {
        response.error = FailureOf(*www, "decision");
        return Finish(std::move(response));
      }
      decision = HttpAdNetwork::ReadDecision(server, www->text());
      // No ad means a no-fill or an unreadable decision; the error set by ReadDecision goes on as
      // it is.
      if (!decision.ad || decision.creative_url.empty()) {
        response.ad = std::move(decision.ad);
        response.error = std::move(decision.error);
        return Finish(std::move(response));
      }
      // Must be set before Start, which picks the byte limit by it. It also sends the later Steps
      // to the creative part below.
      fetching_creative = true;
      return Start(decision.creative_url);
    }
    if (www->result() != engine::WebResult::Success) {
      response.error = FailureOf(*www, "creative");
      return Finish(std::move(response));
    }
    // Decoded on a worker, the frames going on meanwhile.
    if (!decode) decode = engine::PictureDecode::Start(www->bytes());
    // The web request stays done, so each later Step passes the checks above and comes back here;
    // decode is kept so that the decoding starts once.
    if (!decode->Poll()) return Poll();
    auto pixels = decode->image();
    if (!pixels) {
      response.error = Internal("the creative could not be decoded: " + decode->error());
      return Finish(std::move(response));
    }
    decision.ad->image = engine::SpriteFromPixels("creative", std::move(pixels));
    response.ad = std::move(decision.ad);
    Finish(std::move(response));
  }
};

}  // namespace

HttpAdNetwork::HttpAdNetwork(std::string server) : HttpAdNetwork(std::move(server), Limits{}) {}

// Paths are appended with their own leading slash, so one at the end of the server's address would
// be doubled.
HttpAdNetwork::HttpAdNetwork(std::string server, Limits limits)
    : server_(engine::WithoutTrailingSlashes(std::move(server))), limits_(limits) {}

HttpAdNetwork::Decision HttpAdNetwork::ReadDecision(const std::string& server, const std::string& text) {
  using Json = nlohmann::json;
  // Ends in one of two forms: ad and creative_url without an error, or an error alone. The ad is
  // put in at the very end, so a half-read creative does not get out.
  Decision out;
  auto bad = [&](const std::string& why) {
    out.ad.reset();
    out.error = Internal("the ad server's decision " + why);
    return out;
  };
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const Json::exception&) {
    return bad("is not JSON");
  }
  if (!doc.is_object()) return bad("is not a JSON object");
  const auto fill = doc.find("fill");
  // A real JSON boolean is required: 1 or "true" is refused.
  if (fill == doc.end() || !fill->is_boolean()) return bad("has no \"fill\" true or false");
  // The texts the app logs (the no-fill reason, the reward's type in the
  // reward trace) come from the server: control characters are escaped
  // here so none of them can forge a log line.
  if (!fill->get<bool>()) {
    const auto reason = doc.find("reason");
    out.error = AdError{kErrorNoFill, reason != doc.end() && reason->is_string() && !reason->get<std::string>().empty()
                                          ? engine::EscapeForLog(reason->get<std::string>())
                                          : std::string("No fill.")};
    return out;
  }
  // True also for a missing key, which leaves *value as it was; false for a value that is not
  // text.
  auto text_field = [&](const char* key, std::string* value) {
    const auto it = doc.find(key);
    if (it == doc.end()) return true;
    if (!it->is_string()) return false;
    *value = it->get<std::string>();
    return true;
  };
  AdCreative creative;
  std::string address;
  // The one required text: missing, empty and not a string all end here.
  if (!text_field("creative", &address) || address.empty()) return bad("names no creative");
  if (address.starts_with("/"))
    address = server + address;
  else if (!IsWebAddress(address))
    return bad("names a creative that is not a web address");
  if (!text_field("click", &creative.click_url)) return bad("has a \"click\" that is not text");
  // The click address is later handed to Application::OpenURL, so other schemes are refused here.
  if (!creative.click_url.empty() && !IsWebAddress(creative.click_url))
    return bad("has a \"click\" that is not a web address");
  if (!text_field("headline", &creative.headline)) return bad("has a \"headline\" that is not text");
  if (const auto reward = doc.find("reward"); reward != doc.end()) {
    if (!reward->is_object()) return bad("has a \"reward\" that is not an object");
    const auto type = reward->find("type");
    const auto amount = reward->find("amount");
    // The order matters: a missing member is ruled out before it is dereferenced, and get<double>
    // would throw on a value such as a string. An amount of 0 is accepted.
    if (type == reward->end() || !type->is_string() || amount == reward->end() || !amount->is_number() ||
        amount->get<double>() < 0)
      return bad("has a \"reward\" without a type and an amount");
    creative.reward = Reward{engine::EscapeForLog(type->get<std::string>()), amount->get<double>()};
  }
  if (const auto duration = doc.find("duration"); duration != doc.end()) {
    // Integers only: 5 and 600 pass, 5.0 and 601 do not. The range is checked before the cast to
    // int, so the cast loses nothing.
    if (!duration->is_number_integer() || duration->get<long long>() < 0 || duration->get<long long>() > 600)
      return bad("has a \"duration\" that is not 0 to 600 seconds");
    creative.duration_seconds = static_cast<int>(duration->get<long long>());
  }
  out.ad = std::move(creative);
  out.creative_url = std::move(address);
  return out;
}

void HttpAdNetwork::Request(AdKind kind, const std::string& unit, const AdRequest& request,
                            std::function<void(AdResponse)> done) {
  const std::string keywords = JoinKeywords(request);
  auto load = std::make_shared<Load>();
  load->done = std::move(done);
  load->server = server_;
  load->limits = limits_;
  // unit and keywords are free text in which an & would split the query, so both are escaped; the
  // kind comes from a fixed list of names.
  load->Start(server_ + "/ads/decision?kind=" + KindName(kind) + "&unit=" + Escape(unit) +
              "&keywords=" + Escape(keywords));
}

}  // namespace sdk::ads
