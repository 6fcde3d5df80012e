/*
 * Keeps UI canvases linked in a tree, decides which list a canvas belongs to, and tracks the
 * renderers whose changes still have to be copied into a canvas's instructions. A nested canvas
 * without its own sorting sits in its parent's child list, while roots and canvases that override
 * sorting sit in the manager's top-level list. Enabling, disabling and switching the override send
 * a broadcast, on which listed canvases search for their parent again. Changes that affect drawing
 * set dirty flags in the render data. Class initialisation must run first, as it creates the
 * manager and registers the message handlers.
 */
#include "Runtime/UI/Canvas.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Settings/TagManager.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace canvas_detail
{
CanvasManager* g_CanvasManager = nullptr;

// Mode bits of OnAfterLoad.
constexpr uint32_t kLoadedFromFile = 1;
constexpr uint32_t kLoadedOrCopied = 2;
constexpr uint32_t kCreatedByCode = 4;
constexpr uint32_t kActivated = 8;
constexpr uint32_t kAnimated = 16;

template <typename T> bool Contains(const dynamic_array<T>& list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

template <typename T> void EraseValue(dynamic_array<T>& list, const T& value)
{
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end())
        list.erase(it);
}

// Bucket sizes outside 0..1 (NaN included) would overflow the minimum bucket's int conversion.
float ClampBucketSize(float size)
{
    // The negated test also catches NaN, for which the comparison is false. For example -0.5 gives
    // 0 and 3 gives 1; GetMinimumBucket later reads a stored 0 as 0.1.
    if (!(size > 0.0f))
        return 0.0f;
    return size > 1.0f ? 1.0f : size;
}

// Follows child lists only, so a nested canvas that overrides sorting is not reached from its
// parent; it is in the top-level list and gets its own call.
void MarkHierarchyRecursively(Canvas& canvas)
{
    canvas.MarkHierarchyDirty();
    for (Canvas* child : canvas.GetChildren())
        MarkHierarchyRecursively(*child);
}

// An object gets the message before its children. In a hierarchy broadcast an upper canvas has
// therefore settled its own parent before the canvases below it search for theirs.
void BroadcastRecursively(Transform& t, const MessageDescriptor& message)
{
    if (GameObject* go = t.GetGameObjectPtr())
    {
        MessageData data;
        go->SendMessage(message, data);
    }
    // A receiver may not change the tree, but check the bounds each step all the same.
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
        BroadcastRecursively(t.GetChild(i), message);
}

// Every renderer below the canvas, not below a game object with another canvas.
void MarkRenderersMoved(Transform& t, const Canvas& canvas)
{
    GameObject& go = t.GetGameObject();
    Canvas* own = go.QueryComponent<Canvas>();
    // Renderers from here down belong to the other canvas, so the walk stops; the starting canvas
    // itself is let through.
    if (own != nullptr && own != &canvas)
        return;
    if (CanvasRenderer* renderer = go.QueryComponent<CanvasRenderer>())
        renderer->SetCanvasMoved();
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
        MarkRenderersMoved(t.GetChild(i), canvas);
}

void OnTransformChangedMessage(void* receiver, int, MessageData& data)
{
    static_cast<Canvas*>(receiver)->OnTransformChangedInternal(static_cast<uint32_t>(data.value.intValue));
}

void OnCanvasHierarchyChangedMessage(void* receiver, int, MessageData&)
{
    static_cast<Canvas*>(receiver)->OnCanvasHierarchyChangedInternal();
}

// Callers must handle null: SetSortingLayerID then falls back to layer 0 and
// RefreshSortingLayerValue to value 0.
TagManager* GetTags()
{
    return static_cast<TagManager*>(GetManagerByIndexUnchecked(kTagManager));
}
} // namespace canvas_detail

void BroadcastMessageToHierarchy(Transform& root, const MessageDescriptor& message)
{
    canvas_detail::BroadcastRecursively(root, message);
}

CanvasManager* GetCanvasManagerPtr()
{
    return canvas_detail::g_CanvasManager;
}

