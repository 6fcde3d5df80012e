/*
 * Holds an animation clip's curves, events and muscle clip, answers timing and motion queries from
 * them, and moves them to and from stored form. The time range is computed on demand from the
 * muscle clip, curves and events, then cached until an edit or load resets it. Edits and loads
 * also notify dependents and, through one global hook, the animation states linked to the clip.
 * The muscle clip constant lives in the clip's own allocator, so the pointer has to be dropped
 * whenever that allocator is released. Reading validates the constant and upgrades older layouts
 * on the way.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Kinetra/Controller.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TypeRegistry.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace
{
// The pair (kInfinity, -kInfinity) means an empty range: min and max with the first finite time
// replace both ends. The same pair marks m_CachedRange as not computed.
const float kInfinity = std::numeric_limits<float>::infinity();
const uint32_t kNotEditable = kNotEditableMetaFlag;
// "m_Compressed" and "m_UseHighQualityCurve" are hidden in inspectors.
const uint32_t kHideInInspector = 0x10;

AnimationClip::ClipChangedHook g_ClipChangedHook = nullptr;

// Data stored under the older field names is read into the current ones, so a stored
// m_UseCompression value ends up in m_Compressed.
void RegisterAnimationClipRenames()
{
    RegisterFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterFieldRename("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

// Index of the muscle curve of that name, or -1.
int FindMuscleCurveIndex(const char* name)
{
    for (size_t i = 0; i < kMuscleCurveCount; ++i)
        if (strcmp(GetMuscleCurveName(i), name) == 0)
            return static_cast<int>(i);
    // The negative result also fails tests such as "index > 13", so callers need no separate check
    // for unknown names.
    return -1;
}

// A key without a type counts as not being the animator class, so curves whose class is unresolved
// are passed over instead of dereferenced.
bool IsAnimatorClass(const RuntimeClassKey& key)
{
    return key.type != nullptr && key.type->persistentTypeID == kAnimatorClassID;
}

// True for the version-tolerant reader when the stored data holds the field.
template <typename TF> bool IsFieldStored(TF& t, const char* name, const char* typeName)
{
    if constexpr (TF::IsVersionTolerant())
    {
        // Opens the field only to learn whether it exists. EndTransfer is called only after a
        // successful begin, which keeps the reader's nesting balanced for the real transfer that
        // follows.
        ConversionFunction converter = nullptr;
        const int r = t.BeginTransfer(name, typeName, &converter, 0);
        if (r != 0)
            t.EndTransfer();
        return r != 0;
    }
    else
        return true;
}

// Grows the range to cover the curve. Each end is tested by itself, so an infinite or NaN end is
// ignored while a finite one still counts.
template <typename Curve> void Widen(std::pair<float, float>& range, const Curve& curve)
{
    const std::pair<float, float> r = curve.GetTimeRange();
    if (std::isfinite(r.first))
        range.first = std::min(range.first, r.first);
    if (std::isfinite(r.second))
        range.second = std::max(range.second, r.second);
}

// Cuts each curve to start..end and appends the result to the target list, whose existing entries
// stay. Curves for which CutRange reports failure are left out entirely.
template <typename Record>
void CopyTransformCurves(const dynamic_array<Record>& from, dynamic_array<Record>& to, bool addLoopFrame, float start,
                         float end, float sampleRate)
{
    for (const Record& source : from)
    {
        Record made;
        if (!source.curve.CutRange(made.curve, start, end))
            continue;
        made.path = source.path;
        made.curve.m_RotationOrder = source.curve.m_RotationOrder;
        // Outside its keys the cut piece holds its end values, whatever wrap the source curve had.
        made.curve.SetPreInfinityInternal(kCurveWrapClamp);
        made.curve.SetPostInfinityInternal(kCurveWrapClamp);
        if (addLoopFrame)
        {
            // The closing key goes one frame after the cut length. With start 1, end 2 and 30
            // samples per second that is 1 + 1/30, about 1.033 s.
            made.curve.CloseLoop(end - start + 1.0f / sampleRate);
            // Resolved at compile time, so the vector curve types need not offer
            // AlignLastQuaternion.
            if constexpr (std::is_same_v<Record, QuaternionCurve>)
                made.curve.AlignLastQuaternion();
        }
        to.push_back(std::move(made));
    }
}
} // namespace

// The cached range starts out empty, so the first GetRange call computes it.
AnimationClip::AnimationClip(MemLabel label)
    : Motion(label), m_RotationCurves(kMemAnimation), m_EulerCurves(kMemAnimation), m_PositionCurves(kMemAnimation),
      m_ScaleCurves(kMemAnimation), m_FloatCurves(kMemAnimation), m_PPtrCurves(kMemAnimation), m_Events(kMemAnimation),
      m_ClipAllocator(4096, label), m_CachedRange(kInfinity, -kInfinity)
{
    m_Bounds.m_Center = Vector3f(0, 0, 0);
    m_Bounds.m_Extent = Vector3f(0, 0, 0);
}

AnimationClip::~AnimationClip()
{
    // The constant is not deleted on its own: its memory belongs to m_ClipAllocator and goes with
    // the release.
    m_MuscleClip = nullptr;
    m_ClipAllocator.Release();
}

// There is one hook for all clips. A later call replaces the earlier hook, and null removes it.
void AnimationClip::SetClipChangedHook(ClipChangedHook hook)
{
    g_ClipChangedHook = hook;
    NoteSeamInstalled("AnimationClip::SetClipChangedHook", hook != nullptr);
}

// Tells the hook that the states linked to this clip need attention. When the clip is going away
// the hook receives null in place of the clip, so states can let go of it.
void AnimationClip::NotifyStates(bool goingAway)
{
    if (g_ClipChangedHook != nullptr)
        g_ClipChangedHook(goingAway ? nullptr : this, &m_StateList);
    // The list head is reset only after the hook has had it, and also when no hook is installed,
    // so a dying clip keeps no link to its states.
    if (goingAway)
        m_StateList = StateListHead{};
}

// Needed after a change to anything GetRange reads: curves, events, sample rate, muscle clip or
// the legacy flag. Otherwise the old range keeps being returned.
void AnimationClip::InvalidateRange()
{
    m_CachedRange = {kInfinity, -kInfinity};
}

// States and dependents are told first, while the clip is still whole; the base class releases its
// part last.
void AnimationClip::ReleaseBeforeDestroy()
{
    NotifyStates(true);
    NotifyDependentsDeleted();
    Motion::ReleaseBeforeDestroy();
}

// The cached range is dropped before the states are notified, so a hook that asks for the range
// gets one computed from the loaded data.
void AnimationClip::OnAfterLoad(uint32_t mode)
{
    Motion::OnAfterLoad(mode);
    NotifyDependentsModified();
    InvalidateRange();
    NotifyStates(false);
}

void AnimationClip::SetName(const char* name)
{
    // The comparison must come before the base call, which replaces the old name. Null counts as
    // an empty name, and setting the same name again notifies nobody.
    const bool changed = strcmp(GetName(), name ? name : "") != 0;
    Motion::SetName(name);
    if (changed)
        NotifyDependentsModified();
}

// ---- Motion queries ---------------------------------------------------------------------------------------

float AnimationClip::GetAverageDuration()
{
    // Comes from the muscle clip alone. A clip that has only curves reports 0 here even though
    // GetRange gives its real extent.
    return HasMuscleClip() ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed()
{
    return HasMuscleClip() ? m_MuscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed()
{
    if (!HasMuscleClip())
        return Vector3f(0, 0, 0);
    const math::float3& s = m_MuscleClip->m_AverageSpeed;
    return Vector3f(s.x, s.y, s.z);
}

// Raises the linear speed by the square of half the angular speed. Speed 2 with angular speed 1
// gives 2 * (1 + 0.25) = 2.5; without turning the result is the plain speed.
float AnimationClip::GetApparentSpeed()
{
    const Vector3f v = GetAverageSpeed();
    const double speed = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    const double turn = double(GetAverageAngularSpeed()) * 0.5;
    return static_cast<float>(speed * (1.0 + turn * turn));
}

// A clip is human when an animator curve or binding has a muscle index of 14 or more; indices 0 to
// 13 alone do not count. Float curves are searched by name, and the bindings only when a muscle
// clip exists.
bool AnimationClip::IsHumanMotion()
{
    for (const FloatCurve& curve : m_FloatCurves)
        if (IsAnimatorClass(curve.classID) && FindMuscleCurveIndex(curve.attribute.c_str()) > 13)
            return true;
    if (HasMuscleClip())
        for (const GenericBinding& binding : m_ClipBindingConstant.genericBindings)
            if (binding.typeID == kAnimatorClassID && binding.attribute > 13)
                return true;
    return false;
}

bool AnimationClip::IsLooping()
{
    // Only the muscle clip's loop flag counts; m_WrapMode has no influence on this answer.
    return HasMuscleClip() && m_MuscleClip->m_LoopTime;
}

// A clip is a motion with a single leaf, so the list holds just its own instance ID.
dynamic_array<int32_t> AnimationClip::GetAnimationClips() const
{
    dynamic_array<int32_t> clips(kMemTempAlloc);
    clips.push_back(GetInstanceID());
    return clips;
}

// Number of float curves one transform binding takes up: four for attribute 2, three for 1, 3 and
// 4, and one for any other value.
int AnimationClip::GetTransformBindingCurveCount(uint32_t attribute)
{
    switch (attribute)
    {
    case 2:
        return 4;
    case 1:
    case 3:
    case 4:
        return 3;
    default:
        return 1;
    }
}

// ---- range and curve operations ---------------------------------------------------------------------------

std::pair<float, float> AnimationClip::GetRange()
{
    // Either end differing from the empty marker means the range was already computed.
    if (m_CachedRange.first != kInfinity || m_CachedRange.second != -kInfinity)
        return m_CachedRange;
    std::pair<float, float> range(kInfinity, -kInfinity);
    // A non-legacy clip starts from its muscle clip's times, and the curves and events below can
    // only widen that. A legacy clip ignores the muscle clip here.
    if (!m_Legacy && HasMuscleClip())
        range = {m_MuscleClip->m_StartTime, m_MuscleClip->m_StopTime};
    for (const QuaternionCurve& c : m_RotationCurves)
        Widen(range, c.curve);
    for (const Vector3Curves* list : {&m_EulerCurves, &m_PositionCurves, &m_ScaleCurves})
        for (const Vector3Curve& c : *list)
            Widen(range, c.curve);
    for (const FloatCurve& c : m_FloatCurves)
        Widen(range, c.curve);
    // A reference curve holds its last value for one more frame.
    for (const PPtrCurve& c : m_PPtrCurves)
    {
        // front() and back() need at least one key.
        if (c.curve.empty())
            continue;
        // At 30 samples per second, a last key at 1.0 s extends the range to about 1.033 s.
        const float first = c.curve.front().time, last = c.curve.back().time + 1.0f / m_SampleRate;
        if (std::isfinite(first))
            range.first = std::min(range.first, first);
        if (std::isfinite(last))
            range.second = std::max(range.second, last);
    }
    if (!m_Events.empty())
    {
        // Only the first and last events are looked at, which relies on m_Events being sorted by
        // time. Curves spanning 0.5 to 2 with a last event at 3 give 0.5 to 3.
        if (std::isfinite(m_Events.front().time))
            range.first = std::min(range.first, m_Events.front().time);
        if (std::isfinite(m_Events.back().time))
            range.second = std::max(range.second, m_Events.back().time);
    }
    // With nothing to measure the clip gets a one second range. This replaces the empty marker, so
    // the fallback is cached as well.
    if (range.first == kInfinity && range.second == -kInfinity)
        range = {0.0f, 1.0f};
    m_CachedRange = range;
    return range;
}

// Removes every curve list and the muscle clip but keeps the events, which still count in GetRange
// afterwards.
void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_EulerCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    Cleanup(true);
}

// With false, the clip's data stays and only the notifications and the range reset happen, which
// suits a change already made to the curves.
void AnimationClip::Cleanup(bool releaseMuscleClip)
{
    if (releaseMuscleClip)
    {
        // The pointer and size are cleared together with the allocator's release, since the
        // constant's memory is gone after it.
        m_MuscleClip = nullptr;
        m_MuscleClipSize = 0;
        m_ClipAllocator.Release();
        m_ClipBindingConstant.genericBindings.clear();
        m_ClipBindingConstant.genericBindings.shrink_to_fit();
        m_ClipBindingConstant.pptrCurveMapping.clear();
        m_ClipBindingConstant.pptrCurveMapping.shrink_to_fit();
    }
    NotifyDependentsModified();
    InvalidateRange();
    NotifyStates(false);
}

// Appends the part between a and b, given in either order, to the destination's curves. Reference
// curves and events are not copied, and the loop frame length comes from the source's sample rate.
void AnimationClip::CopyCurveRange(const AnimationClip& source, AnimationClip& destination, bool addLoopFrame, float a,
                                   float b)
{
    const float start = std::min(a, b), end = std::max(a, b);
    const float rate = source.m_SampleRate;
    CopyTransformCurves(source.m_RotationCurves, destination.m_RotationCurves, addLoopFrame, start, end, rate);
    CopyTransformCurves(source.m_EulerCurves, destination.m_EulerCurves, addLoopFrame, start, end, rate);
    CopyTransformCurves(source.m_PositionCurves, destination.m_PositionCurves, addLoopFrame, start, end, rate);
    CopyTransformCurves(source.m_ScaleCurves, destination.m_ScaleCurves, addLoopFrame, start, end, rate);
    // Float curves have their own loop because they carry an attribute, class and script and have
    // no rotation order to copy.
    for (const FloatCurve& from : source.m_FloatCurves)
    {
        FloatCurve made;
        if (!from.curve.CutRange(made.curve, start, end))
            continue;
        made.attribute = from.attribute;
        made.path = from.path;
        made.classID = from.classID;
        made.script = from.script;
        made.curve.SetPreInfinityInternal(kCurveWrapClamp);
        made.curve.SetPostInfinityInternal(kCurveWrapClamp);
        if (addLoopFrame)
            made.curve.CloseLoop(end - start + 1.0f / rate);
        destination.m_FloatCurves.push_back(std::move(made));
    }
    destination.InvalidateRange();
}

// Fills one output entry per rotation curve, at the same index. Curves with negative times are
// still converted; the message appears at most once per call, however many curves are affected.
void AnimationClip::BuildCompressedRotationCurves(dynamic_array<CompressedAnimationCurve>& out) const
{
    out.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const AnimationCurveQuat& curve = m_RotationCurves[i].curve;
        out[i].FromRotationCurve(m_RotationCurves[i]);
        // The small tolerance keeps a first key that is below zero only through rounding from
        // raising the message.
        if (!warned && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001f)
        {
            warned = true;
            LogMessageFormat(__FILE_NAME__, __LINE__, kLogModeLog, GetInstanceID(),
                             "Animation Clip %s contains negative time keys. This may cause your animation to look "
                             "wrong, as negative time keys are not supported in compressed animation clips!",
                             GetName());
        }
    }
}

void AnimationClip::RestoreRotationCurves(const dynamic_array<CompressedAnimationCurve>& compressed)
{
    // Replaces the whole list. A curve that fails to decode is reported and the rest are still
    // restored, so indices keep matching the compressed input.
    m_RotationCurves.resize(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
        if (!compressed[i].ToRotationCurve(m_RotationCurves[i]))
            ErrorFormatObject(GetInstanceID(),
                              "Animation Clip %s has a corrupt compressed rotation curve '%s'; it is left empty",
                              GetName(), compressed[i].m_Path.c_str());
}

// ---- the muscle clip --------------------------------------------------------------------------------------

ClipMuscleConstant* AnimationClip::CreateDefaultMuscleClip(uint64_t reserveHint)
{
    // Reserving first lets the constant and the data its transfer allocates later share one block
    // when the hint is large enough. The result is null if the allocation fails, and callers must
    // handle that.
    m_ClipAllocator.Reserve(static_cast<size_t>(reserveHint));
    void* memory = m_ClipAllocator.Allocate(sizeof(ClipMuscleConstant), alignof(ClipMuscleConstant));
    return memory ? new (memory) ClipMuscleConstant() : nullptr;
}

// Accepts a missing muscle clip as valid. A corrupt one is reported and dropped with its memory,
// so later queries see a clip without muscle data instead of reading bad values.
void AnimationClip::ValidateLoadedMuscleClip()
{
    if (m_MuscleClip == nullptr)
        return;
    core::string reason;
    if (ValidateClipMuscleConstant(*m_MuscleClip, reason))
        return;
    ErrorFormatObject(GetInstanceID(), "Animation Clip %s has a corrupt muscle clip (%s); it was dropped", GetName(),
                      reason.c_str());
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.Release();
}

// Takes a constant expected to live in m_ClipAllocator, as both the size and a rejected constant's
// release go through that allocator. Returns false only when a non-null constant fails validation;
// passing null clears the clip and succeeds.
bool AnimationClip::SetMuscleClip(ClipMuscleConstant* constant)
{
    m_MuscleClip = constant;
    // The stored size is the first block's hint when read back.
    const size_t reserved = m_ClipAllocator.GetReservedBytes();
    // The size is held to 1..0xFFFFFF for a real constant, so 0 is left to mean that there is
    // none.
    m_MuscleClipSize = constant == nullptr ? 0 : uint32_t(reserved > 0xFFFFFFu ? 0xFFFFFFu : (reserved ? reserved : 1));
    ValidateLoadedMuscleClip();
    InvalidateRange();
    return m_MuscleClip != nullptr || constant == nullptr;
}

template <typename TransferFunction> void AnimationClip::TransferMuscleClip(TransferFunction& transfer)
{
    // The size comes first because a reader needs it to reserve memory before the constant itself
    // arrives. A pass that only remaps references stops after it.
    transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsWriting())
            if (m_MuscleClip == nullptr)
            {
                // The stored size is only a hint for one block: never more than the data could fill.
                uint64_t cap = sizeof(ClipMuscleConstant) + 1024;
                if constexpr (TransferFunction::IsReading())
                {
                    CachedBlockReader& cursor = transfer.GetCursor();
                    // While reading, the limit grows by the bytes left in the data. A stated size
                    // of 1,000,000 with 5,000 bytes left reserves sizeof(ClipMuscleConstant) +
                    // 1024 + 5,000 bytes.
                    cap += cursor.RemainingFrom(cursor.GetPosition());
                }
                if (m_MuscleClipSize > cap)
                    ErrorFormatObject(GetInstanceID(),
                                      "Animation Clip %s states a muscle clip of %u bytes, more than its data can "
                                      "hold; %u bytes are reserved",
                                      GetName(), m_MuscleClipSize, static_cast<unsigned>(cap));
                m_MuscleClip = CreateDefaultMuscleClip(std::min<uint64_t>(m_MuscleClipSize, cap));
            }
        void* previous = transfer.GetUserData();
        // Nested transfers find the clip's allocator through the user data, which puts the
        // constant's variable-sized parts beside it. The previous value is put back afterwards for
        // the fields that follow.
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&m_ClipAllocator));
        if (m_MuscleClip != nullptr)
            transfer.Transfer(*m_MuscleClip, "m_MuscleClip");
        else
        {
            // With no constant, a temporary one is walked instead, so the field is still visited
            // and the stream position stays right for what follows.
            ClipMuscleConstant layout;
            transfer.Transfer(layout, "m_MuscleClip");
        }
        transfer.SetUserData(previous);
        if constexpr (TransferFunction::IsReading())
            ValidateLoadedMuscleClip();
    }
}

// ---- the stored form ---------------------------------------------------------------------------------------

template <typename TransferFunction> void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    using Compressed = dynamic_array<CompressedAnimationCurve>;
    // Both fields are visited in either mode to keep the layout the same; the one not in use is
    // transferred as an empty list. m_Compressed must therefore be known before this runs.
    if (!m_Compressed)
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kNotEditable);
        Compressed unused(kMemTempAlloc);
        transfer.Transfer(unused, "m_CompressedRotationCurves", kNotEditable);
        return;
    }
    // A local list stands in here, so reading a compressed clip does not overwrite
    // m_RotationCurves with the empty raw field.
    QuaternionCurves unused(kMemTempAlloc);
    transfer.Transfer(unused, "m_RotationCurves", kNotEditable);
    if (transfer.GetFlags() & kSkipCompressedRotationCurves)
        return;
    Compressed compressed(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
        BuildCompressedRotationCurves(compressed);
    // Checked before the transfer because a missing field and an empty list look alike afterwards.
    // Restoring from a missing field would resize m_RotationCurves to zero and lose its curves.
    const bool stored = IsFieldStored(transfer, "m_CompressedRotationCurves", "vector");
    transfer.Transfer(compressed, "m_CompressedRotationCurves", kNotEditable);
    if constexpr (TransferFunction::IsReading())
        if (stored)
            RestoreRotationCurves(compressed);
}

template <typename TransferFunction> void AnimationClip::ConvertOldLayout(TransferFunction& transfer)
{
    // For non-human clips up to version 4, animator curves on the motion channels move to the root
    // channels, for example "MotionT.x" becomes "RootT.x". Human clips keep their names.
    if (transfer.IsVersionSmallerOrEqual(4) && !IsHumanMotion())
    {
        static const char* const kRenames[][2] = {
            {"MotionT.x", "RootT.x"}, {"MotionT.y", "RootT.y"}, {"MotionT.z", "RootT.z"}, {"MotionQ.x", "RootQ.x"},
            {"MotionQ.y", "RootQ.y"}, {"MotionQ.z", "RootQ.z"}, {"MotionQ.w", "RootQ.w"}};
        for (FloatCurve& curve : m_FloatCurves)
            if (IsAnimatorClass(curve.classID))
                for (const auto& rename : kRenames)
                    if (strcmp(curve.attribute.c_str(), rename[0]) == 0)
                    {
                        curve.attribute = rename[1];
                        break;
                    }
    }
    if (transfer.IsVersionSmallerOrEqual(5))
    {
        // Without the field the clip was made for the legacy component.
        int32_t animationType = 1;
        transfer.Transfer(animationType, "m_AnimationType");
        // Up to version 5 this overrides the m_Legacy value transferred earlier: a stored type of
        // 1 gives a legacy clip, any other value a non-legacy one.
        m_Legacy = animationType == 1;
    }
}

// The order of calls is the stored layout and must stay the same for reading and writing. Some
// steps also depend on earlier ones: the rotation curves on m_Compressed, the old layout
// conversion on the float curves.
template <typename TransferFunction> void AnimationClip::Transfer(TransferFunction& transfer)
{
    Motion::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Legacy, "m_Legacy");
    transfer.Transfer(m_Compressed, "m_Compressed", kHideInInspector);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kHideInInspector);
    // Pads after the three flags so that the next field starts on an aligned position.
    transfer.Align();
    // A pass that only remaps references skips the four transform curve lists, whose contents are
    // keys and paths, but still visits the float curves, which carry a script, and the reference
    // curves.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        TransferRotationCurves(transfer);
        transfer.Transfer(m_EulerCurves, "m_EulerCurves", kNotEditable);
        transfer.Transfer(m_PositionCurves, "m_PositionCurves", kNotEditable);
        transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kNotEditable);
    }
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kNotEditable);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kNotEditable);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Bounds, "m_Bounds");
    // Runs after m_Legacy and the float curves have been read, since it rewrites both.
    if constexpr (TransferFunction::IsVersionTolerant())
        ConvertOldLayout(transfer);
    TransferMuscleClip(transfer);
    transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    transfer.Transfer(m_Events, "m_Events", kNotEditable);
    // A range cached before the read would describe the old curves and events.
    if constexpr (TransferFunction::IsReading())
        InvalidateRange();
}

TARVO_IMPLEMENT_TRANSFERS(AnimationClip)

void RegisterAnimationClasses()
{
    // Motion comes first because the clip's record names it as its base class. The clip's field
    // renames are handed over as a callback in that record.
    RegisterMotionClass();
    CompleteNativeClass({&TypeContainer<AnimationClip>::rtti, TypeOf<Motion>(), "AnimationClip", "", 74,
                         sizeof(AnimationClip), &ProduceObjectOfClass<AnimationClip>, false, false,
                         &RegisterAnimationClipRenames, nullptr, nullptr});
    RegisterAnimationComponentClass();
    RegisterAvatarClass();
    RegisterAnimatorClass();
    RegisterAnimatorControllerClasses();
    // Stored controller constants keep their old field names readable.
    kinetra::RegisterControllerFieldRenames();
}
