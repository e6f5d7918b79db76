#pragma once
// A bare world on the virtual clock with the SDK stand-ins' event step, for
// tests of the stand-ins on their own.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/frame_loop.h"
#include "engine/platform/application.h"
#include "sdk/ads/mobile_ads.h"
#include "sdk/ads/scripted_network.h"
#include "sdk/common/dispatcher.h"
#include "sdk/common/overlay_kit.h"
#include "sdk/host/sdk_host.h"

namespace sdk_test {

class SdkWorld : public ::testing::Test {
protected:
  SdkWorld() : clock_(1, 100), loop_(world_, clock_) {
    // The stand-ins ask the device whether it is online: the test's answer,
    // not this machine's interfaces.
    engine::Application::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    sdk::StopSdks();
    sdk::Dispatcher::Install(world_);
  }
  ~SdkWorld() override {
    world_.Clear();
    sdk::StopSdks();
    engine::Application::SetReachabilityOverride(std::nullopt);
  }
  void Frames(int n) { loop_.RunFrames(n); }
  void RunFor(double seconds) { loop_.RunFor(seconds); }
  double now() const { return static_cast<double>(loop_.now_ns()) / 1e9; }
  sdk::ads::ScriptedNetwork& UseScripted(sdk::ads::ScriptedNetworkConfig config = {}) {
    auto network = std::make_unique<sdk::ads::ScriptedNetwork>(config);
    sdk::ads::ScriptedNetwork& ref = *network;
    sdk::ads::MobileAds::UseNetwork(std::move(network));
    return ref;
  }
  engine::World world_;
  engine::VirtualClock clock_;
  engine::FrameLoop loop_;
};

}  // namespace sdk_test