// ---------------------------------------------------------------------------------------------
// Canvas

Canvas::Canvas(MemLabel label) : Behaviour(label) {}

Canvas::~Canvas() = default;

Transform& Canvas::GetTransform() const
{
    return *GetGameObject().QueryTransform();
}

// A transfer that only remaps object references needs m_Camera alone, so the plain values are
// compiled out for it. The order of the calls sets the order of the serialized fields, so moving a
// line changes the format.
template <typename TransferFunction> void Canvas::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    Behaviour::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
        transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
        transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
        transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
        transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
        transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
        transfer.Transfer(m_AdditionalShaderChannelsFlag, "m_AdditionalShaderChannelsFlag");
        transfer.Align();
        transfer.Transfer(m_SortingLayerID, "m_SortingLayerID");
        transfer.Transfer(m_SortingOrder, "m_SortingOrder");
        transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
        if constexpr (TransferFunction::IsVersionTolerant())
        {
            // Must come after the field's own transfer, which would otherwise overwrite the
            // default. 25 is 1 + 8 + 16, one bit for each default channel.
            if (transfer.IsVersionSmallerOrEqual(2))
                m_AdditionalShaderChannelsFlag = 25;
        }
        if constexpr (TransferFunction::IsReading())
        {
            // The placement and the batch settings index by these: file data is checked here.
            if (m_RenderMode < kCanvasOverlay || m_RenderMode > kCanvasWorld)
            {
                WarningFormatObject(GetInstanceID(), "Canvas render mode %d is not known; the canvas draws as overlay.",
                                    m_RenderMode);
                m_RenderMode = kCanvasOverlay;
            }
            m_SortingBucketNormalizedSize = canvas_detail::ClampBucketSize(m_SortingBucketNormalizedSize);
        }
    }
}

TARVO_IMPLEMENT_TRANSFERS(Canvas)

// ---- The hierarchy ------------------------------------------------------------------------------

Canvas& Canvas::GetRootCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr)
        c = c->m_ParentCanvas;
    return *c;
}

// Example: a root with order 5 holds A, which overrides with order 3, and A holds B, which does
// not. For B the walk stops at A, so its effective order is 3. The root ends the walk whatever its
// own flag says.
Canvas& Canvas::GetSortingCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverrideSorting)
        c = c->m_ParentCanvas;
    return *c;
}

Canvas& Canvas::GetPixelPerfectCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverridePixelPerfect)
        c = c->m_ParentCanvas;
    return *c;
}

Camera* Canvas::GetCamera() const
{
    return m_Camera.Dereference();
}

void Canvas::SetCamera(Camera* camera)
{
    // The camera is held by instance ID, with 0 for none, so it is looked up at each use and
    // GetCamera can return null.
    m_Camera = PPtr<Camera>(camera != nullptr ? camera->GetInstanceID() : 0);
}

// The root's mode counts even when this canvas stores another: a nested canvas storing 2 under an
// overlay root reports 0.
int Canvas::GetRenderMode() const
{
    const Canvas* root = this;
    while (root->m_ParentCanvas != nullptr)
        root = root->m_ParentCanvas;
    if (root->m_RenderMode == kCanvasCamera && root->GetCamera() == nullptr)
        return kCanvasOverlay;
    return root->m_RenderMode;
}

int16_t Canvas::GetEffectiveSortingOrder()
{
    return GetSortingCanvas().m_SortingOrder;
}

int32_t Canvas::GetEffectiveSortingLayerID()
{
    return GetSortingCanvas().m_SortingLayerID;
}

bool Canvas::GetEffectivePixelPerfect()
{
    return GetPixelPerfectCanvas().m_PixelPerfect;
}

// The matrix is a copy held by this canvas, so it has to be refreshed after a change of parent or
// transform.
void Canvas::UpdateRootMatrix()
{
    GetRootCanvas().GetTransform().GetWorldToLocalMatrix(m_RenderData.rootMatrix);
}

