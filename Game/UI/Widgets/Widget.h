#pragma once
// The base of every drawable element of the widget layer (sprites, labels, textures, the parts of
// sliders and scroll bars). It holds what they share (material and texture, colour, pivot, depth,
// the panel that draws it, a change flag) and runs the common half of geometry building: it
// decides when the element must be refilled, asks the subclass to fill vertices, coordinates and
// colours in its local unit square (x 0..1 right, y 0..-1 down; the local scale gives the size in
// pixels) and moves the result into the panel's space. The panel (WidgetPanel.h) registers it,
// calls RefreshGeometry every late update and batches what CopyGeometryTo writes.
//
// The sixteen virtuals are declared in their slot order; subclasses add theirs after them. The two
// lifecycle slots before Update are Awake and OnEnable (no caller dispatches through them).
#include "Game/UI/Widgets/WidgetGeometry.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
// Which point of the widget sits on its transform's position.
enum class WidgetPivot : int32_t
{
    TopLeft = 0,
    Top = 1,
    TopRight = 2,
    Left = 3,
    Center = 4,
    Right = 5,
    BottomLeft = 6,
    Bottom = 7,
    BottomRight = 8,
};
} // namespace Game
QV_ENUM(Game::WidgetPivot, "", "WidgetPivot")

namespace Game
{
class WidgetPanel;
class Widget;
using WidgetList = FlatList<qv::Ref<Widget>>;
} // namespace Game

#include "Game/UI/Widgets/Widget.api.h"

namespace Game
{

#define GAME_WIDGET_FIELDS(F)                                                                                          \
    F(protected, qv::Ref<TarvoEngine::Material>, material, )                                                           \
    F(protected, qv::Ref<TarvoEngine::Texture>, mainTexture, )                                                         \
    F(protected, TarvoEngine::Color, colour, (TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}))                             \
    F(protected, WidgetPivot, pivot, WidgetPivot::Center)                                                              \
    F(protected, int32_t, depth, )                                                                                     \
    F(protected_nonserialized, qv::Ref<TarvoEngine::GameObject>, cachedGameObject, )                                   \
    F(protected_nonserialized, qv::Ref<TarvoEngine::Transform>, cachedTransform, )                                     \
    F(protected_nonserialized, qv::Ref<WidgetPanel>, panel, )                                                          \
    F(protected_nonserialized, bool, changed, true)                                                                    \
    F(protected_nonserialized, bool, playMode, true)                                                                   \
    F(protected_nonserialized, TarvoEngine::Matrix4x4, localToPanel, )                                                 \
    F(protected_nonserialized, bool, visibleByPanel, true)                                                             \
    F(protected_nonserialized, float, lastAlpha, )                                                                     \
    F(protected_nonserialized, qv::Ref<WidgetGeometry>, geometry, qv::New<WidgetGeometry>())                           \
    F(protected_nonserialized, bool, forceVisible, )                                                                   \
    F(protected_nonserialized, TarvoEngine::Vector3, lastCornerA, )                                                    \
    F(protected_nonserialized, TarvoEngine::Vector3, lastCornerB, )                                                    \
    F(protected_nonserialized, bool, warnedNotFinite, )
