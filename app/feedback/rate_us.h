#pragma once
// The rating prompt and the feedback mail. The user picks stars on the
// rating panel and confirms: three stars or more open the app's store page,
// fewer open the feedback panel, whose message is mailed to the maker. A
// confirmed rating is remembered ("UserRated"), and from the next start on
// the button that opens the rating panel stays hidden.
//
// The mail goes through the engine's mail client in the background (user
// token "Request Email"); the app neither waits for it nor shows its
// outcome.
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace app {

class RateUs : public engine::Component {
public:
  CT_COMPONENT(RateUs)

  engine::Ref<engine::SceneObject> PanelRate;
  engine::Ref<engine::SceneObject> PanelFeedback;
  engine::Ref<engine::SceneObject> DarkBG;
  engine::Ref<engine::SceneObject> rateButton;
  // First star first; a star's direct children show while it counts as
  // chosen.
  std::vector<engine::Ref<engine::SceneObject>> starButton;
  engine::Ref<engine::SceneObject> acceptButton;  // a Button; its label is a Text in it or below

private:
  int userRating = 0;

public:
  // The mail server and account (MailSettings, and ca_file to verify the
  // server); the password is never traced, dumped or shown.
  std::string mailServer;
  int mailPort = 0;
  std::string caFile;
  std::string mailFrom;
  std::string mailFromPassword;
  std::string mailTo;
  engine::Ref<engine::SceneObject> userMessage;  // an InputField

  // Both put the rating panel and the backdrop on screen, with the
  // container above them, and close the feedback panel, which would cover
  // the rating panel.
  void RatePopup();
  void RateButton();
  // rate: 0 up to the number of stars.
  void StarsButton(int rate);
  void RateSubmit();
  void SendFeedback();
  void DoAnimation();

  int rating() const { return userRating; }

  void Start() override;
  void Reflect(engine::Reflector& r) override;
  // What scenarios `call` and the scene binds (engine/core/operation.h).
  using Operations = engine::Operations<
      engine::Op<&RateUs::RatePopup>,
      engine::Op<&RateUs::RateButton>,
      engine::Op<&RateUs::StarsButton, "rate">,
      engine::Op<&RateUs::RateSubmit>,
      engine::Op<&RateUs::SendFeedback>,
      engine::Op<&RateUs::DoAnimation>>;

private:
  std::string FeedbackBody() const;
};

}  // namespace app