// A parent's bounds take in those of its children, so a change in one canvas makes the stored
// bounds stale all the way up to the root.
void Canvas::SetBoundsDirtyUpwards()
{
    for (Canvas* c = this; c != nullptr; c = c->m_ParentCanvas)
        c->m_BoundsDirty = true;
}

// Walks up from the parent transform to the nearest canvas that can serve as parent, then changes
// lists. When the answer is the same as before nothing is touched, so a canvas without a parent
// stays where AddToManager put it.
void Canvas::UpdateCanvasParent()
{
    Canvas* candidate = nullptr;
    Transform* t = GetTransform().GetParent();
    while (t != nullptr)
    {
        Canvas* found = static_cast<Canvas*>(GetComponentInParents(t->GetGameObject(), TypeOf<Canvas>()));
        if (found == nullptr)
            break;
        // The disabled mark is set only once a canvas left its lists: a canvas disabled from the
        // start has no mark, so its enabled flag is asked as well.
        if ((found->GetGameObject().IsActive() || found->IsInUpdateLists()) && !found->m_DisabledMark &&
            found->GetEnabled())
        {
            candidate = found;
            break;
        }
        // An unsuitable canvas is passed over and the search resumes above it: with root R, a
        // disabled D under it and this canvas under D, R becomes the parent.
        t = found->GetTransform().GetParent();
    }
    if (candidate == m_ParentCanvas)
        return;

    // Both chains are marked, because the old ancestors lose this canvas's area and the new ones
    // gain it.
    m_BoundsDirty = true;
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetBoundsDirtyUpwards();
    if (candidate != nullptr)
        candidate->SetBoundsDirtyUpwards();

    CanvasManager* manager = GetCanvasManagerPtr();
    // Has to run while m_ParentCanvas still holds the old parent, because that pointer decides
    // which list is left.
    LeaveParentOrTopLevel(manager);
    // The parent is stored before joining: the top-level insertion reads the effective mode.
    m_ParentCanvas = candidate;
    // A canvas that overrides sorting keeps its parent pointer but goes to the top level instead
    // of the child list.
    if (candidate != nullptr && !m_OverrideSorting)
    {
        if (!canvas_detail::Contains(candidate->m_Children, this))
            candidate->m_Children.push_back(this);
        candidate->MarkHierarchyDirty();
    }
    else if (manager != nullptr)
        manager->InsertTopLevel(*this);
    UpdateRootMatrix();
    MarkDirty();
}

// Expects m_OverrideSorting to hold the new value already, and moves the canvas between the
// parent's children and the top level to match. A root belongs in the top level either way, so
// nothing moves.
void Canvas::MoveForOverrideSorting()
{
    if (m_ParentCanvas == nullptr)
        return;
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_OverrideSorting)
    {
        canvas_detail::EraseValue(m_ParentCanvas->m_Children, this);
        m_ParentCanvas->MarkHierarchyDirty();
        if (manager != nullptr)
            manager->InsertTopLevel(*this);
    }
    else
    {
        if (!canvas_detail::Contains(m_ParentCanvas->m_Children, this))
            m_ParentCanvas->m_Children.push_back(this);
        m_ParentCanvas->MarkHierarchyDirty();
        if (manager != nullptr)
            manager->RemoveTopLevel(*this);
    }
    BroadcastMessageToHierarchy(GetTransform(), kOnCanvasHierarchyChanged);
    UpdateRootMatrix();
    MarkDirty();
}

void Canvas::SetOverrideSorting(bool value)
{
    if (IsRootCanvas() || value == m_OverrideSorting)
        return;
    m_OverrideSorting = value;
    // The cached copy changes with the field, so the comparison in OnAfterLoad does not carry out
    // the same switch again.
    m_CachedOverrideSorting = value;
    MoveForOverrideSorting();
}

void Canvas::SetSortingOrder(int16_t value)
{
    // A nested canvas without the override takes its order from above, so the value is dropped,
    // not stored for later.
    if (!IsRootCanvas() && !m_OverrideSorting)
        return;
    m_SortingOrder = value;
    // DrawsBefore uses the order as a key only between overlay canvases, so the list is left alone
    // in the other modes.
    if (GetRenderMode() == kCanvasOverlay)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->SortTopLevel();
}

