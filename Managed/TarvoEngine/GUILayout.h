#pragma once
// The immediate-mode controls without explicit rectangles. Each call is made once per event by a
// script's OnGUI code: on Layout events the members record entries and groups, on the later events
// of the frame they read their rectangles back in the same order, so a script makes the same calls
// in every event and pairs its Begin and End members. Main thread only, inside GUI passes.
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUILayoutUtility.h"

namespace TarvoEngine
{
class GUILayout;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/GUILayout.api.h"

namespace TarvoEngine
{
class GUILayout final : public System::Object
{
    QV_CLASS(GUILayout, System::Object)
  public:
    using ContentArray = qv::Array<qv::Ref<GUIContent>>;

    // While the field holds the keyboard focus it is measured with the input method's composition
    // text after its own.
    static qv::Ref<System::String> DoTextField(qv::Ref<System::String> text, int32_t maxLength, bool multiline,
                                               qv::Ref<GUIStyle> style, qv::Ref<GUILayoutOptionArray> options);
    // Every button counts as wide as the widest; the gaps between them collapse to the larger of the
    // neighbouring margins.
    static int32_t Toolbar(int32_t selected, qv::Ref<ContentArray> contents, qv::Ref<GUIStyle> style,
                           qv::Ref<GUILayoutOptionArray> options = nullptr);
    // Follows the direction of the group it is in.
    static void Space(float pixels);
    // Stretches with weight 10000 against an ordinary entry's 1.
    static void FlexibleSpace();

    // A background box is drawn unless both the style and the content are the empty ones.
    static void BeginHorizontal(qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style,
                                qv::Ref<GUILayoutOptionArray> options = nullptr);
    static void BeginVertical(qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style,
                              qv::Ref<GUILayoutOptionArray> options = nullptr);
    // A group laid out on its own at the screen rectangle, clipped as a GUI group.
    static void BeginArea(Rect screenRect, qv::Ref<GUIContent> content, qv::Ref<GUIStyle> style);
    // On a used event the clip group BeginArea opened stays open: the next pass resets the stack.
    static void EndArea();
    static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   qv::Ref<GUIStyle> horizontalScrollbar, qv::Ref<GUIStyle> verticalScrollbar,
                                   qv::Ref<GUIStyle> background, qv::Ref<GUILayoutOptionArray> options = nullptr);

  private:
    // The shared temporary content of one of the sample texts.
    static qv::Ref<GUIContent> SampleContent(const char* sample);

  public:
    QV_API_TarvoEngine_GUILayout
};
} // namespace TarvoEngine
