// The sprite natives that do more than forward one engine call: the texture rect, which a tightly
// packed sprite does not have.
#include "Managed/TarvoEngine/Sprite.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Sprites/Sprite.h"

void Sprite_INTERNAL_get_textureRect(qv::Ref<TarvoEngine::Sprite> self, TarvoEngine::Rect& value)
{
    const Sprite& sprite = NativeReceiverOf<Sprite>(self);
    if (!sprite.IsRectanglePacked())
        RaiseTarvoException("Sprite is not rectangle-packed. TextureRect is invalid.");
    value = ManagedValueOf(sprite.GetRenderData().textureRect);
}

// The natives generated from Sprite.api.
#include "Managed/TarvoEngine/Sprite.natives.inc"
