// The natives of Canvas, CanvasGroup, CanvasRenderer, RectTransform and RectTransformUtility (UI.api)
// that read the root canvas, convert values or vertex streams, or resolve engine objects; the others
// come from the member list.
#include "Runtime/Bindings/UIBindings.h"

#include "Managed/TarvoEngine/UI.h"
#include "Managed/TarvoEngine/UI.raisers.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransformUtility.h"

#include <algorithm>

// ---- Canvas --------------------------------------------------------------------------------------

qv::Ref<TarvoEngine::Camera> Canvas_get_worldCamera(qv::Ref<TarvoEngine::Canvas> self)
{
    // The camera is taken from the root canvas, so a nested canvas reports its root's camera and
    // not a setting of its own. The scale factor, pixels per unit and target display follow the
    // same rule.
    return WrapperOf<TarvoEngine::Camera>(NativeReceiverOf<Canvas>(self).GetRootCanvas().GetCamera());
}

float Canvas_get_scaleFactor(qv::Ref<TarvoEngine::Canvas> self)
{
    return NativeReceiverOf<Canvas>(self).GetRootCanvas().GetScaleFactor();
}

float Canvas_get_referencePixelsPerUnit(qv::Ref<TarvoEngine::Canvas> self)
{
    return NativeReceiverOf<Canvas>(self).GetRootCanvas().GetReferencePixelsPerUnit();
}

int32_t Canvas_get_renderOrder(qv::Ref<TarvoEngine::Canvas> self)
{
    // The receiver is resolved before the manager is looked up, so a bad self raises even when
    // there is no manager. Without a manager the order is 0.
    Canvas& canvas = NativeReceiverOf<Canvas>(self);
    CanvasManager* manager = GetCanvasManagerPtr();
    return manager != nullptr ? manager->GetRenderOrder(canvas) : 0;
}

void Canvas_set_sortingOrder(qv::Ref<TarvoEngine::Canvas> self, int32_t value)
{
    // The order is kept in 16 bits, so only values from -32768 to 32767 survive unchanged; 40000
    // arrives as -25536.
    NativeReceiverOf<Canvas>(self).SetSortingOrder(static_cast<int16_t>(value));
}

int32_t Canvas_get_targetDisplay(qv::Ref<TarvoEngine::Canvas> self)
{
    return NativeReceiverOf<Canvas>(self).GetRootCanvas().GetTargetDisplay();
}

qv::Ref<TarvoEngine::Canvas> Canvas_get_rootCanvas(qv::Ref<TarvoEngine::Canvas> self)
{
    // GetRootCanvas returns a reference, so there is always a canvas to wrap.
    return WrapperOf<TarvoEngine::Canvas>(&NativeReceiverOf<Canvas>(self).GetRootCanvas());
}

// ---- CanvasRenderer ------------------------------------------------------------------------------

void CanvasRenderer_INTERNAL_CALL_EnableRectClipping(qv::Ref<TarvoEngine::CanvasRenderer> self, TarvoEngine::Rect& rect)
{
    // The four values are the minimum corner and the size, not two corners: a rectangle from (10,
    // 20) to (110, 70) is passed as 10, 20, 100, 50. EnableRectClipping depends on this order.
    const float values[4] = {rect.m_XMin, rect.m_YMin, rect.m_Width, rect.m_Height};
    NativeReceiverOf<CanvasRenderer>(self).EnableRectClipping(values);
}

void CanvasRenderer_SetMaterial(qv::Ref<TarvoEngine::CanvasRenderer> self, qv::Ref<TarvoEngine::Material> material,
                                int32_t index)
{
    // The renderer must exist, but the material may be missing and is then passed on as null. The
    // index is handed over without a range check here.
    NativeReceiverOf<CanvasRenderer>(self).SetMaterial(NativeArgumentOrNull<Material>(material), index);
}

void CanvasRenderer_SetPopMaterial(qv::Ref<TarvoEngine::CanvasRenderer> self, qv::Ref<TarvoEngine::Material> material,
                                   int32_t index)
{
    NativeReceiverOf<CanvasRenderer>(self).SetPopMaterial(NativeArgumentOrNull<Material>(material), index);
}

void CanvasRenderer_SetTexture(qv::Ref<TarvoEngine::CanvasRenderer> self, qv::Ref<TarvoEngine::Texture> texture)
{
    // A texture without a native object reaches the renderer as null, so a script can pass null
    // without an exception from this call.
    NativeReceiverOf<CanvasRenderer>(self).SetTexture(NativeArgumentOrNull<Texture>(texture));
}

