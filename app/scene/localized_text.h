#pragma once
// A label in the current language: at its first frame it sets the Text on
// its object (or, on an input field, the field's placeholder) to the
// localization table's text for `source`.
#include <string>

#include "engine/core/component.h"

namespace app {

class LocalizedText : public engine::Component {
public:
  CT_COMPONENT_COPYABLE(LocalizedText)
  std::string source;  // the label in the table's source language (English)

  void Start() override;
  void Reflect(engine::Reflector& r) override;
};

}  // namespace app
