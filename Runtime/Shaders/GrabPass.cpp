/*
 * Creates the textures that grab passes copy the screen into, hands them out by property name and
 * releases them. The shared state is one default texture, replaced at each new request, and a list
 * of named ones, reused until the list is emptied. Inside a render loop PrepareGrab obtains the
 * texture and stores a record, and PerformDeferredGrab later uses that record to do the copy;
 * PerformImmediateGrab does both at once. Records only borrow the surfaces, so they must not be
 * applied after ReleaseGrabTextures or ForgetGrabTextures has run.
 */
#include "Runtime/Shaders/GrabPass.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>

namespace
{
// Owns its texture through the list: removing an entry does not free the texture, so both release
// functions walk the list before emptying it.
struct NamedGrabTexture
{
    int32_t name;
    GrabTexture* texture;
};

GrabCameraSource g_GrabCameraSource = nullptr;
GrabTextureSource g_GrabTextureSource = {};
GrabTexture* g_DefaultGrabTexture = nullptr;
dynamic_array<NamedGrabTexture> g_NamedGrabTextures(kMemDynamicArray);

// Whether pooled is set, not whether a source is installed now, decides where the texture goes
// back. An acquire function must therefore set pooled, or its texture is destroyed on the device.
// With no device left, only the GrabTexture object is freed.
void DestroyGrabTexture(GrabTexture* texture)
{
    if (texture == nullptr)
        return;
    if (texture->pooled != nullptr)
    {
        if (g_GrabTextureSource.release != nullptr)
            g_GrabTextureSource.release(*texture);
    }
    else if (GfxDevice* device = GetGfxDevicePtr())
    {
        device->DestroyRenderSurface(texture->color);
        device->FreeTextureID(texture->texture);
    }
    TARVO_DELETE(texture, kMemShader);
}

void StartGrabModule(void*) {}

// The textures went with the device; the list's memory goes before the memory manager does.
void StopGrabModule(void*)
{
    ForgetGrabTextures();
}

StaticInitRegistrar g_GrabModuleInit(&StartGrabModule, &StopGrabModule, 1);

// The size grabs take: the render texture on colour target 0, else the camera's pixel rectangle.
void GetGrabSize(GfxDevice& device, const GrabCameraInfo& camera, int& width, int& height)
{
    RenderSurfaceHandle active = device.GetActiveRenderColorSurface(0);
    // The back buffer does not count as a render texture here, so drawing to it takes the size
    // from the camera's rectangle.
    if (active != nullptr && !active->backBuffer)
    {
        width = active->width;
        height = active->height;
        return;
    }
    width = camera.pixelRect.width;
    height = camera.pixelRect.height;
}

GrabTexture* CreateGrabTexture(GfxDevice& device, int width, int height, int format)
{
    GrabTexture* texture = TARVO_NEW(GrabTexture, kMemShader)();
    if (g_GrabTextureSource.acquire != nullptr)
    {
        if (g_GrabTextureSource.acquire(width, height, format, *texture))
            return texture;
        // An installed source that refuses is final: there is no fallback to a device-made
        // texture, and the caller gets null.
        TARVO_DELETE(texture, kMemShader);
        return nullptr;
    }
    texture->texture = device.AllocateTextureID();
    texture->width = width;
    texture->height = height;
    texture->format = format;
    texture->color = device.CreateRenderColorSurface(texture->texture, width, height, 1, 1, kTexDim2D, format, 0);
    device.SetRenderSurfaceName(texture->color, "GrabPass Temp");
    GfxTextureParams params;
    params.filter = 1;
    device.SetTextureParams(texture->texture, kTexDim2D, params);
    return texture;
}

// Negative x or y move to 0 and shorten the size; the size is cut to the texture's.
RectInt ClampToTexture(RectInt rect, int width, int height)
{
    // For example x = -10 with width 100 becomes x = 0 with width 90, which keeps the right edge
    // in place. With x = -200 the width becomes -100, and the clamp below turns it into 0.
    if (rect.x < 0)
    {
        rect.width += rect.x;
        rect.x = 0;
    }
    if (rect.y < 0)
    {
        rect.height += rect.y;
        rect.y = 0;
    }
    rect.width = std::clamp(rect.width, 0, width);
    rect.height = std::clamp(rect.height, 0, height);
    return rect;
}

// The grab texture as a property with its companions; the texel height is negative where the
// grabbed image is stored upside down.
void SetGrabProperty(ShaderPropertySheet& sheet, int32_t name, const GrabTexture& texture)
{
    const float texelY = 1.0f / static_cast<float>(texture.height);
    sheet.SetTextureIDAndSize(name, texture.texture.m_ID, texture.width, texture.height,
                              1.0f / static_cast<float>(texture.width),
                              GetGraphicsCaps().usesOpenGLConventions ? texelY : -texelY);
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    sheet.SetTextureScaleOffset(name, scale, offset);
}
} // namespace

