/*
 * Implements nodes that compute values from strings, lists, numbers, rectangles and vectors, plus
 * two kinds that work over time. Most do everything in one In call and keep no state.
 * TypewriterNode and the web nodes use In to reset their state and begin, and then rely on
 * repeated Update calls, whose bool result says whether they are still active. The web nodes share
 * Start, Poll and Release from WebNode; a result has to be fetched from the download before
 * Release drops it. Both kinds raise m_Out in the starting call and clear it on the next Update.
 */
#include "Game/VisualScripting/Nodes/StringMathListWebNodes.h"

#include "Game/VisualScripting/Runtime/NodeMath.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/ClassLibrary/System/EventArgs.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

// The numbers are what a stored int32 value is matched against, so they have to agree with the
// enum's declaration.
QV_DEFINE_ENUM(Game::TrimType, "", "TrimType", qv::g_Int32Type, {{0, "Both"}, {1, "Start"}, {2, "End"}})

// The designer's names and menu paths.
#define GAME_VALUE_NODE_META_(X)                                                                                       \
    X(SplitStringNode, "Split String", "Actions/Variables/String")                                                     \
    X(TrimStringNode, "Trim String", "Actions/Variables/String")                                                       \
    X(StringToKeyCodeNode, "String To KeyCode", "Actions/Variables/KeyCode")                                           \
    X(TextAssetToStringNode, "TextAsset To String", "Actions/Variables/TextAsset")                                     \
    X(UnEscapeStringNode, "UnEscape String", "Actions/Web/String")                                                     \
    X(ShuffleListNode, "Shuffle List", "Actions/Variables/Lists")                                                      \
    X(SubtractFloatNode, "Subtract Float", "Actions/Math/Float")                                                       \
    X(SubtractIntNode, "Subtract Int", "Actions/Math/Int")                                                             \
    X(SubtractRectNode, "Subtract Rect", "Actions/Math/Rect")                                                          \
    X(SubtractRectOldNode, "Subtract Rect (OLD)", "Actions/Math/Rect")                                                 \
    X(SubtractVector2Node, "Subtract Vector2", "Actions/Math/Vectors")                                                 \
    X(SubtractVector3Node, "Subtract Vector3", "Actions/Math/Vectors")                                                 \
    X(SubtractVector4Node, "Subtract Vector4", "Actions/Math/Vectors")                                                 \
    X(SubtractVector4OldNode, "Subtract Vector4 (OLD)", "Actions/Math/Vectors")                                        \
    X(WrapFloatNode, "Wrap Float", "Actions/Math/Float")                                                               \
    X(WrapIntNode, "Wrap Int", "Actions/Math/Int")                                                                     \
    X(TrigonometryNode, "Trigonometry", "Actions/Math/Float")                                                          \
    X(VectorsFromQuaternionNode, "Vectors From Quaternion", "Actions/Math/Conversions")
#define GAME_DEFINE_VALUE_NODE_(Name, Friendly, Path)                                                                  \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Path);                                                                               \
    }
GAME_VALUE_NODE_META_(GAME_DEFINE_VALUE_NODE_)
#undef GAME_DEFINE_VALUE_NODE_
#undef GAME_VALUE_NODE_META_
QV_DEFINE_TYPE(Game::TypewriterNode, "", "TypewriterNode")
{
    DescribeNode(t, "Typewriter", "Actions/Variables/String");
    // Attributes hang on a method registration, so the getter is registered by hand here just to
    // carry its designer name.
    t.Method<&Game::TypewriterNode::get_CharacterTyped>("get_CharacterTyped")
        .Attr(&MetaFriendlyName::s_Type, "Character Typed");
    // Marks Update as the driven method; In only prepares the typing, and the characters come from
    // these later calls.
    t.Method<&Game::TypewriterNode::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);
}
QV_DEFINE_NESTED_DELEGATE(Game::TypewriterNode::Handler, "", "Handler", Game::TypewriterNode)
QV_DEFINE_TYPE(Game::WebNode, "", "WebNode") {}
QV_DEFINE_TYPE(Game::WebTextNode, "", "WebTextNode")
{
    DescribeNode(t, "Web Text", "Actions/Web/Download");
    t.Method<&Game::WebTextNode::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);
}
QV_DEFINE_TYPE(Game::WebTextureNode, "", "WebTextureNode")
{
    DescribeNode(t, "Web Texture", "Actions/Web/Download");
    t.Method<&Game::WebTextureNode::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);
}