void CanvasRenderer_SetAlphaTexture(qv::Ref<TarvoEngine::CanvasRenderer> self, qv::Ref<TarvoEngine::Texture> texture)
{
    NativeReceiverOf<CanvasRenderer>(self).SetAlphaTexture(NativeArgumentOrNull<Texture>(texture));
}

void CanvasRenderer_SetMesh(qv::Ref<TarvoEngine::CanvasRenderer> self, qv::Ref<TarvoEngine::Mesh> mesh)
{
    // A missing mesh is likewise handed on as null, whereas a missing renderer raises.
    NativeReceiverOf<CanvasRenderer>(self).SetMesh(NativeArgumentOrNull<Mesh>(mesh));
}

// ---- vertex streams ------------------------------------------------------------------------------

static_assert(sizeof(TarvoEngine::UIVertex) == 76, "UIVertex is 76 bytes on both sides");

namespace
{
template <typename T> using UIStreamList = qv::Ref<System::Collections::Generic::List<T>>;

// The List<T> a stream argument holds: null raises ArgumentNullException, another object
// ArgumentException. Every list is checked before any is written.
template <typename T> UIStreamList<T> StreamListOf(const qv::Ref<System::Object>& list, const char* name)
{
    // Null is tested before the cast because the cast's result is null for a wrong type too;
    // testing in this order keeps the two exceptions apart. The name passed in ends up in the
    // message, so it should match the script's parameter.
    if (list.IsNull())
        RaiseArgumentNullException(name);
    UIStreamList<T> typed = qv::AsObject<System::Collections::Generic::List<T>>(list.get());
    if (typed.IsNull())
        RaiseArgumentException("The %s list has to be a List of %s", name, qv::TypeOf<T>()->name);
    return typed;
}

// An empty list yields null and its _items array is not touched. Callers may index the pointer
// only below the list's count, which their loops and index checks ensure.
template <typename T> const T* StreamData(const UIStreamList<T>& list)
{
    return list->Count() > 0 ? list->_items->Data() : nullptr;
}
} // namespace

// Takes a list of whole vertices apart into six parallel lists, where entry i of each belongs to
// vertex i. The two further Vector2 fields that the vertex has after uv1 are not written anywhere.
void CanvasRenderer_SplitUIVertexStreamsInternal(qv::Ref<System::Object> verts, qv::Ref<System::Object> positions,
                                                 qv::Ref<System::Object> colors, qv::Ref<System::Object> uv0S,
                                                 qv::Ref<System::Object> uv1S, qv::Ref<System::Object> normals,
                                                 qv::Ref<System::Object> tangents)
{
    using namespace TarvoEngine;
    // All seven arguments pass StreamListOf before the first BeginListWrite, so a bad last
    // argument leaves even the first output list unchanged.
    UIStreamList<TarvoEngine::UIVertex> vertexList = StreamListOf<TarvoEngine::UIVertex>(verts, "verts");
    UIStreamList<Vector3> positionList = StreamListOf<Vector3>(positions, "positions");
    UIStreamList<Color32> colorList = StreamListOf<Color32>(colors, "colors");
    UIStreamList<Vector2> uv0List = StreamListOf<Vector2>(uv0S, "uv0S");
    UIStreamList<Vector2> uv1List = StreamListOf<Vector2>(uv1S, "uv1S");
    UIStreamList<Vector3> normalList = StreamListOf<Vector3>(normals, "normals");
    UIStreamList<Vector4> tangentList = StreamListOf<Vector4>(tangents, "tangents");
    // The count is read once, so all six lists are prepared for the same number of entries.
    const int32_t n = vertexList->Count();
    Vector3* p = BeginListWrite(*positionList, n);
    Color32* c = BeginListWrite(*colorList, n);
    Vector2* t0 = BeginListWrite(*uv0List, n);
    Vector2* t1 = BeginListWrite(*uv1List, n);
    Vector3* nm = BeginListWrite(*normalList, n);
    Vector4* tg = BeginListWrite(*tangentList, n);
    // The source pointer is taken only after the six lists have been prepared, since growing a
    // list may collect. With no vertices it is null and the loop does not run.
    const TarvoEngine::UIVertex* v = StreamData(vertexList);
    for (int32_t i = 0; i < n; ++i)
    {
        // A copy first: the stores could alias the vertex as far as the compiler knows.
        const TarvoEngine::UIVertex vertex = v[i];
        p[i] = vertex.position;
        c[i] = vertex.color;
        t0[i] = vertex.uv0;
        t1[i] = vertex.uv1;
        nm[i] = vertex.normal;
        tg[i] = vertex.tangent;
    }
}

