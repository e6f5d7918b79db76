/*
 * Registers the feedback mail settings with a setting group, tying each member to its key, default
 * and help text, and the numeric ones to a range as well.
 */
#include "app/feedback/mail_settings.h"

namespace app {

void MailSettings::Fields(engine::SettingGroup<MailSettings>& f) {
  using S = MailSettings;
  f.Text(&S::server, "mailServer", "", "host name of the outgoing mail server for feedback mails (SMTP with STARTTLS)");
  f.Integer(&S::port, "mail_port", 587, 1, 65535, "port of the outgoing mail server");
  f.Number(&S::quit_wait, "mail_quit_wait", 10, 0, 600, "seconds a feedback mail still being sent may hold up quitting");
  // The bracketed defaults are prompts, not usable values: a non-empty sender, password or
  // recipient does not show that one was configured.
  f.Text(&S::from, "mailFrom", "[Your mail from which messages will be sent]",
         "sender address of feedback mails and user name at the mail server");
  f.Text(&S::password, "mailFromPassword", "[Password to mailFrom]", "password of mailFrom at the mail server", true);
  f.Text(&S::to, "mailTo", "[Your feedback mail]", "the address that receives feedback mails");
}

}  // namespace app
