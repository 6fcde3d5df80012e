/*
 * These nodes let a check graph write values to the log, wrap a float in a list and ask for a heap
 * collection. The value loggers share one path: a helper turns the value into text, and LogLine
 * puts the label and a space before it. CheckCollectNode works in two steps, its In setting a flag
 * and its Update doing the work.
 */
#include "Game/Graphs/Check/CheckLogNode.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/ClassLibrary/System/Text/Number.h"
#include "Platform/Qorvex/Heap.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <initializer_list>

QV_DEFINE_TYPE(Game::CheckLogNode, "", "CheckLogNode") {}
QV_DEFINE_TYPE(Game::CheckValueLogNode, "", "CheckValueLogNode") {}
QV_DEFINE_TYPE(Game::CheckFloatListNode, "", "CheckFloatListNode") {}
QV_DEFINE_TYPE(Game::CheckCollectNode, "", "CheckCollectNode") {}

namespace Game
{
void CheckLogNode::In(qv::Ref<System::String> text)
{
    GraphRuntime::LogInfo(text);
}

void CheckCollectNode::Update()
{
    if (!m_Asked)
        return;
    // Cleared before the work, so several requests made before one update merge into a single
    // collection.
    m_Asked = false;
    // The collection comes first because it finds the unreachable objects whose finalizers the
    // next call is to run.
    qv::Heap::Collect();
    qv::Heap::InvokeFinalizers();
}

namespace
{
std::string FloatsText(std::initializer_list<float> values)
{
    std::string text;
    // Empty text marks the first value, which works because a number's text is not empty: 1 and
    // 2.5 give "1, 2.5".
    for (float v : values)
        text += (text.empty() ? "" : ", ") + System::Single::ToString(v)->ToUtf8();
    return text;
}

// The elements' texts joined by ", "; "null" for a null list.
template <class T, class Text> std::string JoinedText(const qv::Ref<qv::Array<T>>& values, Text text)
{
    if (values.IsNull())
        return "null";
    std::string joined;
    // The index decides on the separator, not the text so far, because an element's own text may
    // be empty: "" and "a" give ", a". An empty array gives an empty string, which stays distinct
    // from "null".
    for (int32_t i = 0; i < values->Length(); ++i)
        joined += (i == 0 ? "" : ", ") + text(values->Data()[i]);
    return joined;
}

// The label must not be null, as it is read without a test; a null text value is handled by the
// callers through Utf8OrEmpty.
void LogLine(const qv::Ref<System::String>& label, const std::string& value)
{
    GraphRuntime::LogInfo(System::String::FromUtf8(label->ToUtf8() + " " + value));
}
} // namespace

void CheckValueLogNode::LogInt(qv::Ref<System::String> label, int32_t value)
{
    LogLine(label, std::to_string(value));
}

void CheckValueLogNode::LogText(qv::Ref<System::String> label, qv::Ref<System::String> value)
{
    LogLine(label, System::Utf8OrEmpty(value));
}

void CheckValueLogNode::LogTexts(qv::Ref<System::String> label, qv::Ref<qv::Array<qv::Ref<System::String>>> values)
{
    LogLine(label, JoinedText(values, [](const qv::Ref<System::String>& v) { return System::Utf8OrEmpty(v); }));
}

void CheckValueLogNode::LogNames(qv::Ref<System::String> label, qv::Ref<TarvoEngine::GameObjectArray> objects)
{
    // A null entry prints as "null" in its own place, so the other names keep their positions, as
    // in "A, null, B".
    LogLine(label, JoinedText(objects, [](const qv::Ref<TarvoEngine::GameObject>& go)
                              { return go.IsNull() ? std::string("null") : System::Utf8OrEmpty(go->get_name()); }));
}

void CheckValueLogNode::LogFloat(qv::Ref<System::String> label, float value)
{
    LogLine(label, FloatsText({value}));
}

void CheckValueLogNode::LogVector3(qv::Ref<System::String> label, TarvoEngine::Vector3 value)
{
    LogLine(label, FloatsText({value.x, value.y, value.z}));
}

void CheckValueLogNode::LogRect(qv::Ref<System::String> label, TarvoEngine::Rect value)
{
    LogLine(label, FloatsText({value.get_x(), value.get_y(), value.get_width(), value.get_height()}));
}

void CheckValueLogNode::LogFrame(qv::Ref<System::String> label)
{
    LogLine(label, std::to_string(TarvoEngine::Time::get_frameCount()));
}

void CheckValueLogNode::LogVector3AtFrame(qv::Ref<System::String> label, TarvoEngine::Vector3 value)
{
    // A value of (1, 2, 3) logged in frame 40 under the label "pos" reads "pos 1, 2, 3 at frame
    // 40".
    LogLine(label, FloatsText({value.x, value.y, value.z}) + " at frame " +
                       std::to_string(TarvoEngine::Time::get_frameCount()));
}

// The result goes out through the reference parameter, and each call makes a new one-element
// array, so earlier lists are left unchanged.
void CheckFloatListNode::Single(float value, qv::Ref<qv::Array<float>>& list)
{
    list = CheckFloats({value});
}

std::string ScreenPixelsText(TarvoEngine::Vector3 world)
{
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    if (!qv::IsLive(camera.get()))
        return "no camera";
    // Only x and y are printed; the depth in z is dropped.
    const TarvoEngine::Vector3 p = camera->WorldToScreenPoint(world);
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f px", double(p.x), double(p.y));
    return text;
}
} // namespace Game
