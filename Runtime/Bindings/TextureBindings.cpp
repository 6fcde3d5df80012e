// The natives of Texture, Texture2D, Cubemap and RenderTexture that do more than forward one engine
// call: creation, the data size and texel size, the pixel calls (which first require a texture whose
// pixels scripts may reach), and the render textures' pool, depth bits and active target.
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/Qorvex/ArrayToFill.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Graphics/GraphicsScriptNatives.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureScriptNatives.h"

#include <algorithm>
#include <cstdint>

// SetPixels and GetPixels below view a managed colour array's storage as ColorRGBAf without
// converting it, so they rest on this match. The assert compares sizes only; the order of the
// channels has to agree as well.
static_assert(sizeof(TarvoEngine::Color) == sizeof(ColorRGBAf), "managed and native colours share a layout");

namespace
{
// The pixel calls' receiver: its pixels must be readable ("Texture '…' is not readable, …").
template <typename T, typename Managed> T& ScriptReadableTexture(const qv::Ref<Managed>& self)
{
    // The receiver is resolved first, so the readability check has a real native texture to look
    // at.
    T& texture = NativeReceiverOf<T>(self);
    // An empty string means the pixels may be reached; any other text is the reason for the
    // refusal. It is raised through "%s" so that a percent sign inside the text is not read as a
    // format.
    const core::string error = GetScriptReadableError(texture);
    if (!error.empty())
        RaiseTarvoException("%s", error.c_str());
    return texture;
}
} // namespace

void Texture_INTERNAL_get_texelSize(qv::Ref<TarvoEngine::Texture> self, TarvoEngine::Vector2& value)
{
    NativeReceiverOf<Texture>(self).GetTexelSize(value.x, value.y);
}

void Texture2D_Internal_Create(qv::Ref<TarvoEngine::Texture2D> mono, int32_t width, int32_t height,
                               TarvoEngine::TextureFormat format, bool mipmap, bool linear, qv::IntPtr nativeTex)
{
    // A null result means that the parameters were refused. The raise has to come before the bind,
    // so that the managed object is not tied to a null texture.
    Texture2D* texture = CreateTexture2DFromScript(width, height, static_cast<int>(format), mipmap, linear,
                                                   static_cast<intptr_t>(nativeTex));
    if (texture == nullptr)
        RaiseTarvoException("%s", kInvalidTextureParametersMessage);
    BindScriptingWrapper(mono.get(), texture);
}

qv::Ref<TarvoEngine::Texture2D> Texture2D_get_whiteTexture()
{
    return WrapperOf<TarvoEngine::Texture2D>(GetWhiteTexture());
}

void Texture2D_INTERNAL_CALL_SetPixel(qv::Ref<TarvoEngine::Texture2D> self, int32_t x, int32_t y,
                                      TarvoEngine::Color& color)
{
    // The leading 0 stands where the cubemap's SetPixel passes its face; a 2D texture has just the
    // one image.
    ScriptReadableTexture<Texture2D>(self).SetPixel(0, x, y, ToNative(color));
}

void Texture2D_INTERNAL_CALL_GetPixelBilinear(qv::Ref<TarvoEngine::Texture2D> self, float u, float v,
                                              TarvoEngine::Color& value)
{
    // The pixel is read into a native colour first, so value stays untouched when the receiver
    // raises.
    const ColorRGBAf c = ScriptReadableTexture<Texture2D>(self).GetPixelBilinear(0, u, v);
    value = TarvoEngine::Color{c.r, c.g, c.b, c.a};
}

void Texture2D_SetPixels(qv::Ref<TarvoEngine::Texture2D> self, int32_t x, int32_t y, int32_t blockWidth,
                         int32_t blockHeight, qv::Ref<qv::Array<TarvoEngine::Color>> colors, int32_t miplevel)
{
    // The texture is checked before the array: an unreadable texture raises its own error even
    // when colors is null too.
    Texture2D& texture = ScriptReadableTexture<Texture2D>(self);
    if (colors.IsNull())
        RaiseArgumentNullException("colors");
    // The array's length goes to the engine beside the block's size, since nothing here compares
    // the two.
    texture.SetPixels(x, y, blockWidth, blockHeight, colors->Length(),
                      reinterpret_cast<const ColorRGBAf*>(colors->Data()), miplevel, 0);
}

