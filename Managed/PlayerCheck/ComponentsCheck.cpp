/*
 * Each Update joins the class names of the object's live components into one text and logs it only
 * when it differs from the text kept in reported.
 */
#include "Managed/PlayerCheck/ComponentsCheck.h"

#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

#include <string>

QV_DEFINE_TYPE(PlayerCheck::ComponentsCheck, "PlayerCheck", "ComponentsCheck")
{
    t.Method<&ComponentsCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void ComponentsCheck::Update()
{
    std::string classes;
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Component>>> components =
        get_gameObject()->GetComponents<TarvoEngine::Component>();
    for (const qv::Ref<TarvoEngine::Component>& c : *components)
        if (qv::IsLive(c.get()))
            (classes += ' ') += c->GetClass()->name;
    // reported is null until the first report, so the first update logs even if the list is empty.
    if (!reported.IsNull() && reported->ToUtf8() == classes)
        return;
    reported = System::String::FromUtf8(classes.c_str());
    PrintToConsole("ComponentsCheck: %s%s\n", get_gameObject()->get_name()->ToUtf8().c_str(), classes.c_str());
}
} // namespace PlayerCheck