void Canvas::SetSortingLayerID(int32_t id)
{
    if (GetRenderMode() == kCanvasOverlay || (!IsRootCanvas() && !m_OverrideSorting))
        return;
    TagManager* tags = canvas_detail::GetTags();
    // An unknown layer, or a missing tag manager, becomes 0 before the comparison below, so an
    // invalid ID on a canvas already at 0 changes nothing.
    if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(static_cast<uint32_t>(id)))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    RefreshSortingLayerValue();
}

// The layer ID is what gets serialized; the value is looked up from it and must be refreshed when
// the ID changes or the object is loaded.
void Canvas::RefreshSortingLayerValue()
{
    TagManager* tags = canvas_detail::GetTags();
    m_SortingLayerValue =
        tags != nullptr
            ? static_cast<int16_t>(tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(m_SortingLayerID)))
            : 0;
}

// Acts on the root even when called on a nested canvas. NaN is dropped and small or negative
// values are raised, so -1 is stored as 0.0001.
void Canvas::SetScaleFactor(float value)
{
    Canvas& root = GetRootCanvas();
    if (std::isnan(value))
        return;
    if (value < 0.0001f)
        value = 0.0001f;
    if (value == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = value;
    // Comes before the broadcast, so that receivers react to the updated root transform.
    root.UpdateCanvasRectTransform(true);
    BroadcastMessageToHierarchy(root.GetTransform(), kOnRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    Canvas& root = GetRootCanvas();
    // NaN would pass both tests below and be stored.
    if (std::isnan(value))
        return;
    if (value < 0.0001f)
        value = 0.0001f;
    if (value == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = value;
    BroadcastMessageToHierarchy(root.GetTransform(), kOnRectTransformDimensionsChange);
}

// Modes outside 0 to 2 become overlay, so 7 is stored as 0. A nested canvas stores its mode too,
// but GetRenderMode keeps reporting the root's.
void Canvas::SetRenderMode(int mode)
{
    if (mode < kCanvasOverlay || mode > kCanvasWorld)
        mode = kCanvasOverlay;
    if (mode == m_RenderMode)
        return;
    m_RenderMode = mode;
    MarkDirty();
}

void Canvas::SetPlaneDistance(float value)
{
    if (value == m_PlaneDistance)
        return;
    m_PlaneDistance = value;
    // Kept in step with the field, so that OnAfterLoad does not sort and mark again for a distance
    // applied here.
    m_CachedPlaneDistance = value;
    if (IsRootCanvas())
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->SortTopLevel();
        MarkDirty();
    }
}

// Multiplies the longer side of the size delta by the root's bucket size. A size of 1920 by 1080
// with a stored 0 uses 0.1 and gives 192; 15 by 10 gives 1.5, which is below 2 and returns 1.
int32_t Canvas::GetMinimumBucket()
{
    Transform* t = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    if (t == nullptr || !t->IsDerivedFrom<RectTransform>())
        return 120;
    const Vector2f& size = static_cast<RectTransform*>(t)->GetSizeDelta();
    float bucket = GetRootCanvas().m_SortingBucketNormalizedSize;
    if (bucket == 0.0f)
        bucket = 0.1f;
    const float value = std::max(size.x, size.y) * bucket;
    // Negated so that NaN also returns 1 and never reaches the integer conversion.
    if (!(value >= 2.0f))
        return 1;
    // 2147483520 is the largest float below 2 to the power 31. From there up the result is
    // INT_MAX, since converting a float outside the int range is undefined.
    return value >= 2147483520.0f ? INT_MAX : static_cast<int32_t>(value);
}

// ---- Object and Behaviour operations ----------------------------------------------------------

void Canvas::OnAfterLoad(uint32_t mode)
{
    using namespace canvas_detail;
    Behaviour::OnAfterLoad(mode);
    MarkDirty();
    if ((mode & (kLoadedFromFile | kCreatedByCode)) != 0 && IsInUpdateLists())
    {
        UpdateCanvasRectTransform(true);
        BroadcastMessageToHierarchy(GetTransform(), kOnRectTransformDimensionsChange);
    }
    if ((mode & (kLoadedFromFile | kCreatedByCode | kActivated)) != 0)
        RefreshSortingLayerValue();
    // The copies take the loaded values, so a later animated pass reacts only to what changed
    // since.
    if ((mode & (kLoadedFromFile | kLoadedOrCopied)) != 0)
    {
        m_CachedOverrideSorting = m_OverrideSorting;
        m_CachedPixelPerfect = m_PixelPerfect;
        m_CachedPlaneDistance = m_PlaneDistance;
        m_CachedBucketSize = m_SortingBucketNormalizedSize;
    }
    // The fields are compared with their cached copies to find what was written without the
    // setters. A difference triggers its follow-up work once, because the copy is brought up to
    // date as well.
    if ((mode & kAnimated) != 0)
    {
        if (m_PlaneDistance != m_CachedPlaneDistance)
        {
            m_CachedPlaneDistance = m_PlaneDistance;
            if (IsRootCanvas())
            {
                if (CanvasManager* manager = GetCanvasManagerPtr())
                    manager->SortTopLevel();
                MarkDirty();
            }
        }
        if (m_PixelPerfect != m_CachedPixelPerfect)
        {
            m_CachedPixelPerfect = m_PixelPerfect;
            BroadcastMessageToHierarchy(GetTransform(), kOnRectTransformDimensionsChange);
        }
        if (m_OverrideSorting != m_CachedOverrideSorting)
        {
            m_CachedOverrideSorting = m_OverrideSorting;
            MoveForOverrideSorting();
        }
        if (m_SortingBucketNormalizedSize != m_CachedBucketSize)
        {
            m_SortingBucketNormalizedSize = ClampBucketSize(m_SortingBucketNormalizedSize);
            // Compared again after clamping: with 1 cached, a written 3 becomes 1 and nothing is
            // rebuilt, while with 0.5 cached it marks the canvas dirty.
            if (m_SortingBucketNormalizedSize != m_CachedBucketSize)
            {
                m_CachedBucketSize = m_SortingBucketNormalizedSize;
                MarkDirty();
            }
        }
    }
}

void Canvas::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // The negated test replaces NaN as well as values that are too small.
    if (!(m_ScaleFactor >= 0.001f))
        m_ScaleFactor = 0.001f;
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas != nullptr)
    {
        // Brings the lists in line with the override flag, however it was set. Both insertions
        // look for an existing entry first, so repeating this adds no duplicates.
        if (m_OverrideSorting)
        {
            canvas_detail::EraseValue(m_ParentCanvas->m_Children, this);
            if (manager != nullptr)
                manager->InsertTopLevel(*this);
        }
        else
        {
            if (!canvas_detail::Contains(m_ParentCanvas->m_Children, this))
                m_ParentCanvas->m_Children.push_back(this);
            if (manager != nullptr)
                manager->RemoveTopLevel(*this);
        }
    }
    if (GetGameObjectPtr() != nullptr && GetRenderMode() == kCanvasOverlay && manager != nullptr)
        manager->SortTopLevel();
    if (GameObject* go = GetGameObjectPtr())
    {
        Transform* t = go->QueryTransform();
        // GetMinimumBucket and the screen placement work on a RectTransform, so one is added when
        // the object has no transform or a plain one.
        if (t == nullptr || !t->IsDerivedFrom<RectTransform>())
            AddComponent(*go, TypeOf<RectTransform>(), nullptr);
    }
    MarkDirty();
}

