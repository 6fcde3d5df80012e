/*
 * Checks that a muscle clip constant can be evaluated without reading outside its arrays, and sets
 * up and queries its muscle index table. ValidateClipMuscleConstant first walks the key stream and
 * compares the dense sample count, then uses the resulting curve total to bound the index table
 * and the per-curve arrays. The sampling code indexes with these values directly, so the check
 * belongs before evaluation.
 */
#include "Runtime/Animation/Kinetra/ClipMuscleConstant.h"

#include "Runtime/Animation/Kinetra/HumanTraits.h"

#include <cmath>
#include <cstring>

namespace
{
// Both ends of the range are included, so 0 to 6 covers seven curves.
bool AnyDriven(const FixedArray<int32_t, kMuscleCurveCount>& indices, size_t first, size_t last)
{
    for (size_t i = first; i <= last; ++i)
        if (indices[i] != -1)
            return true;
    return false;
}

// Frames well-formed, every key's curve below the streamed count, times not decreasing.
bool ValidateKeyStream(const StreamedClip& streamed, core::string& reason)
{
    const uint32_t* words = streamed.data.data();
    const uint64_t count = streamed.data.size();
    // Positions and key counts are 64-bit, so that five times a 32-bit key count cannot wrap round
    // and pass the size test.
    uint64_t pos = 0;
    float previous = -INFINITY;
    while (pos < count)
    {
        if (count - pos < 2)
        {
            reason = "a key-stream frame is cut short";
            return false;
        }
        float time;
        memcpy(&time, &words[pos], 4);
        const uint64_t keys = words[pos + 1];
        // A NaN time fails this form of the test as well. Equal times pass, and so does the
        // infinite stop frame that BuildClip writes.
        if (!(time >= previous))
        {
            reason = "key-stream frame times decrease";
            return false;
        }
        previous = time;
        pos += 2;
        // The count is tested before any key is read: with 10 words left, 2 keys fit and 3 would
        // need 15.
        if (keys * 5 > count - pos)
        {
            reason = "a key-stream frame holds more keys than the stream";
            return false;
        }
        // The loop also carries the position past the keys, to the head of the next frame.
        for (uint64_t k = 0; k < keys; ++k, pos += 5)
            if (words[pos] >= streamed.curveCount)
            {
                reason = "a key names a curve past the streamed curve count";
                return false;
            }
    }
    return true;
}
} // namespace

const char* GetMuscleCurveName(size_t index)
{
    return index < kMuscleCurveCount ? kinetra::HumanCurveNames()[index].m_Name.c_str() : nullptr;
}

ClipMuscleConstant::ClipMuscleConstant()
{
    // -1 means that no curve drives the muscle; 0 would name the clip's first curve.
    for (size_t i = 0; i < kMuscleCurveCount; ++i)
        m_IndexArray[i] = -1;
}

bool ClipMuscleConstant::HasMotionCurves() const
{
    return AnyDriven(m_IndexArray, 0, 6);
}

bool ClipMuscleConstant::HasRootCurves() const
{
    return AnyDriven(m_IndexArray, 7, 13);
}

bool ValidateClipMuscleConstant(const ClipMuscleConstant& constant, core::string& reason)
{
    // Curve offsets of the slot maps built from a clip are 16-bit.
    const uint64_t kMaxCurves = 65534;
    // Clip times come from the range; sampling needs them to be numbers.
    if (!std::isfinite(constant.m_StartTime) || !std::isfinite(constant.m_StopTime))
    {
        reason = "the clip's start or stop time is not a number";
        return false;
    }
    const Clip* clip = constant.m_Clip.Get();
    // Without a clip the total stays 0, so every index must be -1 and both per-curve arrays must
    // be empty.
    uint64_t total = 0;
    if (clip != nullptr)
    {
        if (!ValidateKeyStream(clip->m_StreamedClip, reason))
            return false;
        const DenseClip& dense = clip->m_DenseClip;
        // A negative frame count has to be caught before the cast to unsigned below.
        if (dense.m_FrameCount < 0 || (dense.m_CurveCount > 0 && dense.m_FrameCount < 1))
        {
            reason = "the dense clip has no frames for its curves";
            return false;
        }
        if (uint64_t(dense.m_FrameCount) * dense.m_CurveCount != dense.m_SampleArray.size())
        {
            reason = "the dense samples are not frames x curves";
            return false;
        }
        total = clip->GetCurveCount();
    }
    if (total > kMaxCurves)
    {
        reason = "the clip has more than 65534 curves";
        return false;
    }
    for (size_t i = 0; i < kMuscleCurveCount; ++i)
        if (constant.m_IndexArray[i] < -1 || int64_t(constant.m_IndexArray[i]) >= int64_t(total))
        {
            reason = "a muscle index lies outside the clip's curves";
            return false;
        }
    // Both arrays may be left out, as the readers have a fallback for that, but a partly filled
    // one is refused.
    const uint64_t deltas = constant.m_ValueArrayDelta.size();
    const uint64_t pose = constant.m_ValueArrayReferencePose.size();
    if ((deltas != 0 && deltas != total) || (pose != 0 && pose != total))
    {
        reason = "a per-curve array does not match the clip's curves";
        return false;
    }
    return true;
}