namespace Game
{
using System::String;
using TarvoEngine::Rect;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

namespace
{
// Needs a text of at least one character: "abc" gives Substring(2), which is "c", while an empty
// text would ask for index -1.
qv::Ref<String> LastCharacter(qv::Ref<String> text)
{
    return text->Substring(text->Length() - 1);
}

// Edge by edge: left from left, right from right, top from top, bottom from bottom.
Rect SubtractEdges(Rect a, Rect b)
{
    // Subtracting edges subtracts the sizes too: left 5 and right 15 minus left 1 and right 3
    // gives 4 and 12, a width of 10 - 2 = 8.
    return Rect::MinMaxRect(a.get_xMin() - b.get_xMin(), a.get_yMin() - b.get_yMin(), a.get_xMax() - b.get_xMax(),
                            a.get_yMax() - b.get_yMax());
}
Rect FoldedEdges(const qv::Ref<qv::Array<Rect>>& rects)
{
    // The first rectangle is the starting value and the later ones are taken from it in order. One
    // rectangle comes back unchanged, and an empty array gives the zero rectangle, which changes
    // nothing when it is subtracted in turn.
    const int32_t n = rects->Length();
    if (n == 0)
        return Rect{};
    Rect folded = rects->Data()[0];
    for (int32_t i = 1; i < n; ++i)
        folded = SubtractEdges(folded, rects->Data()[i]);
    return folded;
}
Vector4 NegatedSum(const qv::Ref<qv::Array<Vector4>>& vectors)
{
    // Starts from zero and not from the first element, so even a single vector comes back negated:
    // x values 1 and 2 give -3. An empty array gives zero.
    Vector4 v{};
    for (const Vector4& each : *vectors)
        v = v - each;
    return v;
}

// The stepping loop keeps the exact bits of repeated subtraction; beyond this many steps a
// remainder takes over (single-precision steps stall for large values and would never end).
constexpr double kMaxWrapSteps = double(1 << 20);
} // namespace

void SplitStringNode::In(qv::Ref<String> target, qv::Ref<String> separator, System::StringSplitOptions splitOptions,
                         qv::Ref<qv::Array<qv::Ref<String>>>& resultList, int32_t& count)
{
    // The empty check comes first so that Contains is not asked about a null or empty separator.
    // "a,b,c" with "," gives three parts.
    if (!String::IsNullOrEmpty(separator) && target->Contains(separator))
        resultList = target->Split(separator, splitOptions);
    else
    {
        // Without a usable separator the list still holds one entry, target itself, so count is 1.
        // splitOptions plays no part on this path, and an empty target stays in the list.
        resultList = qv::Array<qv::Ref<String>>::New(1);
        resultList->Data()[0] = target;
    }
    count = resultList->Length();
}

void TrimStringNode::In(qv::Ref<String> target, TrimType trimType, qv::Ref<String> characters, qv::Ref<String>& result)
{
    // Null characters fail as the original's character array would.
    qv::Ref<qv::Array<char16_t>> set = characters->Length() == 0 ? nullptr : characters->ToCharArray();
    // With no characters given, Both uses the Trim without arguments, while the one-sided calls
    // receive the null set. A value other than Both or Start is handled as End.
    if (trimType == TrimType::Both)
        result = set.IsNull() ? target->Trim() : target->Trim(set);
    else if (trimType == TrimType::Start)
        result = target->TrimStart(set);
    else
        result = target->TrimEnd(set);
}

void StringToKeyCodeNode::In(qv::Ref<String> value, TarvoEngine::KeyCode defaultKey, TarvoEngine::KeyCode& target)
{
    const qv::TypeInfo* keys = qv::TypeOf<TarvoEngine::KeyCode>();
    // Has to run before enumEntries is read below.
    qv::EnsureDescribed(keys);
    const std::string name = System::Utf8OrEmpty(value);
    TarvoEngine::KeyCode found = defaultKey;
    // Names must match exactly, including case. The separate null test is needed because a null
    // value has become an empty name by now. The loop does not stop at a match, so the last
    // matching entry would win; with no match defaultKey stays.
    for (const qv::EnumEntry& entry : keys->enumEntries)
        if (!value.IsNull() && name == entry.name)
            found = TarvoEngine::KeyCode(entry.value);
    target = found;
}

void TextAssetToStringNode::In(qv::Ref<TarvoEngine::TextAsset> value, qv::Ref<String>& target, qv::Ref<String>& name)
{
    target = value->get_text();
    name = value->get_name();
}

void UnEscapeStringNode::In(qv::Ref<String> target, qv::Ref<String>& result)
{
    result = target.IsNull() ? String::Empty() : TarvoEngine::WWW::UnEscapeURL(target);
}

void TypewriterNode::RaiseFinished()
{
    RaiseEvent(Finished, this, [] { return System::EventArgs::get_Empty(); });
}

void TypewriterNode::In(qv::Ref<String> target, float delay, float skipDelay, qv::Ref<String>& output,
                        qv::Ref<String>& currentCharacter)
{
    // The whole state is reset before the new text is stored, so calling In during typing starts
    // over. Both outputs are emptied in the same call, and the first character appears with the
    // first Update.
    m_Out = true;
    m_Skipped = false;
    m_CharacterTyped = false;
    m_SkipRequested = false;
    m_Finished = false;
    m_Index = 0;
    m_Output = String::Empty();
    m_Current = String::Empty();
    output = m_Output;
    currentCharacter = m_Current;
    m_Delay = delay;
    m_SkipDelay = skipDelay;
    m_Text = target;
    if (target->Length() == 0)
    {
        RaiseFinished();
        return;
    }
    m_NextTime = TarvoEngine::Time::get_time() + delay;
    m_Running = true;
}

void TypewriterNode::Skip(qv::Ref<String> target, float, float skipDelay, qv::Ref<String>& output,
                          qv::Ref<String>& currentCharacter)
{
    m_SkipRequested = true;
    if (m_Running)
    {
        // Update finishes the job, not this call: m_Running stays set, and the event is raised
        // from there once the text is complete.
        m_Skipped = true;
        if (skipDelay <= 0)
        {
            m_NextTime = TarvoEngine::Time::get_time() + skipDelay;
            // Shows the full text at once; m_Output itself catches up in the next Update.
            output = target;
            currentCharacter = LastCharacter(m_Text);
        }
        else
        {
            // With a positive delay typing goes on, at the skip speed. m_NextTime is not touched,
            // so a character already scheduled keeps its time and the shorter step applies from
            // the one after it.
            output = m_Output;
            currentCharacter = m_Current;
        }
        return;
    }
    // Nothing is being typed, so the full text is handed out and the event raised within this
    // call, with no Update needed.
    output = target;
    currentCharacter = LastCharacter(target);
    m_Skipped = true;
    RaiseFinished();
}

// Moves one character from m_Text to the output. m_Index must be below the text's length;
// afterwards it equals the number of characters shown, which is what Update compares with the
// length.
void TypewriterNode::TypeNext()
{
    m_Current = m_Text->Substring(m_Index, 1);
    m_Output = m_Index == 0 ? m_Current : String::Concat(m_Output, m_Current);
    ++m_Index;
    m_CharacterTyped = true;
}

bool TypewriterNode::Update(qv::Ref<String>& output, qv::Ref<String>& currentCharacter)
{
    m_Out = false;
    m_Skipped = false;
    m_CharacterTyped = false;
    // Finishing takes two calls. The one that types the last character sets m_Finished and still
    // returns true; the next one raises the event and returns false. For "Hi" with delay 0.5, a
    // first Update at 10.0 types H, the first one after 10.5 types i, and the one after that
    // raises the event.
    if (m_Running && m_Finished)
    {
        // Cleared before the event is raised, so that a handler which calls In again does not have
        // its new run switched off on return.
        m_Running = false;
        RaiseFinished();
    }
    else if (m_Running && m_SkipRequested && m_SkipDelay <= 0)
    {
        m_Finished = true;
        m_Output = m_Text;
        m_Current = LastCharacter(m_Text);
        m_CharacterTyped = true;
        output = m_Output;
        currentCharacter = m_Current;
        return true;
    }
    else if (m_Running)
    {
        // Uses the skip delay stored by In; the one passed to Skip only chose what that call put
        // out.
        const float step = m_SkipRequested ? m_SkipDelay : m_Delay;
        const int32_t length = m_Text->Length();
        // The first character does not wait for the time set in In. The delay counts from here on.
        if (m_Index == 0)
        {
            TypeNext();
            if (length == 1)
                m_Finished = true;
            else
                m_NextTime = TarvoEngine::Time::get_time() + step;
        }
        const float now = TarvoEngine::Time::get_time();
        // The comparison is strict, so with a step of 0 the second character waits until the clock
        // has moved on. At most one character is typed here per call, however late the call comes.
        if (now > m_NextTime && !m_Finished)
        {
            TypeNext();
            if (m_Index >= length)
                m_Finished = true;
            else
                m_NextTime = now + step;
        }
    }
    output = m_Output;
    currentCharacter = m_Current;
    return m_Running;
}

void ShuffleListNode::In(qv::Ref<qv::Array<qv::Ref<System::Object>>> list,
                         qv::Ref<qv::Array<qv::Ref<System::Object>>>& shuffledList)
{
    const int32_t n = list->Length();
    // Drawing overwrites entries, so it works on this copy and list keeps its order.
    qv::Ref<qv::Array<qv::Ref<System::Object>>> copy = qv::Array<qv::Ref<System::Object>>::NewFrom(list.get(), n, n);
    qv::Ref<qv::Array<qv::Ref<System::Object>>> shuffled = qv::Array<qv::Ref<System::Object>>::New(n);
    int32_t remaining = n;
    for (int32_t i = 0; i < n; ++i)
    {
        // The drawn index has to lie below remaining, as the entries from there on are used up.
        // For A, B, C a first draw of 0 takes A, then C moves into slot 0 and the next draw is
        // between C and B.
        const int32_t drawn = TarvoEngine::Random::Range(0, remaining);
        shuffled->Data()[i] = copy->Data()[drawn];
        --remaining;
        // Fills the gap with the last unused entry, so each element is taken exactly once. If that
        // entry was the one drawn, it is copied onto itself.
        copy->Data()[drawn] = copy->Data()[remaining];
    }
    shuffledList = shuffled;
}

void SubtractFloatNode::In(float a, float b, float& result, int32_t& intResult)
{
    result = a - b;
    intResult = NodeMath::RoundToInt(result);
}

void SubtractIntNode::In(int32_t a, int32_t b, int32_t& result, float& floatResult)
{
    result = NodeMath::WrapSub(a, b);
    // Converted after the subtraction. A float holds whole numbers exactly up to 16777216, so
    // 16777217 arrives as 16777216 here while result keeps it.
    floatResult = float(result);
}

void SubtractRectNode::In(Rect a, Rect b, Rect& result)
{
    // Works on the stored corner and size. A larger b gives a negative width or height, which is
    // kept.
    result = Rect{a.m_XMin - b.m_XMin, a.m_YMin - b.m_YMin, a.m_Width - b.m_Width, a.m_Height - b.m_Height};
}

void SubtractRectOldNode::In(qv::Ref<qv::Array<Rect>> a, qv::Ref<qv::Array<Rect>> b, Rect& result)
{
    const Rect first = FoldedEdges(a);
    result = SubtractEdges(first, FoldedEdges(b));
}

void SubtractVector2Node::In(TarvoEngine::Vector2 a, TarvoEngine::Vector2 b, TarvoEngine::Vector2& result)
{
    result = a - b;
}

void SubtractVector3Node::In(Vector3 a, Vector3 b, Vector3& result)
{
    result = a - b;
}

void SubtractVector4Node::In(Vector4 a, Vector4 b, Vector4& result)
{
    result = a - b;
}

void SubtractVector4OldNode::In(qv::Ref<qv::Array<Vector4>> a, qv::Ref<qv::Array<Vector4>> b, Vector4& result)
{
    const Vector4 first = NegatedSum(a);
    result = first - NegatedSum(b);
}

float WrapValue(float target, float min, float max)
{
    // Bounds that are equal, reversed or not finite, and a target that is not finite, return
    // target unchanged. A range of zero would otherwise divide by zero below and give the loops a
    // step that goes nowhere.
    if (!(max > min) || !std::isfinite(target) || !std::isfinite(min) || !std::isfinite(max))
        return target;
    const float range = max - min;
    // Finite bounds can still overflow when subtracted: 3e38 minus -3e38 is infinite in single
    // precision.
    if (!std::isfinite(range))
        return target;
    float v = target;
    // Distance outside the bounds, measured in ranges: 25 in 0..10 gives 1.5, and a value within
    // the bounds gives 0.
    const double steps = v > max ? (double(v) - max) / range : v < min ? (double(min) - v) / range : 0.0;
    if (steps < kMaxWrapSteps)
    {
        // 25 in 0..10 goes to 15 and then 5. Stepping stops as soon as v is no longer above max,
        // so 20 ends on 10 and not on 0.
        while (v > max)
            v -= range;
        while (v < min)
            v += range;
        return v;
    }
    // Measured from min, so the remainder is an offset into the range. fmod keeps the sign of the
    // value, hence the added range: an offset of -3 in a range of 10 becomes 7.
    double r = std::fmod(double(v) - min, double(range));
    if (r < 0)
        r += range;
    // Narrowing to float may round past either end, so the result is clamped to the bounds.
    const float wrapped = float(min + r);
    return wrapped > max ? max : wrapped < min ? min : wrapped;
}

int32_t WrapValue(int32_t target, int32_t min, int32_t max)
{
    if (max <= min)
        return target;
    // Computed in 64 bits because the distance between two int32 bounds can reach 4294967295,
    // which does not fit in 32.
    const int64_t range = int64_t(max) - min;
    int64_t v = target;
    // The division rounds up to the number of whole ranges needed to get back to max or below. For
    // 25 in 0..10 that is (15 + 9) / 10 = 2, giving 5; for 20 it is 1, giving 10, so max itself is
    // a valid result.
    if (v > max)
        v -= (v - max + range - 1) / range * range;
    // The same from below: -3 in 0..10 needs (3 + 9) / 10 = 1 range and gives 7.
    if (v < min)
        v += (min - v + range - 1) / range * range;
    return int32_t(v);
}

void WrapFloatNode::In(float target, float min, float max, float& result, int32_t& intResult)
{
    result = WrapValue(target, min, max);
    // Rounds the wrapped value, not target, so both outputs describe the same number.
    intResult = NodeMath::RoundToInt(result);
}

void WrapIntNode::In(int32_t target, int32_t min, int32_t max, int32_t& result, float& floatResult)
{
    result = WrapValue(target, min, max);
    floatResult = float(result);
}

void TrigonometryNode::Acos(float input, float& output)
{
    // Angles are in radians throughout this node. Input outside -1..1 gives NaN, here and in Asin;
    // within it the result lies between 0 and pi.
    output = std::acos(input);
}
void TrigonometryNode::Asin(float input, float& output)
{
    output = std::asin(input);
}
void TrigonometryNode::Atan(float input, float& output)
{
    // Accepts any number; the result lies between -pi/2 and pi/2.
    output = std::atan(input);
}
void TrigonometryNode::Cos(float input, float& output)
{
    output = std::cos(input);
}
void TrigonometryNode::Sin(float input, float& output)
{
    output = std::sin(input);
}
void TrigonometryNode::Tan(float input, float& output)
{
    output = std::tan(input);
}

void VectorsFromQuaternionNode::In(TarvoEngine::Quaternion quaternion, Vector3& forwardVector, Vector3& upVector,
                                   Vector3& rightVector)
{
    // Rotates the three unit axes: forward is +Z, up is +Y and right is +X. The identity rotation
    // returns them unchanged.
    forwardVector = quaternion * Vector3{0, 0, 1};
    upVector = quaternion * Vector3{0, 1, 0};
    rightVector = quaternion * Vector3{1, 0, 0};
}

bool WebNode::Fetchable(qv::Ref<String> url)
{
    if (url.IsNull())
        return false;
    // Lowering the text first lets a scheme in capitals pass. Only the beginning is checked, so a
    // leading space or another scheme is refused.
    const qv::Ref<String> lower = url->ToLower();
    return lower->StartsWith(QV_STR(u"http://")) || lower->StartsWith(QV_STR(u"https://"));
}

void WebNode::Release()
{
    // May be called with no download present, and twice in a row: the reference is cleared after
    // Dispose, so one download is not disposed again.
    if (!m_Download.IsNull())
        m_Download->Dispose();
    m_Download = nullptr;
}

void WebNode::Start(qv::Ref<String> url, qv::Ref<TarvoEngine::WWWForm> formData, qv::Ref<String>& error)
{
    m_Out = true;
    m_Success = false;
    m_Error = false;
    m_Done = false;
    error = String::Empty();
    // The download this node started before is dropped (cancelled), not left running.
    Release();
    m_Refused = nullptr;
    if (!Fetchable(url))
    {
        // The refusal is stored, not reported at once: error is still empty after Start, and the
        // next Poll delivers this message the way it delivers a failed download.
        m_Refused = String::Concat(QV_STR(u"Only http and https addresses are downloaded, not \""),
                                   url.IsNull() ? String::Empty() : url, QV_STR(u"\""));
        return;
    }
    m_Download = formData.IsNull() ? qv::New<TarvoEngine::WWW>(url) : qv::New<TarvoEngine::WWW>(url, formData);
}

bool WebNode::Poll(qv::Ref<String>& error, bool& finished)
{
    m_Out = false;
    error = String::Empty();
    finished = false;
    // Must come before m_Download is touched, because the derived nodes release it as soon as Poll
    // reports finished.
    if (m_Done)
        return false;
    // A refused address has no m_Download, so this is settled before the download is asked whether
    // it is done.
    if (!m_Refused.IsNull())
    {
        m_Done = true;
        finished = true;
        error = m_Refused;
        m_Error = true;
        return true;
    }
    if (!m_Download->get_isDone())
        return true;
    // The finishing call returns true with finished set, and later ones return false. m_Success or
    // m_Error keeps its value until the next Start.
    m_Done = true;
    finished = true;
    const qv::Ref<String> text = m_Download->get_error();
    if (!String::IsNullOrEmpty(text))
    {
        error = text;
        m_Error = true;
    }
    else
        m_Success = true;
    return true;
}

void WebTextNode::In(qv::Ref<String> url, qv::Ref<TarvoEngine::WWWForm> formData, qv::Ref<String>& result,
                     qv::Ref<String>& error)
{
    Start(url, formData, error);
    result = String::Empty();
}

bool WebTextNode::Update(qv::Ref<String>& result, qv::Ref<String>& error)
{
    result = String::Empty();
    bool finished = false;
    const bool active = Poll(error, finished);
    // The text is read before Release clears the download. The success test also keeps a refused
    // address, which has no download, from reaching Download().
    if (finished && get_Success())
        result = Download()->get_text();
    // Runs after a failure as well, so a finished download is not held until the next In.
    if (finished)
        Release();
    return active;
}

void WebTextureNode::In(qv::Ref<String> url, qv::Ref<TarvoEngine::WWWForm> formData,
                        qv::Ref<TarvoEngine::Texture2D>& result, qv::Ref<String>& error)
{
    Start(url, formData, error);
    result = nullptr;
}

bool WebTextureNode::Update(qv::Ref<TarvoEngine::Texture2D>& result, qv::Ref<String>& error)
{
    result = nullptr;
    bool finished = false;
    const bool active = Poll(error, finished);
    // Same order as in WebTextNode: the texture is fetched first, then the download is released.
    // On a failure result stays null and error holds the reason.
    if (finished && get_Success())
        result = Download()->get_texture();
    if (finished)
        Release();
    return active;
}
} // namespace Game