// Writes the index list that goes with the split streams: four vertices give 0, 1, 2, 3. Since the
// split shares no entries between vertices, feeding both results to CreateUIVertexStreamInternal
// rebuilds the vertices in order, with the two unsplit Vector2 fields set to zero.
void CanvasRenderer_SplitIndiciesStreamsInternal(qv::Ref<System::Object> verts, qv::Ref<System::Object> indicies)
{
    UIStreamList<TarvoEngine::UIVertex> vertexList = StreamListOf<TarvoEngine::UIVertex>(verts, "verts");
    UIStreamList<int32_t> indexList = StreamListOf<int32_t>(indicies, "indicies");
    const int32_t n = vertexList->Count();
    // Both arguments have been checked by now, so a failing call leaves the index list as it was.
    int32_t* out = BeginListWrite(*indexList, n);
    for (int32_t i = 0; i < n; ++i)
        out[i] = i;
}

// The reverse of the split: entry k of the index list picks the source entry from which vertex k
// is built. Here verts is the output, and an index may occur repeatedly, giving equal vertices.
void CanvasRenderer_CreateUIVertexStreamInternal(qv::Ref<System::Object> verts, qv::Ref<System::Object> positions,
                                                 qv::Ref<System::Object> colors, qv::Ref<System::Object> uv0S,
                                                 qv::Ref<System::Object> uv1S, qv::Ref<System::Object> normals,
                                                 qv::Ref<System::Object> tangents, qv::Ref<System::Object> indicies)
{
    using namespace TarvoEngine;
    // The vertex list is checked along with the sources although it is only written, so that a
    // wrong type is found before anything changes.
    UIStreamList<TarvoEngine::UIVertex> vertexList = StreamListOf<TarvoEngine::UIVertex>(verts, "verts");
    UIStreamList<Vector3> positionList = StreamListOf<Vector3>(positions, "positions");
    UIStreamList<Color32> colorList = StreamListOf<Color32>(colors, "colors");
    UIStreamList<Vector2> uv0List = StreamListOf<Vector2>(uv0S, "uv0S");
    UIStreamList<Vector2> uv1List = StreamListOf<Vector2>(uv1S, "uv1S");
    UIStreamList<Vector3> normalList = StreamListOf<Vector3>(normals, "normals");
    UIStreamList<Vector4> tangentList = StreamListOf<Vector4>(tangents, "tangents");
    UIStreamList<int32_t> indexList = StreamListOf<int32_t>(indicies, "indicies");
    // Every index must lie in every source list; the first that does not raises before any write.
    const struct
    {
        // The name is kept beside the count so that the exception can say which list was too
        // short.
        const char* name;
        int32_t count;
    } sources[] = {{"positions", positionList->Count()}, {"colors", colorList->Count()},
                   {"uv0S", uv0List->Count()},           {"uv1S", uv1List->Count()},
                   {"normals", normalList->Count()},     {"tangents", tangentList->Count()}};
    // The smallest count lets the usual case make do with one comparison per index. With counts 4,
    // 4, 4, 3, 4, 4 the limit is 3; index 3 fails it, and the search through the sources then
    // names uv1S.
    int32_t limit = sources[0].count;
    for (const auto& source : sources)
        limit = std::min(limit, source.count);
    const int32_t m = indexList->Count();
    // The indices are compared as unsigned numbers, so a single test catches negative ones too: -1
    // becomes 4294967295. An index that fails the limit is also outside at least one source, so
    // the inner loop is certain to find one and raise.
    const int32_t* indices = StreamData(indexList);
    for (int32_t k = 0; k < m; ++k)
        if (static_cast<uint32_t>(indices[k]) >= static_cast<uint32_t>(limit))
            for (const auto& source : sources)
                if (static_cast<uint32_t>(indices[k]) >= static_cast<uint32_t>(source.count))
                    RaiseScriptingException("System", "ArgumentOutOfRangeException",
                                            "Index %d (entry %d of indicies) is outside the %s list of %d entries",
                                            indices[k], k, source.name, source.count);
    // From here on the old contents of the vertex list are given up, so every check that can
    // refuse the input must stay above this line.
    TarvoEngine::UIVertex* out = BeginListWrite(*vertexList, m);
    // Read after the write began: growing the vertex list may collect.
    indices = StreamData(indexList);
    // A pointer here is null when its list is empty. That is harmless only because an empty source
    // makes the limit 0, so a call with any index has already raised.
    const Vector3* p = StreamData(positionList);
    const Color32* c = StreamData(colorList);
    const Vector2* t0 = StreamData(uv0List);
    const Vector2* t1 = StreamData(uv1List);
    const Vector3* nm = StreamData(normalList);
    const Vector4* tg = StreamData(tangentList);
    for (int32_t k = 0; k < m; ++k)
    {
        const int32_t e = indices[k];
        // The initialiser goes by position, so it must follow the field order of UIVertex, where
        // the normal comes second, unlike in the parameter list. The sizes add up to the asserted
        // 76: 12 + 12 for position and normal, 4 for the colour, 32 for four Vector2 and 16 for
        // the tangent.
        out[k] =
            TarvoEngine::UIVertex{p[e], nm[e], c[e], t0[e], t1[e], Vector2{0.0f, 0.0f}, Vector2{0.0f, 0.0f}, tg[e]};
    }
}

