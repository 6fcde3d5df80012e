/*
 * Thin entry points that turn script arguments into calls on RenderTexture and the temporary pool.
 * Depth arrives as a bit count and passes through DepthFormatFromBits on both routes.
 */
#include "Runtime/Graphics/GraphicsScriptNatives.h"

#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"

RenderTexture* CreateScriptRenderTexture()
{
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Production can fail; the caller gets null and nothing is left to undo.
    if (texture == nullptr)
        return nullptr;
    texture->SetFlagBits(kRTFlagCreatedFromScript, true);
    texture->ResetDefaults();
    texture->OnAfterLoad(4);
    return texture;
}

void SetRenderTextureDepthBits(RenderTexture& texture, int bits)
{
    texture.SetDepthFormat(DepthFormatFromBits(bits));
}

void SetActiveRenderTextureFromScript(RenderTexture* texture)
{
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
}

RenderTexture* GetTemporaryRenderTexture(int width, int height, int depthBits, int format, int readWrite,
                                         int antiAliasing, int vrUsage)
{
    // The pool exists between the start-up and clean-up of the RenderTexture class; outside that
    // span the request answers null.
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return nullptr;
    return pool->GetTempBuffer(width, height, DepthFormatFromBits(depthBits), format, kRBCreateFromScript, readWrite,
                               vrUsage, antiAliasing);
}

void ReleaseTemporaryRenderTexture(RenderTexture* texture)
{
    // Without a pool there is nothing to return: its clean-up has already destroyed the textures
    // it had lent out.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(texture);
}
