#pragma once
// Grab passes copy what has been rendered so far into a texture later passes sample. A named grab
// is made once per frame, the first time a pass uses the name; the default one ("_GrabTexture")
// every time. Inside a camera's render loop grabs are prepared ahead (GrabRecords) and copied when
// the pass is applied; outside one they are copied at once. Main thread.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <cstdint>
#include <map>

struct PassContext;

namespace Pallastre
{
class Pass;
}

// What a grab needs of the camera that renders. Cameras live above this library: they install a
// source; without one (or without a current camera) there is no camera.
struct GrabCameraInfo
{
    RectInt pixelRect;     // rounded to whole pixels
    bool hasTargetTexture; // renders into a render texture
    int targetWidth, targetHeight;
    bool targetTextureMissing; // its target texture object is gone
    bool allowHDR;
};
typedef bool (*GrabCameraSource)(GrabCameraInfo& out);
void SetGrabCameraSource(GrabCameraSource source);
GrabCameraSource GetGrabCameraSource();

// A temporary texture a grab copies into: its texture and colour surface on the current device;
// pooled is the source's own texture when a source made it.
struct GrabTexture
{
    TextureID texture;
    RenderSurfaceHandle color;
    int width, height, format;
    void* pooled = nullptr;
};

// Where grab textures come from. The temporary render-texture pool lives above this library and
// installs itself as the source; without one the textures are made and destroyed here.
struct GrabTextureSource
{
    // Fills a texture of (at least) the size in the format; false when none can be had.
    bool (*acquire)(int width, int height, int format, GrabTexture& out);
    // Gives a texture of acquire back.
    void (*release)(GrabTexture& texture);
};
void SetGrabTextureSource(const GrabTextureSource& source);
const GrabTextureSource& GetGrabTextureSource();

namespace Pallastre
{
struct GrabRecord
{
    explicit GrabRecord(MemLabel label) : properties(label) {}
    ShaderPropertySheet properties; // the grab texture property and its companions
    RenderSurfaceHandle surface = nullptr;
    RectInt rect;
    uint32_t flags = 0; // bit 0 default name, bit 1 copied this frame
};

// The grabs of one render loop, by name ID.
struct GrabRecords
{
    explicit GrabRecords(MemLabel label = kMemShader) : label(label) {}
    ~GrabRecords();
    GrabRecords(const GrabRecords&) = delete;
    GrabRecords& operator=(const GrabRecords&) = delete;

    MemLabel label;
    std::map<int32_t, GrabRecord*> records;
};
} // namespace Pallastre

enum : uint32_t
{
    kGrabRecordDefaultName = 1,
    kGrabRecordCopied = 2,
};

// The grab texture of a name (new, or the frame's named one with found set); with copyNow the
// framebuffer is copied into a new texture at once. Null without a size to grab.
GrabTexture* GetGrabTexture(const GrabCameraInfo& camera, int32_t nameID, bool isDefault, bool copyNow, bool& found);
// Render-loop preparation of one grab pass: a record per name, its texture property copied into
// the context's sheet. False when no texture could be made.
bool PrepareGrab(Pallastre::GrabRecords& records, const Pallastre::Pass& pass, const GrabCameraInfo& camera,
                 PassContext& context);
// At the grab pass's application: copies (default name: every time; named: once) and sets the
// texture property in the context's sheet.
void PerformDeferredGrab(int32_t nameID, PassContext& context, Pallastre::GrabRecords& records);
// Outside a render loop: with a current camera, a new copy set on the context's sheet.
void PerformImmediateGrab(int32_t nameID, PassContext& context);
// End of a camera's render loop: the frame's grab textures are released.
void ReleaseGrabTextures();
// The textures are gone with the device or the pool: forget them without releasing.
void ForgetGrabTextures();
// "_GrabTexture".
int32_t GetDefaultGrabTextureName();
