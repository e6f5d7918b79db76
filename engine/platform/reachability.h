#pragma once
// Network reachability: the machine's interfaces as the app sees them
// ("none", "carrier" or "lan"). Application::InternetReachability reads it
// (reachability.cpp holds that part of Application too).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// "none", "carrier" or "lan".
std::string_view ReachabilityName(NetworkReachability reachability);
// Inverse of ReachabilityName; nullopt for any other text.
std::optional<NetworkReachability> ParseReachability(std::string_view text);

// One address of a network interface, as the reachability rule sees it.
struct InterfaceAddress {
  std::string name;
  bool up = false;
  bool loopback = false;
  // An IPv4 or IPv6 address other than an IPv6 link-local one (every up
  // interface has one of those, with or without a network behind it).
  bool routable_address = false;
};

// Any up, non-loopback interface with a routable address makes the network
// reachable: via the carrier when every such interface is a modem (names
// starting with wwan, rmnet or ppp), else via the local area network.
NetworkReachability ClassifyInterfaces(const std::vector<InterfaceAddress>& addresses);
// ClassifyInterfaces over this machine's interfaces (getifaddrs).
NetworkReachability DetectReachability();

}  // namespace engine