// There are three kinds of answer. A 65536 by 65536 block has 4294967296 texels, more than
// INT32_MAX, and gives null. A 64 by 64 block of a 32 by 32 texture has 4096 texels against 1024
// and gives an empty array. Otherwise the array holds exactly blockWidth * blockHeight colours,
// cleared if the engine's read fails.
qv::Ref<qv::Array<TarvoEngine::Color>> Texture2D_GetPixels(qv::Ref<TarvoEngine::Texture2D> self, int32_t x, int32_t y,
                                                           int32_t blockWidth, int32_t blockHeight, int32_t miplevel)
{
    Texture2D& texture = ScriptReadableTexture<Texture2D>(self);
    const qv::TypeInfo* arrayClass = qv::ArrayClassOf(qv::TypeOf<TarvoEngine::Color>());
    // A block larger than the whole image cannot lie inside any level: the engine refuses it (and
    // logs why) before anything of that size is made.
    const int64_t count = static_cast<int64_t>(blockWidth) * blockHeight;
    // A negative block, or one whose texel count does not fit 32 bits, has no array at all.
    if (blockWidth < 0 || blockHeight < 0 || count > INT32_MAX)
        return nullptr;
    // The 64-bit products keep this comparison free of overflow. It compares areas, not sides: on
    // a 32 by 32 texture a 64 by 16 block also has 1024 texels and passes, so its fate depends on
    // what the engine's GetPixels returns.
    const int64_t largest = static_cast<int64_t>(texture.GetDataWidth()) * texture.GetDataHeight();
    if (blockWidth == 0 || blockHeight == 0 || count > largest)
    {
        // The engine call needs an address to write to, and one colour on the stack serves; its
        // result is ignored because the empty array is returned in either case.
        ColorRGBAf unused;
        texture.GetPixels(x, y, blockWidth, blockHeight, miplevel, &unused, 0);
        return qv::Array<TarvoEngine::Color>::New(0, arrayClass);
    }
    // The read writes every colour, so the heap need not clear them first; a refused read leaves
    // them cleared.
    qv::Ref<qv::Array<TarvoEngine::Color>> result = qv::NewArrayToFill<TarvoEngine::Color>(static_cast<int32_t>(count));
    // The engine writes straight into the managed array's storage, so no second buffer or copy is
    // needed.
    ColorRGBAf* colors = reinterpret_cast<ColorRGBAf*>(result->Data());
    if (!texture.GetPixels(x, y, blockWidth, blockHeight, miplevel, colors, 0))
        std::fill_n(colors, count, ColorRGBAf());
    return result;
}

void Texture2D_Apply(qv::Ref<TarvoEngine::Texture2D> self, bool updateMipmaps, bool makeNoLongerReadable)
{
    // The check runs before the call, so the texture must still be readable even when this same
    // call asks to give that up.
    ScriptReadableTexture<Texture2D>(self).Apply(updateMipmaps, makeNoLongerReadable);
}

void Cubemap_Internal_Create(qv::Ref<TarvoEngine::Cubemap> mono, int32_t size, TarvoEngine::TextureFormat format,
                             bool mipmap)
{
    // As with Texture2D, null means refused parameters, and the raise keeps the managed cubemap
    // from being bound to nothing.
    Cubemap* cube = CreateCubemapFromScript(size, static_cast<int>(format), mipmap, 0);
    if (cube == nullptr)
        RaiseTarvoException("%s", kInvalidTextureParametersMessage);
    BindScriptingWrapper(mono.get(), cube);
}

void Cubemap_INTERNAL_CALL_SetPixel(qv::Ref<TarvoEngine::Cubemap> self, TarvoEngine::CubemapFace face, int32_t x,
                                    int32_t y, TarvoEngine::Color& color)
{
    // The managed enum's value is used directly as the native face number, so both sides must
    // number the faces alike.
    ScriptReadableTexture<Cubemap>(self).SetPixel(static_cast<int>(face), x, y, ToNative(color));
}

void Cubemap_Apply(qv::Ref<TarvoEngine::Cubemap> self, bool updateMipmaps, bool makeNoLongerReadable)
{
    ScriptReadableTexture<Cubemap>(self).Apply(updateMipmaps, makeNoLongerReadable);
}

void RenderTexture_Internal_CreateRenderTexture(qv::Ref<TarvoEngine::RenderTexture> rt)
{
    if (rt.IsNull())
        RaiseNullReferenceException(nullptr);
    // Unlike the texture and cubemap creation, a null result raises nothing here: the managed
    // object simply stays unbound.
    if (RenderTexture* texture = CreateScriptRenderTexture())
        BindScriptingWrapper(rt.get(), texture);
}

qv::Ref<TarvoEngine::RenderTexture> RenderTexture_GetTemporary(int32_t width, int32_t height, int32_t depthBuffer,
                                                               TarvoEngine::RenderTextureFormat format,
                                                               TarvoEngine::RenderTextureReadWrite readWrite,
                                                               int32_t antiAliasing,
                                                               TarvoEngine::VRTextureUsage vrUsage)
{
    // The format, read-write mode and VR usage cross over as plain integers, so the managed enums
    // must keep the engine's numbering.
    return WrapperOf<TarvoEngine::RenderTexture>(
        GetTemporaryRenderTexture(width, height, depthBuffer, static_cast<int>(format), static_cast<int>(readWrite),
                                  antiAliasing, static_cast<int>(vrUsage)));
}

void RenderTexture_ReleaseTemporary(qv::Ref<TarvoEngine::RenderTexture> temp)
{
    // The argument is not treated as a receiver: without a native texture behind it, null is
    // handed to the engine instead of raising here.
    ReleaseTemporaryRenderTexture(NativeArgumentOrNull<RenderTexture>(temp));
}

void RenderTexture_set_depth(qv::Ref<TarvoEngine::RenderTexture> self, int32_t value)
{
    SetRenderTextureDepthBits(NativeReceiverOf<RenderTexture>(self), value);
}

// Every render texture takes any size.
void RenderTexture_set_isPowerOfTwo(qv::Ref<TarvoEngine::RenderTexture>, bool) {}

void RenderTexture_set_active(qv::Ref<TarvoEngine::RenderTexture> value)
{
    // Null is passed on as a value of its own, so a script can set the active target to none.
    SetActiveRenderTextureFromScript(NativeArgumentOrNull<RenderTexture>(value));
}
