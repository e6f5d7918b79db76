#pragma once
// The whole app in a real window under an X server of the test's own
// (Xvfb), software renderer (no GL: Mesa's driver leaks in ways sanitizer
// builds cannot suppress). A test's SetUp calls StartXServer first (and
// returns when that skipped the test), makes its options and whatever
// they point at, then OpenApp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/app_runtime.h"
#include "engine/base/log.h"
#include "engine/host/window/window_host.h"
#include "engine/platform/application.h"
#include "support/x_server.h"

namespace testing_app {

class AppInWindowTest : public ::testing::Test {
protected:
  // Skips the test when no X server can start.
  void StartXServer() {
    x_ = std::make_unique<testing_support::XServer>();
    if (!x_->ok()) GTEST_SKIP() << x_->why_not();
    x_->UseForSdl();
    ::setenv("CATTRANSLATOR_RENDERER", "software", 1);
  }
  // Starts the runtime with `options`, opens the window and builds the
  // scene; a failure is fatal to the test.
  void OpenApp(const app::AppOptions& options) {
    std::string error;
    ASSERT_TRUE(runtime_.Init(options, &error)) << error;
    host_ = std::make_unique<engine::WindowHost>();
    ASSERT_TRUE(host_->Open(&error)) << error;
    runtime_.BuildScene();
  }
  void TearDown() override {
    host_.reset();
    engine::Application::Reset();
    ::unsetenv("CATTRANSLATOR_RENDERER");
  }

  engine::LogCapture log_;
  app::AppRuntime runtime_;
  std::unique_ptr<engine::WindowHost> host_;

private:
  std::unique_ptr<testing_support::XServer> x_;
};

}  // namespace testing_app
