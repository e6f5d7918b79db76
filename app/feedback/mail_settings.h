#pragma once
// The feedback mail's settings: the outgoing server and the account.
#include <string>

#include "engine/platform/setting_group.h"

namespace app {

struct MailSettings {
  std::string server;  // host name of the SMTP server (STARTTLS)
  int port = 0;
  double quit_wait = 0;  // seconds a mail still sending may hold up quitting
  std::string from;      // sender address and user name at the server
  std::string password;  // a secret
  std::string to;        // the address that receives feedback

  static void Fields(engine::SettingGroup<MailSettings>& f);
};

}  // namespace app