void SetGrabCameraSource(GrabCameraSource source)
{
    g_GrabCameraSource = source;
    NoteSeamInstalled("SetGrabCameraSource", source != nullptr);
}

GrabCameraSource GetGrabCameraSource()
{
    return g_GrabCameraSource;
}

void SetGrabTextureSource(const GrabTextureSource& source)
{
    // The struct is copied, so the caller's need not outlive the call, but its functions must stay
    // callable while pooled grab textures exist.
    g_GrabTextureSource = source;
    NoteSeamInstalled("SetGrabTextureSource", source.acquire != nullptr);
}

const GrabTextureSource& GetGrabTextureSource()
{
    return g_GrabTextureSource;
}

int32_t GetDefaultGrabTextureName()
{
    static const int32_t name = PropertyIDFromName("_GrabTexture");
    return name;
}

Pallastre::GrabRecords::~GrabRecords()
{
    // The records are freed with the label they were allocated with; the grab textures behind
    // their surfaces are left alone.
    for (auto& entry : records)
        TARVO_DELETE(entry.second, label);
    records.clear();
}

GrabTexture* GetGrabTexture(const GrabCameraInfo& camera, int32_t nameID, bool isDefault, bool copyNow, bool& found)
{
    found = false;
    GfxDevice& device = GetGfxDevice();
    int width = 0, height = 0;
    GetGrabSize(device, camera, width, height);
    // The lookup goes by name alone, so a later camera with another size or HDR setting still gets
    // the first texture made under that name. It also comes before the size check, so a known name
    // is returned even when there is nothing to grab.
    if (!isDefault)
        for (const NamedGrabTexture& named : g_NamedGrabTextures)
            if (named.name == nameID)
            {
                found = true;
                return named.texture;
            }
    if (width <= 0 || height <= 0)
        return nullptr;
    const int format =
        camera.allowHDR ? device.GetDefaultHDRRenderTextureFormat() : device.GetDefaultRenderTextureFormat();
    // The previous default grab goes back before the new one is taken.
    if (isDefault)
    {
        // Any record still holding the old default surface is stale from here on. Clearing the
        // pointer matters because creation below can fail, and the next call would otherwise
        // destroy the same texture twice.
        DestroyGrabTexture(g_DefaultGrabTexture);
        g_DefaultGrabTexture = nullptr;
    }
    GrabTexture* texture = CreateGrabTexture(device, width, height, format);
    if (texture == nullptr)
        return nullptr;
    if (isDefault)
        g_DefaultGrabTexture = texture;
    else
        g_NamedGrabTextures.push_back(NamedGrabTexture{nameID, texture});
    // A source may hand out a larger texture than asked for, or one of another size, so the copy
    // is cut to the smaller of the two. Without copyNow the texture has no grabbed image until
    // PerformDeferredGrab runs.
    if (copyNow)
        device.GrabIntoRenderTexture(texture->color, nullptr, 0, 0, std::min(width, texture->width),
                                     std::min(height, texture->height));
    return texture;
}

