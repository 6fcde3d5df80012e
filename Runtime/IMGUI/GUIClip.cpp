/*
 * Keeps the stack of nested GUI clip groups, translates the mouse between screen and group
 * coordinates, and loads the matching projection and mask when the event is a repaint. BeginOnGUI
 * saves the absolute mouse position and pushes a huge root group, Push and Pop change the top
 * entry, and EndOnGUI removes the root and gives the event its absolute mouse values back. Changes
 * to the stack or the user matrix go through Apply, which rebuilds the combined matrices, the
 * event's mouse values and the visible rectangle from the top entry. The event is rewritten in
 * place, so its mouse position is relative to the current group between begin and end.
 */
#include "Runtime/IMGUI/GUIClip.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Input/GUIEventQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The device's built-in matrix "tarvo_GUIClipTextureMatrix".
const int kBuiltinMatrixGUIClipTexture = 14;

// (M * (p, 0, 1)).xy / w; (0, 0) when w is about 0.
Vector2f ProjectGUIPoint(const Matrix4x4f& m, const Vector2f& p)
{
    // Points lie in the z = 0 plane, so the third column of the matrix has no part in the result.
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(x / w, y / w);
}

GUIClipEntry MakeGUIClipEntry(const Rectf& physical, const Rectf& given, const Vector2f& scroll,
                              const Vector2f& globalScroll, const Vector2f& renderOffset)
{
    GUIClipEntry entry;
    entry.physicalRect = physical;
    entry.givenRect = given;
    entry.scrollOffset = scroll;
    entry.globalScrollOffset = globalScroll;
    entry.renderOffset = renderOffset;
    entry.entryMatrix = Matrix4x4f::identity;
    entry.clipTextureMatrix = Matrix4x4f::identity;
    entry.textScale = 1.0f;
    return entry;
}

// The projection and clip-texture matrix of the top entry, for drawing on the active target.
void LoadGUIClipIntoDevice(const GUIClipState& clip, const GUIClipEntry& e)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    int targetWidth = 0, targetHeight = 0;
    // An active render texture takes precedence; the screen size is used only without one.
    if (RenderTexture* active = RenderTexture::GetActive(0))
    {
        targetWidth = active->GetWidth();
        targetHeight = active->GetHeight();
    }
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        targetWidth = screen->GetWidth();
        targetHeight = screen->GetHeight();
    }
    // A target of no size (no screen yet) would divide by zero below.
    const float W = static_cast<float>(std::max(targetWidth, 1));
    const float H = static_cast<float>(std::max(targetHeight, 1));
    // The group's share of the target. For a group 200 wide at x 100 on a target 1000 wide,
    // without scrolling or a GUI matrix, sx is 0.2. Its point 0 becomes 0.2 * 100 = 20, a tenth of
    // the ortho extent of 200, and so lands on pixel 100.
    const float sx = std::max(e.physicalRect.width, 0.0f) / W;
    const float sy = std::max(e.physicalRect.height, 0.0f) / H;
    const Vector2f tp = ProjectGUIPoint(
        clip.combined, Vector2f(e.physicalRect.x - e.renderOffset.x, e.physicalRect.y - e.renderOffset.y));
    Matrix4x4f t = Matrix4x4f::identity;
    t.Get(0, 0) = sx;
    t.Get(1, 1) = sy;
    t.Get(0, 3) = sx * tp.x;
    t.Get(1, 3) = sy * tp.y;

    // The viewport covers the whole target, not the group: cutting to the group is left to the
    // clip texture.
    device->SetViewport(RectInt{0, 0, static_cast<int>(W), static_cast<int>(H)});
    Matrix4x4f m;
    MultiplyMatrices4x4(t, clip.combined, m);

    // The group's visible top-left corner in its own coordinates, sent through the same matrix as
    // the points so that the ortho range starts where they do.
    const Vector2f origin = ProjectGUIPoint(clip.combined, Vector2f(-e.scrollOffset.x, -e.scrollOffset.y));
    // Above 1, this shrinks the ortho extent and so enlarges what is drawn: at 2, one point covers
    // two pixels.
    const float ppp = GUIStatesExist() ? GetCurrentGUIState().pixelsPerPoint : 1.0f;
    const float left = sx * origin.x;
    const float top = sy * origin.y;
    // An empty group keeps a finite projection; the clip texture masks everything in it.
    const float extentX = e.physicalRect.width > 0.0f ? e.physicalRect.width / ppp : 1.0f;
    const float extentY = e.physicalRect.height > 0.0f ? e.physicalRect.height / ppp : 1.0f;
    Matrix4x4f ortho;
    // Bottom is given the larger value, which makes y grow downwards as GUI coordinates do.
    ortho.SetOrtho(left, left + extentX, top + extentY, top, -1.0f, 100.0f);
    Matrix4x4f projection;
    MultiplyMatrices4x4(ortho, m, projection);
    device->SetProjectionMatrix(projection);
    // The projection already holds the GUI matrix and the group's placement, so a leftover view
    // matrix would move everything a second time.
    device->SetViewMatrix(Matrix4x4f::identity);
    GUIClip::SetClipTextureMatrix(clip.visibleRect, e.clipTextureMatrix);
}
} // namespace

