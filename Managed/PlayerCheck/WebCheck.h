#pragma once
// WebCheck, on the web data's object: fetches the URL the preference "PlayerCheck.webURL" holds with
// a WWW that a coroutine yields, then reports the body's length (or the error), so that a run of the
// player shows a web request made, waited for and read from a script.
#include "Managed/TarvoEngine/Object.h"

namespace PlayerCheck
{
class WebCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(WebCheck, TarvoEngine::GameBehaviour)
  public:
    WebCheck() = default;
    void Start();
    qv::Ref<System::Collections::IEnumerator> Fetch(qv::Ref<System::String> url);
};
} // namespace PlayerCheck
