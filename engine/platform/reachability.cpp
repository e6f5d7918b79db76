/*
 * Works out how the machine is connected from its network interfaces and lets an override stand in
 * for the answer. InternetReachability returns the override when one is set and otherwise passes
 * to SystemReachability, which keeps the last detection for a second. A fresh detection turns the
 * getifaddrs list into plain InterfaceAddress records, and ClassifyInterfaces decides from those
 * alone, without asking the system.
 */
#include "engine/platform/reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "engine/platform/application.h"

namespace engine {
namespace {

struct ReachabilityState {
  std::optional<NetworkReachability> override_value;
  std::optional<NetworkReachability> detected;
  std::chrono::steady_clock::time_point detected_at;
};

ReachabilityState& State() {
  static ReachabilityState state;
  return state;
}

// Matches prefixes, so "wwan0" and "rmnet_data1" count as modems; a name outside the three, such
// as "tun0", counts as local network.
bool IsModem(std::string_view name) {
  return name.starts_with("wwan") || name.starts_with("rmnet") || name.starts_with("ppp");
}

}  // namespace

std::string_view ReachabilityName(NetworkReachability reachability) {
  switch (reachability) {
    case NetworkReachability::NotReachable: return "none";
    case NetworkReachability::ReachableViaCarrierDataNetwork: return "carrier";
    case NetworkReachability::ReachableViaLocalAreaNetwork: return "lan";
  }
  return "none";
}

std::optional<NetworkReachability> ParseReachability(std::string_view text) {
  if (text == "none") return NetworkReachability::NotReachable;
  if (text == "carrier") return NetworkReachability::ReachableViaCarrierDataNetwork;
  if (text == "lan") return NetworkReachability::ReachableViaLocalAreaNetwork;
  return std::nullopt;
}

NetworkReachability ClassifyInterfaces(const std::vector<InterfaceAddress>& addresses) {
  bool carrier = false;
  for (const InterfaceAddress& address : addresses) {
    if (!address.up || address.loopback || !address.routable_address) continue;
    // One usable non-modem interface settles it whatever the order: wwan0 then eth0 gives "lan",
    // wwan0 alone gives "carrier".
    if (!IsModem(address.name)) return NetworkReachability::ReachableViaLocalAreaNetwork;
    carrier = true;
  }
  return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork : NetworkReachability::NotReachable;
}

NetworkReachability DetectReachability() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  std::vector<InterfaceAddress> addresses;
  for (const ifaddrs* it = list; it; it = it->ifa_next) {
    // getifaddrs lists an interface without an address with a null ifa_addr, so this must come
    // before the family is read.
    if (!it->ifa_addr || !it->ifa_name) continue;
    const int family = it->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    InterfaceAddress address;
    address.name = it->ifa_name;
    // Up and with a carrier: an unplugged cable keeps its static address.
    address.up = (it->ifa_flags & IFF_UP) != 0 && (it->ifa_flags & IFF_RUNNING) != 0;
    address.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
    address.routable_address = true;
    if (family == AF_INET6) {
      sockaddr_in6 in6{};
      // Copied out rather than read through a cast pointer, as ifa_addr is declared as the generic
      // sockaddr.
      std::memcpy(&in6, it->ifa_addr, sizeof in6);
      const unsigned char* bytes = in6.sin6_addr.s6_addr;
      // fe80::/10: the mask keeps the top two bits of the second byte, so fe80 to febf match and
      // fec0 does not.
      const bool link_local = bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80;
      address.routable_address = !link_local;
    }
    addresses.push_back(std::move(address));
  }
  freeifaddrs(list);
  return ClassifyInterfaces(addresses);
}

NetworkReachability Application::InternetReachability() {
  ReachabilityState& state = State();
  if (state.override_value) return *state.override_value;
  return SystemReachability();
}

NetworkReachability Application::SystemReachability() {
  ReachabilityState& state = State();
  // getifaddrs costs a netlink round trip; callers may ask every frame.
  const auto now = std::chrono::steady_clock::now();
  // A change of network may thus show up to a second late to a caller that asks every frame.
  if (!state.detected || now - state.detected_at >= std::chrono::seconds(1)) {
    state.detected = DetectReachability();
    state.detected_at = now;
  }
  return *state.detected;
}

bool Application::HasReachabilityOverride() { return State().override_value.has_value(); }

void Application::SetReachabilityOverride(std::optional<NetworkReachability> reachability) {
  State().override_value = reachability;
}

// Drops the override and the kept detection together, so the next question reads the interfaces
// again.
void Application::ResetReachability() { State() = ReachabilityState(); }

}  // namespace engine