void Canvas::AddToManager()
{
    // Joins the top level before the search for a parent. If none is found, UpdateCanvasParent
    // returns early and the canvas stays here; if one is found, that call moves it as needed.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->InsertTopLevel(*this);
    // Cleared before the broadcast, because canvases below skip a marked canvas when they search.
    m_DisabledMark = false;
    // This canvas and the canvases below look for their parents again.
    BroadcastMessageToHierarchy(GetTransform(), kOnCanvasHierarchyChanged);
    UpdateRootMatrix();
    MarkDirty();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkDirty();
}

// Needs the parent pointer and override flag that match the canvas's present list. Both branches
// also drop its dirty renderers, the first one inside RemoveTopLevel.
void Canvas::LeaveParentOrTopLevel(CanvasManager* manager)
{
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->RemoveTopLevel(*this);
    }
    else
    {
        canvas_detail::EraseValue(m_ParentCanvas->m_Children, this);
        m_ParentCanvas->MarkHierarchyDirty();
        if (manager != nullptr)
            manager->EraseDirtyRenderers(*this);
    }
}

void Canvas::RemoveFromManager()
{
    CanvasManager* manager = GetCanvasManagerPtr();
    LeaveParentOrTopLevel(manager);
    // Set before the broadcast, so that canvases below pass over this one and attach higher up or
    // become roots.
    m_DisabledMark = true;
    BroadcastMessageToHierarchy(GetTransform(), kOnCanvasHierarchyChanged);
    // A disabled canvas keeps no parent, so a later AddToManager starts again from the top level.
    m_ParentCanvas = nullptr;
    m_RenderData.Drop();
}