bool PrepareGrab(Pallastre::GrabRecords& records, const Pallastre::Pass& pass, const GrabCameraInfo& camera,
                 PassContext& context)
{
    const bool isDefault = pass.grabTextureName == -1;
    const int32_t name = isDefault ? GetDefaultGrabTextureName() : pass.grabTextureName;
    // A second pass with the same name in this loop shares the first record. For the default name
    // this also keeps GetGrabTexture from destroying the surface that record points to.
    if (records.records.count(name) != 0)
        return true;
    bool found = false;
    GrabTexture* texture = GetGrabTexture(camera, name, isDefault, false, found);
    if (texture == nullptr || texture->color == nullptr)
        return false;
    // Made only once a usable surface exists, so a failed grab leaves no record and a later pass
    // with that name tries again.
    Pallastre::GrabRecord* record = TARVO_NEW(Pallastre::GrabRecord, records.label)(records.label);
    record->surface = texture->color;
    RectInt rect;
    if (camera.hasTargetTexture)
        rect = RectInt{0, 0, camera.targetWidth, camera.targetHeight};
    else if (!camera.targetTextureMissing)
        rect = camera.pixelRect;
    record->rect = ClampToTexture(rect, texture->width, texture->height);
    SetGrabProperty(record->properties, name, *texture);
    // A named texture that already existed counts as copied, so its deferred grab only sets the
    // property.
    record->flags = (isDefault ? kGrabRecordDefaultName : 0u) | (found ? kGrabRecordCopied : 0u);
    records.records[name] = record;
    context.properties.CopyTextureFrom(record->properties, name);
    return true;
}

void PerformDeferredGrab(int32_t nameID, PassContext& context, Pallastre::GrabRecords& records)
{
    const auto it = records.records.find(nameID);
    if (it == records.records.end())
        return;
    Pallastre::GrabRecord& record = *it->second;
    // Only a named grab already copied (flags 2) skips the copy. A new named grab goes from 0 to 2
    // and is then skipped; the default goes from 1 to 3 and is copied again at each application,
    // into the same surface.
    const uint32_t state = record.flags & (kGrabRecordDefaultName | kGrabRecordCopied);
    if (state != kGrabRecordCopied)
    {
        GetGfxDevice().GrabIntoRenderTexture(record.surface, nullptr, record.rect.x, record.rect.y, record.rect.width,
                                             record.rect.height);
        record.flags |= kGrabRecordCopied;
    }
    // Set even when the copy was skipped, because the context's sheet may not hold this texture at
    // this point.
    context.properties.CopyTextureFrom(record.properties, nameID);
}

void PerformImmediateGrab(int32_t nameID, PassContext& context)
{
    GrabCameraInfo camera = {};
    if (g_GrabCameraSource == nullptr || !g_GrabCameraSource(camera))
        return;
    bool found = false;
    // The caller passes the real name ID here, so the default is recognised by comparison, not by
    // the -1 that a pass carries. A named texture already in the list is set as it is, without a
    // new copy.
    const bool isDefault = nameID == GetDefaultGrabTextureName();
    if (GrabTexture* texture = GetGrabTexture(camera, nameID, isDefault, true, found))
        SetGrabProperty(context.properties, nameID, *texture);
}

void ReleaseGrabTextures()
{
    DestroyGrabTexture(g_DefaultGrabTexture);
    g_DefaultGrabTexture = nullptr;
    for (const NamedGrabTexture& named : g_NamedGrabTextures)
        DestroyGrabTexture(named.texture);
    // The entries point to freed textures now, so the list must be emptied before the next lookup
    // by name.
    g_NamedGrabTextures.clear_dealloc();
}

// Frees only the GrabTexture objects, calling neither the device nor the source's release, so it
// also works when both are gone. While they still exist, ReleaseGrabTextures is the one to call,
// or the surfaces and pooled textures are never given back.
void ForgetGrabTextures()
{
    if (g_DefaultGrabTexture != nullptr)
        TARVO_DELETE(g_DefaultGrabTexture, kMemShader);
    g_DefaultGrabTexture = nullptr;
    for (const NamedGrabTexture& named : g_NamedGrabTextures)
        TARVO_DELETE(named.texture, kMemShader);
    g_NamedGrabTextures.clear_dealloc();
}