// ---- RectTransformUtility -------------------------------------------------------------------------

bool RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint(qv::Ref<TarvoEngine::RectTransform> rect,
                                                                     TarvoEngine::Vector2& screenPoint,
                                                                     qv::Ref<TarvoEngine::Camera> cam)
{
    // Neither the rectangle nor the camera raises here when missing; both go to the utility as
    // null, which decides the answer.
    return RectTransformUtility::RectangleContainsScreenPoint(NativeArgumentOrNull<RectTransform>(rect),
                                                              ToNative(screenPoint), NativeArgumentOrNull<Camera>(cam));
}

void RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint(TarvoEngine::Vector2& point,
                                                         qv::Ref<TarvoEngine::Transform> elementTransform,
                                                         qv::Ref<TarvoEngine::Canvas> canvas,
                                                         TarvoEngine::Vector2& value)
{
    // The point is passed by value and the result goes to a separate reference, so the caller's
    // point is not changed. A missing transform or canvas is passed on as null.
    value = ManagedValueOf(RectTransformUtility::PixelAdjustPoint(
        ToNative(point), NativeArgumentOrNull<Transform>(elementTransform), NativeArgumentOrNull<Canvas>(canvas)));
}

void RectTransformUtility_INTERNAL_CALL_PixelAdjustRect(qv::Ref<TarvoEngine::RectTransform> rectTransform,
                                                        qv::Ref<TarvoEngine::Canvas> canvas, TarvoEngine::Rect& value)
{
    // The adjusted rectangle is computed natively and converted at the end, so value is written
    // only after the call has returned.
    value = ManagedValueOf(RectTransformUtility::PixelAdjustRect(NativeArgumentOrNull<RectTransform>(rectTransform),
                                                                 NativeArgumentOrNull<Canvas>(canvas)));
}

qv::Ref<TarvoEngine::Material> Canvas_GetDefaultCanvasMaterial()
{
    return WrapperOf<TarvoEngine::Material>(GetDefaultCanvasMaterial());
}

qv::Ref<TarvoEngine::Material> Canvas_GetETC1SupportedCanvasMaterial()
{
    return WrapperOf<TarvoEngine::Material>(GetETC1SupportedCanvasMaterial());
}

// The scripts rebuild their meshes before the canvases are batched, and the layout components apply
// their driven values again (only on the main thread: scripts never run on a loading thread); an
// exception is logged and the engine goes on.
void InstallUIScriptingHooks()
{
    using namespace TarvoEngine::ManagedRaise;
    // The hook takes a plain call with no state, so the generated raiser is wrapped in a lambda
    // that captures nothing.
    SetCanvasWillRenderScriptHook([] { Canvas_SendWillRenderCanvases(); });
    SetRectTransformReapplyHook(
        [](RectTransform& transform)
        {
            // On another thread the call is dropped, not queued: the scripts are not told about
            // that reapply.
            if (IsMainThread())
                RectTransform_SendReapplyDrivenProperties(&transform);
        });
}

// The native adaptors and tables generated from UI.api.
#include "Managed/TarvoEngine/UI.natives.inc"