// Takes this canvas out of the batch links, the manager, its children, its parent and the
// renderers below, since these can hold raw pointers to it.
void Canvas::ReleaseBeforeDestroy()
{
    Behaviour::ReleaseBeforeDestroy();
    // Renderers that cameras still hold keep the geometry they counted, not this canvas.
    while (!m_BatchRenderers.IsEmpty())
    {
        CanvasBatchLink* link = m_BatchRenderers.head.next;
        // The loop ends only because unlinking takes the first link off the list.
        link->Unlink();
        if (link->data != nullptr)
            link->data->ReleaseCanvasData();
    }
    m_RenderData.Drop();
    CanvasManager* manager = GetCanvasManagerPtr();
    if (manager != nullptr)
    {
        manager->RemoveTopLevel(*this);
        manager->EraseDirtyRenderers(*this);
        // Nothing may keep pointing here: canvases that still name this one as their parent
        // (inactive ones hear no broadcast) become roots.
        for (Canvas* c : manager->GetTopLevel())
            if (c->m_ParentCanvas == this)
                c->m_ParentCanvas = nullptr;
    }
    for (Canvas* child : m_Children)
    {
        // Cleared before the insertion, because InsertTopLevel asks for the child's render mode
        // and sorting order, which would otherwise be read through the canvas being destroyed.
        child->m_ParentCanvas = nullptr;
        if (manager != nullptr)
            manager->InsertTopLevel(*child);
    }
    m_Children.clear();
    if (m_ParentCanvas != nullptr)
    {
        canvas_detail::EraseValue(m_ParentCanvas->m_Children, this);
        m_ParentCanvas = nullptr;
    }
    if (GameObject* go = GetGameObjectPtr())
    {
        dynamic_array<Component*> renderers;
        GetComponentsInChildren(*go, true, TypeOf<CanvasRenderer>(), renderers);
        for (Component* c : renderers)
        {
            CanvasRenderer* renderer = static_cast<CanvasRenderer*>(c);
            // Renderers below may belong to a nested canvas; those keep their pointer.
            if (renderer->GetCanvas() == this)
                renderer->ForgetCanvasInternal();
        }
    }
}

void Canvas::ReleaseBatchData()
{
    m_RenderData.batchData.Release();
    MarkDirty();
}