class Widget : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Widget, TarvoEngine::GameBehaviour)
    QV_FIELDS(Widget, GAME_WIDGET_FIELDS)
    QV_API_Game_Widget public :
        // The virtual slots, in order.
        virtual qv::Ref<TarvoEngine::Material>
        get_Material();
    // A new material leaves the old panel (panel := null, mainTexture := null) and, when not null,
    // looks for a panel again.
    virtual void set_Material(qv::Ref<TarvoEngine::Material> m);
    // Takes the material's texture, or gives it mainTexture (leaving and finding the panel again).
    virtual qv::Ref<TarvoEngine::Texture> get_MainTexture();
    virtual void set_MainTexture(qv::Ref<TarvoEngine::Texture> t);
    // changed := true; outside play mode the widget also joins its panel again.
    virtual void MarkAsChanged();
    virtual void Awake();
    virtual void OnEnable();
    // Looks for a panel while there is none; subclasses call it first.
    virtual void Update();
    // Whole-pixel scale and position (odd sizes centred on half pixels).
    virtual void MakePixelPerfect();
    virtual TarvoEngine::Vector2 get_RelativeSize();
    virtual TarvoEngine::Vector4 get_RelativePadding();
    virtual TarvoEngine::Vector4 get_Border();
    virtual bool get_KeepMaterial();
    virtual bool get_PixelPerfectAfterResize();
    virtual void OnStart();
    virtual void OnFill(qv::Ref<Vector3List> vertices, qv::Ref<Vector2List> uvs, qv::Ref<Color32List> colors);

    // Judged visible by the panel and a final alpha above 0.001.
    bool get_IsVisible();
    TarvoEngine::Color get_Colour() const { return colour; }
    // Stores the colour; changed only when a component differs.
    void SetColor(TarvoEngine::Color c);
    float get_Alpha() const { return colour.a; }
    void set_Alpha(float a);
    // colour.a times the panel's alpha (the panel found first when there is none), or colour.a.
    float get_FinalAlpha();
    WidgetPivot get_Pivot() const { return pivot; }
    // Keeps the widget where it was drawn, its local x and y rounded half to even.
    void set_Pivot(WidgetPivot p);
    int32_t get_Depth() const { return depth; }
    // A change queues the material's rebuild with a re-sort on the panel.
    void set_Depth(int32_t d);
    // The pivot's offset as a fraction of the size (with the relative padding).
    TarvoEngine::Vector2 get_PivotOffset();
    qv::Ref<TarvoEngine::GameObject> get_CachedGameObject();
    qv::Ref<TarvoEngine::Transform> get_CachedTransform();
    qv::Ref<WidgetPanel> get_Panel();
    void set_Panel(qv::Ref<WidgetPanel> p) { panel = p; }
    // changed := true only (the panel's alpha change).
    void FlagChanged() { changed = true; }
    bool get_HasChanged() const { return changed; }
    qv::Ref<WidgetGeometry> get_Geometry() const { return geometry; }
    // 1, -1 or 0 as a's depth is above, below or equal to b's.
    static int32_t CompareByDepth(qv::Ref<Widget> a, qv::Ref<Widget> b);
    // The widgets below `root` whose screen rectangle holds the point, highest depth first, through
    // the camera of the UI event camera responsible for root's layer; none, or no root: an empty list.
    static qv::Ref<WidgetList> WidgetsUnderPoint(qv::Ref<TarvoEngine::GameObject> root, TarvoEngine::Vector2 point);

    // The panel managing the transform, joined (layer matched, registered, changed) when the widget
    // is enabled, active and has a material; a panel already set is kept.
    void FindPanel();
    // A widget on another layer than its panel's is moved there, with one warning.
    void MatchPanelLayer();
    // After a move in the hierarchy: a new panel above replaces the old one.
    void OnParentChanged();
    void CheckParent() { OnParentChanged(); }
    // True when the panel must take new geometry (refilled, or cleared once).
    bool RefreshGeometry(qv::Ref<WidgetPanel> p, bool forceVisible);
    void CopyGeometryTo(qv::Ref<Vector3List> vertices, qv::Ref<Vector2List> uvs, qv::Ref<Color32List> colors,
                        qv::Ref<Vector3List> normals, qv::Ref<Vector4List> tangents);

    void Start();
    void OnDisable();
    void OnDestroy();

  private:
    static int32_t CompareByDepthDescending(qv::Ref<Widget> a, qv::Ref<Widget> b) { return CompareByDepth(b, a); }
    // The widget's rectangle in widget space: (x0, y0) top left, (x1, y1) bottom right.
    void LocalRect(float& x0, float& y0, float& x1, float& y1);
    void LeavePanel();
};
#undef GAME_WIDGET_FIELDS
} // namespace Game