namespace GUIClip
{
void BeginOnGUI(GUIClipState& clip, InputEvent& event)
{
    // Saved before Apply overwrites the event. Later mouse values are computed from these two
    // points, so nested groups do not add up errors.
    clip.absoluteMouse = Vector2f(event.mousePosition[0], event.mousePosition[1]);
    clip.absoluteLastMouse = Vector2f(event.mousePosition[0] - event.delta[0], event.mousePosition[1] - event.delta[1]);
    clip.userMatrix = clip.userInverse = clip.combined = clip.combinedInverse = Matrix4x4f::identity;
    clip.entries.clear();
    // The root's scroll offset cancels its position (-10000 + 10000 = 0), so root coordinates
    // equal absolute ones while negative positions still fall inside the rectangle.
    const Rectf root{-10000.0f, -10000.0f, 40000.0f, 40000.0f};
    clip.entries.push_back(
        MakeGUIClipEntry(root, root, Vector2f(10000.0f, 10000.0f), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f)));
    Apply(clip, event);
}

void EndOnGUI(GUIClipState& clip, InputEvent& event)
{
    // Fresh and used events skip the balance check. For the others, exactly one entry, the root,
    // should be left.
    if (event.type != kInputEventFresh && event.type != kInputEventUsed)
    {
        if (clip.entries.empty())
        {
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        if (clip.entries.size() >= 2)
            ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    // Takes off one entry only; extra ones stay until BeginOnGUI clears the stack.
    if (!clip.entries.empty())
        clip.entries.pop_back();
    // Recomputed from the saved points, because UpdateMouse has replaced the delta with a
    // group-relative one.
    event.delta[0] = clip.absoluteMouse.x - clip.absoluteLastMouse.x;
    event.delta[1] = clip.absoluteMouse.y - clip.absoluteLastMouse.y;
    event.mousePosition[0] = clip.absoluteMouse.x;
    event.mousePosition[1] = clip.absoluteMouse.y;
}

void Push(GUIClipState& clip, InputEvent& event, const Rectf& r, Vector2f& s, const Vector2f& o, bool resetOffset)
{
    if (clip.entries.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    // A copy: the push below may move the array.
    const GUIClipEntry parent = clip.entries.back();
    const Rectf& pr = parent.physicalRect;
    float x = r.x + pr.x + parent.scrollOffset.x;
    // Cuts the part left of the parent and moves it into the scroll offset, so the content does
    // not shift. With the parent at 100, no scrolling and r.x = -30, x would be 70: it becomes
    // 100, s.x drops by 30, and the child's point 30 lies on the visible edge.
    if (x < pr.x)
    {
        s.x += x - pr.x;
        x = pr.x;
    }
    float y = r.y + pr.y + parent.scrollOffset.y;
    if (y < pr.y)
    {
        s.y += y - pr.y;
        y = pr.y;
    }
    // Measured from the uncut left edge. In the same example a width of 80 ends at 150, which
    // leaves 50 visible.
    const float right = std::min(parent.scrollOffset.x + pr.x + r.x + r.width, pr.x + pr.width);
    const float bottom = std::min(parent.scrollOffset.y + pr.y + r.y + r.height, pr.y + pr.height);
    // A group wholly outside its parent gets size 0 instead of a negative one.
    float width = std::max(right, x) - x;
    float height = std::max(bottom, y) - y;
    if (!resetOffset)
    {
        clip.entries.push_back(
            MakeGUIClipEntry(Rectf{x, y, width, height}, r, s,
                             Vector2f(parent.globalScrollOffset.x + s.x, parent.globalScrollOffset.y + s.y),
                             Vector2f(parent.renderOffset.x + o.x, parent.renderOffset.y + o.y)));
    }
    else
    {
        const Matrix4x4f& u = clip.userMatrix;
        // The small term avoids a division by zero when the GUI matrix scales by 0.
        const float t = 1.0f / (u.Get(0, 0) + 1e-6f);
        const float q = 1.0f / (u.Get(1, 1) + 1e-6f);
        // Takes the GUI matrix's scale out of the rectangle around its centre: at scale 2, t is
        // about 0.5, so a width of 200 becomes 100 and x moves right by 50.
        x += width * (1.0f - t) * 0.5f;
        y += height * (1.0f - q) * 0.5f;
        width *= t;
        height *= q;
        // Replaces the offset, including what the cuts above added, and the caller sees the new
        // value through the reference.
        s = Vector2f(u.Get(0, 3) * t, u.Get(1, 3) * q);
        clip.entries.push_back(
            MakeGUIClipEntry(Rectf{x, y, width, height}, r, s,
                             Vector2f(s.x + parent.globalScrollOffset.x, s.y + parent.globalScrollOffset.y),
                             Vector2f(o.x + s.x + x, o.y + s.y + y)));
    }
    Apply(clip, event);
}

void Pop(GUIClipState& clip, InputEvent& event)
{
    // The root is not removed here; that is left to EndOnGUI.
    if (clip.entries.size() < 2)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    clip.entries.pop_back();
    Apply(clip, event);
}

void Apply(GUIClipState& clip, InputEvent& event)
{
    // Needs at least one entry; the callers here check or push before the call.
    const GUIClipEntry& e = clip.entries.back();
    MultiplyMatrices4x4(clip.userMatrix, e.entryMatrix, clip.combined);
    // Has to come before UpdateMouse, which maps the mouse through this inverse.
    Matrix4x4f::InvertGaussJordan(clip.combined, clip.combinedInverse);
    UpdateMouse(clip, event);
    // The part of the group that can be seen, in the group's own coordinates; it becomes the mask
    // rectangle on a repaint.
    clip.visibleRect = Rectf{-e.scrollOffset.x, -e.scrollOffset.y, e.physicalRect.width, e.physicalRect.height};
    if (event.type == kInputEventRepaint)
        LoadGUIClipIntoDevice(clip, e);
}

void UpdateMouse(GUIClipState& clip, InputEvent& event)
{
    if (clip.entries.empty())
        return;
    const Vector2f mouse = Clip(clip, clip.absoluteMouse);
    event.mousePosition[0] = mouse.x;
    event.mousePosition[1] = mouse.y;
    const Rectf& pr = clip.entries.back().physicalRect;
    const Vector2f p = ProjectGUIPoint(clip.combinedInverse, clip.absoluteMouse);
    // The right and bottom edges are outside, so two touching groups never both hold the mouse:
    // for x 100 and width 50, 100 is inside and 150 is not. Inside is stored as -1.
    clip.mouseInside = pr.x <= p.x && p.x < pr.x + pr.width && pr.y <= p.y && p.y < pr.y + pr.height ? -1 : 0;
    // A wheel event carries the wheel's movement in delta, which must not be replaced by mouse
    // travel.
    if (event.type != kInputEventScrollWheel)
    {
        // Clipping both points puts the GUI matrix into the delta: at scale 2, a move of 10 pixels
        // gives 5.
        const Vector2f last = Clip(clip, clip.absoluteLastMouse);
        event.delta[0] = mouse.x - last.x;
        event.delta[1] = mouse.y - last.y;
    }
}

Vector2f Unclip(const GUIClipState& clip, const Vector2f& p)
{
    if (clip.entries.empty())
        return Vector2f(0.0f, 0.0f);
    // The offsets go in before the matrix, as drawing places the point, so that this undoes Clip
    // under any GUI matrix.
    // The offsets are summed first: the root's (10000 and -10000) cancel exactly.
    const GUIClipEntry& top = clip.entries.back();
    return ProjectGUIPoint(clip.combined, Vector2f(p.x + (top.scrollOffset.x + top.physicalRect.x),
                                                   p.y + (top.scrollOffset.y + top.physicalRect.y)));
}

Vector2f Clip(const GUIClipState& clip, const Vector2f& p)
{
    if (clip.entries.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipEntry& top = clip.entries.back();
    const Vector2f q = ProjectGUIPoint(clip.combinedInverse, p);
    // The reverse order of Unclip: matrix first, then offsets. Without a GUI matrix, a group at
    // 100 scrolled by 20 turns absolute 150 into 30, and Unclip gives 30 + 120 = 150.
    return Vector2f(q.x - (top.scrollOffset.x + top.physicalRect.x), q.y - (top.scrollOffset.y + top.physicalRect.y));
}

void SetMatrix(GUIClipState& clip, InputEvent& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // Tested before anything is stored, so a matrix that cannot be inverted leaves the old one and
    // its inverse in force.
    if (!Matrix4x4f::InvertGaussJordan(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale "
                    "by 0 on Z-axis?");
        return;
    }
    clip.userMatrix = matrix;
    clip.userInverse = inverse;
    // Without entries the matrix is only stored, and the next BeginOnGUI resets it to identity.
    if (!clip.entries.empty())
        Apply(clip, event);
}

void SetClipTextureMatrix(const Rectf& rect, const Matrix4x4f& matrix)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    // The mask mapping c = (sx 0 0 tx; 0 sy 0 ty; 0 0 0 1; 0 0 0 1) times the matrix, row by row
    // (every draw loads it; the full product would mostly multiply zeros).
    float sx = 0.0f, sy = 0.0f, tx = -1.0f, ty = -1.0f;
    if (rect.width > 0.0f && rect.height > 0.0f)
    {
        // Places the rectangle between 0.0625 and 0.9375 of the mask. For x 0 and width 200, point
        // 0 gives 0.0625 and point 200 gives 0.9375.
        sx = 0.875f / rect.width;
        sy = 0.875f / rect.height;
        tx = 0.0625f - rect.x * sx;
        ty = 0.0625f - rect.y * sy;
    }
    // Else nothing of an empty group is visible: every point lands on (-1, -1), outside the mask,
    // with no infinity to turn the coordinates into NaN.
    Matrix4x4f loaded;
    for (int column = 0; column < 4; ++column)
    {
        const float last = matrix.Get(3, column);
        loaded.Get(0, column) = sx * matrix.Get(0, column) + tx * last;
        loaded.Get(1, column) = sy * matrix.Get(1, column) + ty * last;
        // Rows 2 and 3 are equal because both rows of the mask mapping pick out the matrix's last
        // row.
        loaded.Get(2, column) = last;
        loaded.Get(3, column) = last;
    }
    std::memcpy(device->GetBuiltinParamValues().matrices[kBuiltinMatrixGUIClipTexture], loaded.GetPtr(),
                sizeof(float) * 16);
}

void Resize(GUIClipState& clip, size_t count)
{
    // Only ever shrinks the stack, and does not call Apply: the matrices, mouse and visible
    // rectangle still describe the old top until the next Apply.
    if (count < clip.entries.size())
        clip.entries.resize_uninitialized(count);
}
} // namespace GUIClip