void Canvas::OnTransformChangedInternal(uint32_t mask)
{
    // A canvas outside the update lists ignores moves; AddToManager looks for the parent and
    // refreshes the matrix when it comes back.
    if (!IsInUpdateLists())
        return;
    if ((mask & kTransformParentChanged) != 0)
        UpdateCanvasParent();
    if ((mask & kTransformChildrenChanged) != 0 && m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkHierarchyDirty();
    canvas_detail::MarkRenderersMoved(GetTransform(), *this);
    UpdateRootMatrix();
    MarkDirty();
}

void Canvas::OnCanvasHierarchyChangedInternal()
{
    // The marking finishes before UpdateCanvasParent runs, because that call can insert into or
    // erase from the top-level list, which must not happen during the loop.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        for (Canvas* c : manager->GetTopLevel())
            canvas_detail::MarkHierarchyRecursively(*c);
    if (IsInUpdateLists())
        UpdateCanvasParent();
}

void Canvas::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    // The change mask travels as an int, so this handler is registered with an int payload and the
    // next one with none.
    handler.RegisterMessageCallback(TypeOf<Canvas>(), kOnTransformChanged, &canvas_detail::OnTransformChangedMessage,
                                    TypeOf<int>());
    handler.RegisterMessageCallback(TypeOf<Canvas>(), kOnCanvasHierarchyChanged,
                                    &canvas_detail::OnCanvasHierarchyChangedMessage, nullptr);
    if (canvas_detail::g_CanvasManager == nullptr)
        canvas_detail::g_CanvasManager = TARVO_NEW(CanvasManager, kMemRenderer)();
    InstallCanvasFrameHooks();
}

void Canvas::CleanupClass()
{
    // The hooks go first, so that no frame callback meets a deleted manager. The pointer is then
    // nulled, which callers of GetCanvasManagerPtr test for.
    RemoveCanvasFrameHooks();
    TARVO_DELETE(canvas_detail::g_CanvasManager, kMemRenderer);
    canvas_detail::g_CanvasManager = nullptr;
}

// ---------------------------------------------------------------------------------------------
// CanvasManager

CanvasManager::CanvasManager() : m_TopLevel(kMemRenderer) {}

CanvasManager::~CanvasManager()
{
    // The sets die with the map, so a renderer that lives on must not believe it is still in one.
    for (auto& entry : m_DirtyRenderers)
        for (CanvasRenderer* r : entry.second)
            r->dirtySetCanvas = nullptr;
}

void CanvasManager::InsertTopLevel(Canvas& canvas)
{
    if (canvas_detail::Contains(m_TopLevel, &canvas))
        return;
    if (canvas.GetRenderMode() != kCanvasOverlay)
    {
        m_TopLevel.push_back(&canvas);
        return;
    }
    const int16_t order = canvas.GetEffectiveSortingOrder();
    Canvas** at = m_TopLevel.begin();
    // With overlay orders 0, 5 and 9 in the list, a new 5 passes the first 5 and lands before the
    // 9.
    while (at != m_TopLevel.end() && (*at)->GetEffectiveSortingOrder() <= order)
        ++at;
    m_TopLevel.insert(at, &canvas);
}

void CanvasManager::RemoveTopLevel(Canvas& canvas)
{
    canvas_detail::EraseValue(m_TopLevel, &canvas);
    EraseDirtyRenderers(canvas);
}

namespace canvas_detail
{
// NaN distances (file data) sort as the farthest back, so the order stays strict and weak.
float PlaneDistanceKey(const Canvas& c)
{
    const float d = c.GetPlaneDistance();
    return std::isnan(d) ? -__builtin_huge_valf() : d;
}

// Of two camera canvases at distances 100 and 50, the one at 100 comes first. Two NaN distances
// have the same key and fall through to the instance ID, which is also the only key between world
// canvases.
bool DrawsBefore(Canvas* a, Canvas* b)
{
    const int modeA = a->GetRenderMode();
    const int modeB = b->GetRenderMode();
    if (modeA != modeB)
        return modeA < modeB;
    if (modeA == kCanvasCamera)
    {
        const float da = PlaneDistanceKey(*a), db = PlaneDistanceKey(*b);
        if (da != db)
            return da > db;
    }
    else if (modeA == kCanvasOverlay)
    {
        const int16_t oa = a->GetEffectiveSortingOrder(), ob = b->GetEffectiveSortingOrder();
        if (oa != ob)
            return oa < ob;
    }
    return a->GetInstanceID() < b->GetInstanceID();
}
} // namespace canvas_detail

