#pragma once
// Path points on turning dials (PuzzleItemRotateSegments) that act as junctions: the dial carries
// its points, and their links to the points around them are rebuilt as it turns and rests.
// PuzzleItemPathTurntable: one junction with radial arms (a PathTurntableArmMarker at each arm's
// end) and several track tokens. A token within blockFactor of its radius of a marker keeps the
// junction from being turned; once touched (or when its centred state changes) the link points are
// relinked by distance every frame; every arm holding a token along it, none held, solves it and
// stops every token. PuzzleItemPathJunctions: several junctions along one token's path; a
// junction's points are passable only while it rests centred and untouched, links follow the
// designed connections and are rebuilt when the overall readiness flips, and a junction under the
// token's segment refuses touches. A turntable whose pathSlider is not a TrackSliderToken, or
// without a junction, is asserted at Start and switched off.
#include "Game/Scripts/PuzzleItems/PuzzleItemPathSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotateSegments.h"
#include "Game/Scripts/PuzzleItems/TrackSliderToken.h"

#include <cstdint>

namespace Game
{
// The end of a turntable's arm; only its position counts.
class PathTurntableArmMarker final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PathTurntableArmMarker, TarvoEngine::GameBehaviour)
  public:
    PathTurntableArmMarker() = default;
};

using PathTurntableArmMarkerList = System::Collections::Generic::List<qv::Ref<PathTurntableArmMarker>>;
using RotateSegmentsList = System::Collections::Generic::List<qv::Ref<PuzzleItemRotateSegments>>;

// The link points' places and membership, read once a relinking frame into arrays that keep their
// length (so the frame allocates nothing on the managed heap once they fit).
#define GAME_PATH_LINK_TABLE_FIELDS(F)                                                                                 \
    F(private_nonserialized, qv::Ref<qv::Array<TarvoEngine::Vector3>>, m_Places, )                                     \
    F(private_nonserialized, qv::Ref<qv::Array<uint64_t>>, m_Sorted, )                                                 \
    F(private_nonserialized, int32_t, m_Count, )
class PathLinkTable final : public System::Object
{
    QV_CLASS(PathLinkTable, System::Object)
    QV_FIELDS(PathLinkTable, GAME_PATH_LINK_TABLE_FIELDS)
  public:
    // Dead entries keep their slot (they take and give no links).
    void Read(const qv::Ref<PathPointList>& points);
    bool Holds(const PathPoint* point) const;
    TarvoEngine::Vector3 PlaceOf(int32_t i) const { return (*m_Places)[i]; }
    // Each point drops its links to the other listed points; then, where take(i, j) allows, links to
    // every other listed point nearer than `radius`. Read first.
    template <class Take> void Relink(const qv::Ref<PathPointList>& points, float radius, Take take)
    {
        const float r2 = radius * radius;
        for (int32_t i = 0; i < m_Count; ++i)
        {
            PathPoint* p = points->get_Item(i).get();
            if (!qv::IsLive(p))
                continue;
            if (!p->Neighbours.IsNull())
                for (int32_t k = p->Neighbours->get_Count() - 1; k >= 0; --k)
                    if (Holds(p->Neighbours->get_Item(k).get()))
                        p->Neighbours->RemoveAt(k);
            const TarvoEngine::Vector3 at = (*m_Places)[i];
            for (int32_t j = 0; j < m_Count; ++j)
                if (j != i && ((*m_Places)[j] - at).get_sqrMagnitude() < r2)
                    if (PathPoint* q = points->get_Item(j).get(); qv::IsLive(q) && q != p && take(i, j))
                        p->AddNeighbour(q);
        }
    }
};
#undef GAME_PATH_LINK_TABLE_FIELDS

#define GAME_PUZZLE_ITEM_PATH_TURNTABLE_FIELDS(F)                                                                      \
    F(public, qv::Ref<TrackSliderTokenList>, extraSliders, qv::New<TrackSliderTokenList>())                            \
    F(public, float, linkRadius, 0.1f)                                                                                 \
    F(public, qv::Ref<PuzzleItemRotateSegments>, junction, )                                                           \
    F(public, qv::Ref<PathPointList>, linkPoints, qv::New<PathPointList>())                                            \
    F(protected_nonserialized, qv::Ref<PathTurntableArmMarkerList>, armMarkers, )                                      \
    F(protected_nonserialized, qv::Ref<TrackSliderTokenList>, allSliders, qv::New<TrackSliderTokenList>())             \
    F(protected_nonserialized, bool, wasCentred, )                                                                     \
    F(public, float, blockFactor, 0.95f)                                                                               \
    F(private_nonserialized, qv::Ref<PathLinkTable>, m_Links, qv::New<PathLinkTable>())                                \
    F(private_nonserialized, bool, m_Broken, )
class PuzzleItemPathTurntable final : public PuzzleItemPathSlider
{
    QV_CLASS(PuzzleItemPathTurntable, PuzzleItemPathSlider)
    QV_FIELDS(PuzzleItemPathTurntable, GAME_PUZZLE_ITEM_PATH_TURNTABLE_FIELDS)
  public:
    void Start();
    // Relink decision, free test (and the solve test when free), then the relinking.
    void Update();
    // To the token whose collider the touch's ray hits (pathSlider first), else the camera's
    // receiver; without a pathSlider the touch stays.
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    bool CanTouch(TarvoEngine::Ray ray, int32_t queryKind) override;
    void OnStateChanged(int32_t newState) override;
    // No token rests on an arm marker.
    bool IsFree();
    // Every arm holds a token along it and no token is held.
    bool ArmsFilled();
    const qv::Ref<TrackSliderTokenList>& get_AllSliders() const { return allSliders; }

  private:
    static bool HitsToken(const qv::Ref<TrackSliderToken>& token, const TarvoEngine::Ray& ray);
};
#undef GAME_PUZZLE_ITEM_PATH_TURNTABLE_FIELDS

#define GAME_PUZZLE_ITEM_PATH_JUNCTIONS_FIELDS(F)                                                                      \
    F(public, float, linkRadius, 0.1f)                                                                                 \
    F(protected_nonserialized, qv::Ref<RotateSegmentsList>, junctions, qv::New<RotateSegmentsList>())                  \
    F(protected_nonserialized, qv::Ref<PathPointList>, linkPoints, qv::New<PathPointList>())                           \
    F(protected_nonserialized, bool, allReady, )                                                                       \
    F(private_nonserialized, qv::Ref<qv::Array<int32_t>>, m_JunctionOf, )                                              \
    F(private_nonserialized, qv::Ref<PathLinkTable>, m_Links, qv::New<PathLinkTable>())
class PuzzleItemPathJunctions final : public PuzzleItemPathSlider
{
    QV_CLASS(PuzzleItemPathJunctions, PuzzleItemPathSlider)
    QV_FIELDS(PuzzleItemPathJunctions, GAME_PUZZLE_ITEM_PATH_JUNCTIONS_FIELDS)
  public:
    void Start();
    // Readiness and passability, touch blocking, and the relinking when the readiness flips.
    void Update();
    const qv::Ref<PathPointList>& get_LinkPoints() const { return linkPoints; }

  private:
    // m_JunctionOf: for each link point, the index of the junction carrying it (-1: none).
    bool Carries(int32_t junctionIndex, const PathPoint* point) const;
};
#undef GAME_PUZZLE_ITEM_PATH_JUNCTIONS_FIELDS
} // namespace Game
