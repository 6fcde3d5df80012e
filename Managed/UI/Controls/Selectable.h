#pragma once
// The base of the interactive controls, in least form: the component the navigation records of
// other controls point at. Its states, transitions and navigation searches come with the controls.
#include "Managed/UI/Events/UIBehaviourBase.h"

namespace TarvoEngine::UI
{
class Selectable : public UIBehaviourBase
{
    QV_CLASS(Selectable, UIBehaviourBase)
  public:
    Selectable() = default;
};
} // namespace TarvoEngine::UI
