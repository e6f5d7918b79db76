/*
 * Draws the consent form as a full-screen layer with a centred card of texts and two buttons, and
 * removes it when destroyed. It keeps no answer itself: each button runs the callback given for
 * it, and the owner closes the form by destroying the view. Texts are looked up once, during
 * construction.
 */
#include "sdk/consent/consent_form_view.h"

#include "sdk/common/overlay_kit.h"

namespace sdk::consent {

using engine::Color;
using namespace sdk::overlay;

ConsentFormView::ConsentFormView(engine::World* world, std::function<void()> accept,
                                 std::function<void()> decline) {
  // root_ stays empty here, so the destructor has nothing to remove.
  if (!world) return;
  engine::SceneObject* root = Root(*world, "ConsentForm", Whole());
  root_ = root;
  Fill(root, Color::Rgba(10, 12, 20, 180));  // the app below takes no press
  engine::SceneObject* card = Child(root, "Card", At(0.5f, 0.5f, 920, 900));
  Fill(card, Color::Rgba(250, 250, 252));
  const Color ink = Color::Rgba(32, 33, 36);
  // The bands are laid out by hand down the 900-unit card: title 50 to 150, text 170 to 530, note
  // 540 to 600, Accept 630 to 740, Decline 760 to 860. Making one taller means moving those below
  // it. The margin counts on both sides, so the title is 920 - 2 * 50 = 820 wide.
  Caption(Child(card, "Title", Band(50, 100, 50)), Local("Your privacy choices"), 58, ink, true);
  engine::SceneObject* body = Child(card, "Text", Band(170, 360, 60));
  // Only what the app does: it asks once and keeps the answer.
  Caption(body,
          Local("This app and its advertising partners would like to use data from your device to show you "
                "personalised ads and to measure them. Your choice is kept on this device."),
          40, Color::Rgba(70, 72, 80));
  engine::SceneObject* note = Child(card, "Note", Band(540, 60, 60));
  Caption(note, Local("(test consent form)"), 34, Color::Rgba(150, 150, 160));
  ButtonBox(card, "Accept", Band(630, 110, 80), Color::Rgba(26, 115, 232), Local("Consent"), 46, std::move(accept));
  ButtonBox(card, "Decline", Band(760, 100, 80), Color::Rgba(120, 124, 134), Local("Do not consent"), 42,
            std::move(decline));
}

ConsentFormView::~ConsentFormView() { Remove(root_); }

}  // namespace sdk::consent
