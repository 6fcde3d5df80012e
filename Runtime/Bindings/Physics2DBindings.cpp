// The 2D physics API's natives: the settings' gravity and query switch by hand, the rigid body's
// calls generated from Managed/TarvoEngine/Physics2D.api.
#include "Managed/TarvoEngine/Physics2D.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

void Physics2D_INTERNAL_get_gravity(TarvoEngine::Vector2& value)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    value = settings != nullptr ? ManagedValueOf(settings->GetGravity()) : TarvoEngine::Vector2{0.0f, 0.0f};
}

void Physics2D_INTERNAL_set_gravity(TarvoEngine::Vector2& value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetGravity(ToNative(value));
}

bool Physics2D_get_queriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr && settings->GetQueriesHitTriggers();
}

#include "Managed/TarvoEngine/Physics2D.natives.inc"
