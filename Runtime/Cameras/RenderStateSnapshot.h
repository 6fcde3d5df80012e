/*
 * Copies device and camera state into plain members before a nested render and writes it back
 * afterwards. Save has to run first; Restore only reads the members, so one snapshot can be
 * restored more than once. The camera and the render texture are kept as instance IDs, not
 * pointers, so an object destroyed in between is looked up again rather than dereferenced. The two
 * depth textures live in the global pass context instead of the device and have their own save and
 * restore pair.
 */
#pragma once
// The device and camera state a script render or a cubemap render puts back afterwards: viewport,
// scissor, active render texture, sRGB writes, the current camera, the device matrices and the
// global camera depth textures. Internal to the cameras library.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ImmediateDrawing.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Shader.h"

#include <cstdint>

// What a script render restores afterwards.
struct RenderStateSnapshot
{
    RectInt viewport, scissor;
    bool scissorEnabled = false;
    int32_t activeTexture = 0;
    bool sRGBWrite = false;
    int32_t currentCamera = 0;
    Matrix4x4f world, view, projection;
    // The global camera depth textures a script render's own would otherwise replace.
    struct GlobalTexture
    {
        int32_t id;
        bool present;
        TexturePropertyValue value;
    } depthTextures[2] = {};

    static void SaveGlobalTexture(GlobalTexture& saved, const char* name)
    {
        saved.id = PropertyIDFromName(name);
        const PassContext* context = GetGlobalPassContextPtr();
        // With no context, or no such property in it, the entry is recorded as absent, which
        // RestoreGlobalTexture treats differently from a saved value.
        const int at = context != nullptr ? context->properties.FindProperty(saved.id, kShaderPropTexture) : -1;
        saved.present = at >= 0;
        if (saved.present)
            saved.value = context->properties.GetTextureValue(at);
    }
    static void RestoreGlobalTexture(const GlobalTexture& saved)
    {
        PassContext* context = GetGlobalPassContextPtr();
        if (context == nullptr)
            return;
        // A texture that was absent before but exists now is set to null, not removed, so that
        // later draws do not sample the nested render's depth. One that is absent both times is
        // left alone.
        if (saved.present)
            context->properties.SetTextureRecord(saved.id, saved.value);
        else if (context->properties.FindProperty(saved.id, kShaderPropTexture) >= 0)
            SetGlobalTexture(*context, saved.id, nullptr);
    }

    void Save(GfxDevice& device)
    {
        viewport = device.GetViewport();
        scissorEnabled = device.IsScissorEnabled();
        scissor = device.GetScissorRect();
        RenderTexture* active = RenderTexture::GetActive();
        activeTexture = active != nullptr ? active->GetInstanceID() : 0;
        sRGBWrite = device.GetSRGBWrite();
        RenderManager* manager = GetRenderManagerPtr();
        Camera* current = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        currentCamera = current != nullptr ? current->GetInstanceID() : 0;
        world = device.GetWorldMatrix();
        view = device.GetViewMatrix();
        projection = device.GetProjectionMatrix();
        SaveGlobalTexture(depthTextures[0], "_CameraDepthTexture");
        SaveGlobalTexture(depthTextures[1], "_CameraDepthNormalsTexture");
    }

    void Restore(GfxDevice& device) const
    {
        Object* o = InstanceIDToObjectNoLoad(currentCamera);
        // A failed lookup and an object of another type both end as no current camera.
        Camera* camera = o != nullptr && o->IsDerivedFrom<Camera>() ? static_cast<Camera*>(o) : nullptr;
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->SetCurrentCamera(camera);
        // Comes before the saved state is written, so whatever device state it changes is
        // overwritten below.
        if (camera != nullptr)
            camera->SetupRender(0);
        Object* texture = InstanceIDToObjectNoLoad(activeTexture);
        RenderTexture::SetActive(texture != nullptr && texture->IsDerivedFrom<RenderTexture>()
                                     ? static_cast<RenderTexture*>(texture)
                                     : nullptr);
        device.SetSRGBWrite(sRGBWrite);
        // Viewport and scissor follow the change of render target, so the saved rectangles hold
        // even if activating a target alters them.
        device.SetViewport(viewport);
        if (scissorEnabled)
            device.SetScissorRect(scissor);
        else
            device.DisableScissor();
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
        for (const GlobalTexture& saved : depthTextures)
            RestoreGlobalTexture(saved);
    }
};
