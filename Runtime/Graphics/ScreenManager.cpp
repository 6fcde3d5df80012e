/*
 * Keeps the requested display state apart from the current one and applies it at a fixed point of
 * the frame. Requests collect in four fields where -1 means "not requested"; ScreenFrameUpdateStep
 * has the installed manager fill the gaps from the current state and pass the result to the
 * virtual SetResolutionImmediate, which a platform class overrides. The manager is a single owned
 * global, set by InitScreenManager and deleted by CleanupScreenManager.
 */
#include "Runtime/Graphics/ScreenManager.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Objects/Object.h"

namespace
{
ScreenManager* g_ScreenManager = nullptr;

// The one screen serves every display's GUI events; 0 while no screen manager is installed.
int GUIScreenHeightOfDisplay(int)
{
    return g_ScreenManager != nullptr ? g_ScreenManager->GetHeight() : 0;
}
} // namespace

ScreenManager::~ScreenManager() = default;

// `fullscreen` is stored as 0 or 1, so a call leaves a request pending even when the three numbers
// are -1.
void ScreenManager::RequestResolution(int width, int height, bool fullscreen, int preferredRefreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreen ? 1 : 0;
    m_RequestedRefreshRate = preferredRefreshRate;
}

bool ScreenManager::HasPendingResolution() const
{
    return m_RequestedWidth != -1 || m_RequestedHeight != -1 || m_RequestedFullscreen != -1 ||
           m_RequestedRefreshRate != -1;
}

// With 1920 x 1080 current, a request of (-1, 720, true, -1) applies 1920 x 720 fullscreen at the
// current refresh rate. True means that a request was consumed; the result of
// SetResolutionImmediate is not passed on.
bool ScreenManager::ApplyRequestedResolution()
{
    if (!HasPendingResolution())
        return false;
    const int width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const bool fullscreen = m_RequestedFullscreen != -1 ? m_RequestedFullscreen == 1 : GetIsFullscreen();
    const int refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    // Cleared first: the platform may ask again from inside.
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullscreen = m_RequestedRefreshRate = -1;
    SetResolutionImmediate(width, height, fullscreen, refreshRate);
    return true;
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return false;
}

// Turns the gaps into concrete values now, so a later change of the current state no longer
// affects them. With nothing pending it requests the current state.
void ScreenManager::RequestCurrentResolution()
{
    RequestResolution(m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth(),
                      m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight(),
                      m_RequestedFullscreen != -1 ? m_RequestedFullscreen == 1 : GetIsFullscreen(),
                      m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate);
}

void ScreenManager::SetIsFocused(bool focused)
{
    m_Focused = focused;
    const bool cursorVisible = m_CursorVisible;
    // Runs on gaining and on losing focus; lock state 1 keeps the cursor hidden.
    SetShowCursor(GetShowCursor() && GetLockCursor() != 1);
    m_CursorVisible = cursorVisible;
}

// Forbidding the lock also releases a current one; allowing it again does not restore it.
void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(0);
}

// The platform is told on each call, even when the mask did not change.
void ScreenManager::SetAllowOrientation(uint32_t orientationBit, bool allowed)
{
    if (allowed)
        m_AllowedOrientations |= orientationBit;
    else
        m_AllowedOrientations &= ~orientationBit;
    OnAllowedOrientationsChanged();
}

void ScreenManager::SetAllowedOrientationsFromPlayerSettings(const bool allowed[4])
{
    // The last two bits are not in ascending order: starting from an empty mask, flags {true,
    // false, true, false} give 1 | 8 = 9. Bits outside these four are kept.
    static const uint32_t kBits[4] = {1, 2, 8, 4};
    for (int i = 0; i < 4; ++i)
        SetAllowOrientation(kBits[i], allowed[i]);
}

void ScreenManager::RequestDefaultOrientation(int defaultOrientation)
{
    static const int kOrientations[4] = {1, 2, 4, 3};
    if (defaultOrientation >= 0 && defaultOrientation < 4)
        RequestOrientation(kOrientations[defaultOrientation]);
}

// Remembers an instance ID instead of a pointer, so a destroyed texture is noticed by the lookup.
// The type check guards the cast in case the ID finds an object of another type.
LowerResBlitTexture* ScreenManager::GetLowerResBlitTexture()
{
    if (m_BlitTextureID != 0)
    {
        Object* existing = InstanceIDToObjectNoLoad(m_BlitTextureID);
        if (existing != nullptr && existing->IsDerivedFrom<LowerResBlitTexture>())
            return static_cast<LowerResBlitTexture*>(existing);
    }
    Object* object = Object::Produce(TypeOf<LowerResBlitTexture>(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->ResetDefaults();
    object->OnAfterLoad(4);
    object->SetHideFlags(kHideFlagsHideAndDontSave);
    m_BlitTextureID = object->GetInstanceID();
    return static_cast<LowerResBlitTexture*>(object);
}

// Takes ownership and deletes a different earlier manager; installing the same one again keeps it
// alive. Null is accepted and leaves none installed.
void InitScreenManager(ScreenManager* manager)
{
    if (g_ScreenManager != nullptr && g_ScreenManager != manager)
        delete g_ScreenManager;
    g_ScreenManager = manager;
    NoteSeamInstalled("InitScreenManager", manager != nullptr);
    SetGUIScreenHeightSource(&GUIScreenHeightOfDisplay);
}

// The GUI height source stays registered, which works because it answers 0 without a manager.
void CleanupScreenManager()
{
    delete g_ScreenManager;
    g_ScreenManager = nullptr;
    NoteSeamInstalled("InitScreenManager", false);
}

// Call it only while a manager is installed; code that may run earlier or later uses
// GetScreenManagerPtr and tests for null.
ScreenManager& GetScreenManager()
{
    return *g_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return g_ScreenManager;
}

// The null test lets the player loop run this step without a manager.
void ScreenFrameUpdateStep()
{
    if (g_ScreenManager != nullptr)
        g_ScreenManager->ApplyRequestedResolution();
}
