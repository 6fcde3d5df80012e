/*
 * Registers the two texture classes of this library with their size, factory and, for
 * RenderTexture, start-up and clean-up callbacks. The factory gives both classes the same aligned
 * allocation, and the callbacks tie the temporary pool and the remembered GUI material to the
 * lifetime of the RenderTexture class.
 */
#include "Runtime/Graphics/GraphicsClassRegistration.h"

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Graphics/GUITextureDrawing.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/NativeClassRegistration.h"

namespace
{
// Texture objects are 16-byte aligned.
template <typename T> Object* ProduceGraphicsTexture(MemLabel label, ObjectCreationMode)
{
    // Constructs in place: the memory comes from the object allocator under the same label the
    // object receives.
    return new (TarvoObjectAllocate(sizeof(T), 16, label)) T(label);
}

// The surface map and the temporary pool live from engine start-up to shutdown.
void InitializeRenderTextureClass()
{
    RenderTexture::InitializeClass();
    InitRenderBufferManager();
}

// The pool goes first, because its clean-up destroys render textures, which are still instances of
// a working class at that point.
void CleanupRenderTextureClass()
{
    CleanupRenderBufferManager();
    RenderTexture::CleanupClass();
    ForgetGUITextureMaterial();
}
} // namespace

void LowerResBlitTexture::ReleaseBeforeDestroy()
{
    // The ID is read here, ahead of the base class's own release step.
    TextureIdMap::Unregister(GetTextureID());
    Texture::ReleaseBeforeDestroy();
}

void RegisterGraphicsClasses()
{
    CompleteNativeClass({&TypeContainer<RenderTexture>::rtti, TypeOf<Texture>(), "RenderTexture", "", 84,
                         sizeof(RenderTexture), &ProduceGraphicsTexture<RenderTexture>, false, false,
                         &InitializeRenderTextureClass, nullptr, &CleanupRenderTextureClass});
    CompleteNativeClass({&TypeContainer<LowerResBlitTexture>::rtti, TypeOf<Texture>(), "LowerResBlitTexture", "",
                         1480428607, sizeof(LowerResBlitTexture), &ProduceGraphicsTexture<LowerResBlitTexture>, false,
                         false, nullptr, nullptr, nullptr});
}
