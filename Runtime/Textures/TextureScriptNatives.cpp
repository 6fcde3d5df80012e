/*
 * Creates 2D textures and cubemaps for scripts through one shared helper, which produces the
 * object, resets it and initialises its storage, and supplies the error texts for refused
 * parameters and for textures that scripts cannot read.
 */
#include "Runtime/Textures/TextureScriptNatives.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

const char* const kInvalidTextureParametersMessage = "Failed to create texture because of invalid parameters.";

core::string FormatTextureNotReadable(const char* name)
{
    return Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make "
                  "the texture readable in the Texture Import Settings.",
                  name);
}

namespace
{
template <typename T>
T* CreateFromScript(int width, int height, int format, bool mipmap, int imageCount, intptr_t nativeTexture)
{
    T* texture = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetDefaults();
    if (!texture->InitTexture(width, height, format, mipmap ? uint32_t(Texture2D::kMipMaps) : 0u, imageCount, -1,
                              nativeTexture))
    {
        // The half-made object is destroyed here because the caller gets only null and has no
        // pointer left to release it with.
        DestroySingleObject(texture);
        return nullptr;
    }
    return texture;
}
} // namespace

Texture2D* CreateTexture2DFromScript(int width, int height, int format, bool mipmap, bool linear,
                                     intptr_t nativeTexture)
{
    Texture2D* texture = CreateFromScript<Texture2D>(width, height, format, mipmap, 1, nativeTexture);
    if (texture == nullptr)
        return nullptr;
    texture->SetColorSpace(linear ? 0 : 1);
    // Runs after the colour space is set (linear gives 0, otherwise 1), so the load step already
    // sees the final value.
    texture->OnAfterLoad(4);
    return texture;
}

Cubemap* CreateCubemapFromScript(int size, int format, bool mipmap, intptr_t nativeTexture)
{
    // A cube has six square faces, so size serves as both width and height and the image count is
    // 6.
    Cubemap* cube = CreateFromScript<Cubemap>(size, size, format, mipmap, 6, nativeTexture);
    if (cube != nullptr)
        cube->OnAfterLoad(4);
    return cube;
}

core::string GetScriptReadableError(const Texture& texture)
{
    if (texture.IsReadable())
        return core::string();
    return FormatTextureNotReadable(texture.GetName());
}
