#pragma once
// The rotate maze's track and token. Corners (RotateMazeCorner) are points joined by straight
// segments through their links; corners at one place (within 0.01 of each other, among their
// nearbyCorners) join their segments. The token (RotateMazeToken) lies on one segment (from, to,
// position 0 at from, 1 at to), follows the finger along it at most `speed` units per second in
// its drag plane, and at an end turns into the joined segment pointing most nearly towards the
// finger, asking its maze whether that corner is the goal. Degenerate data never reaches the
// transform: a segment whose ends coincide projects to 0 and is not dragged (one error), a zero
// cross product takes the next plane fallback (finally a perpendicular of the segment), a corner
// with no usable candidate keeps the token at its end, a frame of time 0 moves nothing.
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"

namespace Game
{
class RotateMazeCorner;
class PuzzleItemRotateMaze;
using RotateMazeCornerList = System::Collections::Generic::List<qv::Ref<RotateMazeCorner>>;

#define GAME_ROTATE_MAZE_CORNER_FIELDS(F)                                                                              \
    F(public, qv::Ref<RotateMazeCornerList>, links, qv::New<RotateMazeCornerList>())                                   \
    F(public, qv::Ref<RotateMazeCornerList>, nearbyCorners, qv::New<RotateMazeCornerList>())                           \
    F(protected_nonserialized, qv::Ref<RotateMazeCornerList>, coincidentCorners, qv::New<RotateMazeCornerList>())      \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, m_Transform, )                                           \
    F(private_nonserialized, TarvoEngine::Vector3, m_Remembered, )                                                     \
    F(private_nonserialized, int32_t, m_Stamp, )                                                                       \
    F(private_nonserialized, TarvoEngine::Vector3, m_BoardPlace, )                                                     \
    F(private_nonserialized, bool, m_OnBoard, )
class RotateMazeCorner final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(RotateMazeCorner, TarvoEngine::GameBehaviour)
    QV_FIELDS(RotateMazeCorner, GAME_ROTATE_MAZE_CORNER_FIELDS)
  public:
    // Squared distance below which two corners share a place.
    static constexpr float kCoincidentSqr = 0.0001f;

    // FindCoincidentCorners; a corner placed at a non-finite point is warned about (it never
    // coincides and is never turned into).
    void Start();
    // Refilled in place.
    void FindCoincidentCorners() { FindCoincidentCornersInPass(-1); }
    // The maze's pass over its corners (every awake frame): each corner's place is found once and
    // remembered with the pass's stamp (above 0), and the tests read remembered places of the
    // same stamp (a nearby corner outside the pass is read afresh). A corner under the board finds
    // it from the board's matrix and its place in the board's frame, taken as the maze wakes
    // (turning the board turns the whole track, so the corners keep their places on it): no walk up
    // the hierarchy per corner. Any other corner is read afresh.
    void TakeBoardPlace(const qv::Ref<TarvoEngine::Transform>& board, const TarvoEngine::Matrix4x4& worldToBoard)
    {
        m_OnBoard = !board.IsNull() && get_transform()->IsChildOf(board);
        if (m_OnBoard)
            m_BoardPlace = worldToBoard.MultiplyPoint3x4(GetPosition());
    }
    void Remember(int32_t stamp, const TarvoEngine::Matrix4x4& boardToWorld)
    {
        m_Remembered = m_OnBoard ? boardToWorld.MultiplyPoint3x4(m_BoardPlace) : GetPosition();
        m_Stamp = stamp;
    }
    void FindCoincidentCornersInPass(int32_t stamp);
    TarvoEngine::Vector3 GetPosition()
    {
        if (m_Transform.IsNull())
            m_Transform = get_transform();
        return m_Transform->get_position();
    }
    const qv::Ref<RotateMazeCornerList>& get_CoincidentCorners() const { return coincidentCorners; }
};
#undef GAME_ROTATE_MAZE_CORNER_FIELDS

#define GAME_ROTATE_MAZE_TOKEN_FIELDS(F)                                                                               \
    F(public, qv::Ref<RotateMazeCorner>, from, )                                                                       \
    F(public, qv::Ref<RotateMazeCorner>, to, )                                                                         \
    F(public, float, speed, 1.0f)                                                                                      \
    F(public, qv::Ref<TarvoEngine::AudioClip>, slideSound, )                                                           \
    F(public, qv::Ref<AudioClipList>, endSounds, qv::New<AudioClipList>())                                             \
    F(protected_nonserialized, float, position, )                                                                      \
    F(protected_nonserialized, TarvoEngine::Vector3, planeNormal, )                                                    \
    F(protected_nonserialized, qv::Ref<PuzzleItemRotateMaze>, maze, )                                                  \
    F(protected_nonserialized, qv::Ref<TarvoEngine::AudioSource>, slideSource, )                                       \
    F(private_nonserialized, qv::Ref<TouchReceiver>, m_Receiver, )                                                     \
    F(private_nonserialized, bool, m_Started, )                                                                        \
    F(private_nonserialized, bool, m_ShortWarned, )
class RotateMazeToken final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(RotateMazeToken, TarvoEngine::GameBehaviour)
    QV_FIELDS(RotateMazeToken, GAME_ROTATE_MAZE_TOKEN_FIELDS)
  public:
    // Below this length a segment has no direction.
    static constexpr float kShortestSegment = 1e-5f;

    // Once (the maze may wake the token before the engine starts it). A token without from or to
    // is warned about and switched off.
    void Start();
    void LateUpdate();
    void OnDisable();
    void OnTouchAdded(qv::Ref<TouchInfo> touch);
    void OnTouchUpdate(qv::Ref<TouchInfo> touch);
    void OnTouchRemoved(qv::Ref<TouchInfo> touch);

    void SetMaze(qv::Ref<PuzzleItemRotateMaze> owner) { maze = owner; }
    float GetPosition() const { return position; }
    void SetPosition(float value);
    float Project(TarvoEngine::Vector3 point);
    void ApplyPosition();
    void ComputePlaneNormal();

    TarvoEngine::Vector3 get_PlaneNormal() const { return planeNormal; }
    qv::Ref<TouchReceiver> get_Receiver();
    bool IsHeld() { return qv::IsLive(get_Receiver().get()) && m_Receiver->get_TouchCount() > 0; }

  private:
    void ChangeSegment(TarvoEngine::Vector3 hit, TarvoEngine::Vector3 target);
    bool SegmentIsShort();
};
#undef GAME_ROTATE_MAZE_TOKEN_FIELDS
} // namespace Game
