#pragma once
// One widget's geometry between its own fill and the panel's batching: widget-space positions,
// texture coordinates and colours (always grown in step, four vertices a quad), the positions moved
// into panel space and the one normal and tangent every vertex shares there. The lists live as
// long as the widget and are only cleared, so a widget refilled every frame reuses their storage.
#include "Game/Core/Data/FlatList.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
using Vector3List = FlatList<TarvoEngine::Vector3>;
using Vector2List = FlatList<TarvoEngine::Vector2>;
using Vector4List = FlatList<TarvoEngine::Vector4>;
using Color32List = FlatList<TarvoEngine::Color32>;

#define GAME_WIDGET_GEOMETRY_FIELDS(F)                                                                                 \
    F(public, qv::Ref<Vector3List>, positions, qv::New<Vector3List>())                                                 \
    F(public, qv::Ref<Vector2List>, texCoords, qv::New<Vector2List>())                                                 \
    F(public, qv::Ref<Color32List>, vertexColors, qv::New<Color32List>())                                              \
    F(public, qv::Ref<Vector3List>, panelPositions, qv::New<Vector3List>())                                            \
    F(public, TarvoEngine::Vector3, panelNormal, )                                                                     \
    F(public, TarvoEngine::Vector4, panelTangent, )
class WidgetGeometry final : public System::Object
{
    QV_CLASS(WidgetGeometry, System::Object)
    QV_FIELDS(WidgetGeometry, GAME_WIDGET_GEOMETRY_FIELDS)
  public:
    bool HasGeometry() const { return positions->used > 0; }
    // False after Reset and after a refill that ToPanelSpace has not seen (the counts differ).
    bool PanelCopyIsCurrent() const { return panelPositions->used > 0 && panelPositions->used == positions->used; }
    void Reset();
    // The pivot offset, added to every widget-space position in place.
    void ShiftBy(TarvoEngine::Vector3 offset);
    // Rebuilds the panel-space positions (the matrix's affine part, no divide), the unit normal
    // (-z) and the unit tangent (+x, w = -1). False, with no panel-space positions, when one of them
    // is not finite: such a widget writes nothing. Without vertices nothing changes but the
    // emptied panel copy (normal and tangent keep their values).
    bool ToPanelSpace(const TarvoEngine::Matrix4x4& widgetToPanel);
    // Appends each panel-space vertex with its coordinate and colour; with a normal list, the shared
    // normal and tangent once a vertex as well (the panel passes both lists or neither).
    void AppendTo(qv::Ref<Vector3List> vertices, qv::Ref<Vector2List> uvs, qv::Ref<Color32List> colors,
                  qv::Ref<Vector3List> normals, qv::Ref<Vector4List> tangents) const;
};
#undef GAME_WIDGET_GEOMETRY_FIELDS
} // namespace Game