void CanvasManager::SortTopLevel()
{
    // std::sort does not keep the order of equal elements, but distinct instance IDs leave no
    // ties, so the result is repeatable. Equal sorting orders end up by ID here, not by insertion.
    std::sort(m_TopLevel.begin(), m_TopLevel.end(), &canvas_detail::DrawsBefore);
}

int CanvasManager::GetRenderOrder(const Canvas& canvas) const
{
    for (size_t i = 0; i < m_TopLevel.size(); ++i)
        if (m_TopLevel[i] == &canvas)
            return static_cast<int>(i);
    return static_cast<int>(m_TopLevel.size());
}

void CanvasManager::AddDirtyRenderer(CanvasRenderer& renderer)
{
    Canvas* canvas = renderer.GetCanvas();
    if (canvas == nullptr || !renderer.IsActive())
        return;
    if (renderer.dirtySetCanvas == canvas)
        return;
    // The renderer changed canvas since it was queued. It records just one set and one slot, so it
    // must leave the old set before joining the new one.
    if (renderer.dirtySetCanvas != nullptr)
        RemoveDirtyRenderer(renderer);
    dynamic_array<CanvasRenderer*>& set = m_DirtyRenderers[canvas];
    renderer.dirtySetCanvas = canvas;
    renderer.dirtySetIndex = static_cast<uint32_t>(set.size());
    set.push_back(&renderer);
}

void CanvasManager::RemoveDirtyRenderer(CanvasRenderer& renderer)
{
    Canvas* canvas = renderer.dirtySetCanvas;
    if (canvas == nullptr)
        return;
    renderer.dirtySetCanvas = nullptr;
    auto found = m_DirtyRenderers.find(canvas);
    if (found == m_DirtyRenderers.end())
        return;
    dynamic_array<CanvasRenderer*>& set = found->second;
    const uint32_t index = renderer.dirtySetIndex;
    // The slot is checked before it is changed, so a stale index cannot remove another renderer.
    if (index >= set.size() || set[index] != &renderer)
        return;
    // The last renderer fills the gap: removing A from A, B, C leaves C, B, and C's index becomes
    // 0. When the renderer is itself the last, the copy changes nothing and the pop removes it.
    set[index] = set.back();
    set[index]->dirtySetIndex = index;
    set.pop_back();
}

void CanvasManager::EraseDirtyRenderers(Canvas& canvas)
{
    auto found = m_DirtyRenderers.find(&canvas);
    if (found == m_DirtyRenderers.end())
        return;
    // Without this reset AddDirtyRenderer would take these renderers for already queued on the
    // canvas and return early.
    for (CanvasRenderer* r : found->second)
        r->dirtySetCanvas = nullptr;
    m_DirtyRenderers.erase(found);
}

size_t CanvasManager::GetDirtyRendererCount(Canvas& canvas) const
{
    auto found = m_DirtyRenderers.find(&canvas);
    return found != m_DirtyRenderers.end() ? found->second.size() : 0;
}

void CanvasManager::SyncDirtyRenderers(Canvas& canvas)
{
    // The batch jobs read the instructions (and through them the mesh data a sync may release).
    canvas.GetRenderData().batchData.Wait();
    // Queued colours first: a renderer that changed more after queueing went through its dirty set
    // with its latest colour.
    canvas.GetRenderData().ApplyPendingColors();
    auto found = m_DirtyRenderers.find(&canvas);
    if (found == m_DirtyRenderers.end())
        return;
    // Syncing does not add renderers to a set; the set is taken whole and emptied after.
    dynamic_array<CanvasRenderer*>& set = found->second;
    for (CanvasRenderer* r : set)
    {
        // Cleared so that a later change can queue the renderer again.
        r->dirtySetCanvas = nullptr;
        r->SyncToInstructions();
    }
    // The emptied set stays in the map for reuse; EraseDirtyRenderers is what removes the entry.
    set.clear();
}
