#pragma once
// Muscle clip data written straight into a clip (dense frames one second apart, then constants),
// for tests that sample clips through the runtime.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinetra/ClipData.h"
#include "Runtime/Animation/Kinetra/ClipMuscleConstant.h"

#include <algorithm>
#include <new>
#include <vector>

struct AnimationClipTestAccess
{
    // A muscle clip whose curves are `dense` (frames x curves, one frame a second) then `constant`.
    static void GiveCurveData(AnimationClip& clip, uint32_t denseCurves, const std::vector<float>& dense,
                              const std::vector<float>& constant)
    {
        kinetra::memory::ChainedAllocator& allocator = clip.GetClipAllocator();
        clip.m_MuscleClip = clip.CreateDefaultMuscleClip(0);
        clip.m_MuscleClipSize = sizeof(ClipMuscleConstant);
        ClipMuscleConstant& muscles = *clip.m_MuscleClip;
        for (size_t i = 0; i < kMuscleCurveCount; ++i)
            muscles.m_IndexArray[i] = -1;
        Clip* data = new (allocator.Allocate(sizeof(Clip), alignof(Clip))) Clip();
        muscles.m_Clip.Set(data);
        data->m_DenseClip.m_CurveCount = denseCurves;
        data->m_DenseClip.m_FrameCount = denseCurves == 0 ? 0 : static_cast<int32_t>(dense.size() / denseCurves);
        data->m_DenseClip.m_SampleRate = 1.0f;
        ResizeOffsetArray(data->m_DenseClip.m_SampleArray, static_cast<uint32_t>(dense.size()), &allocator);
        std::copy(dense.begin(), dense.end(), data->m_DenseClip.m_SampleArray.data());
        ResizeOffsetArray(data->m_ConstantClip.data, static_cast<uint32_t>(constant.size()), &allocator);
        std::copy(constant.begin(), constant.end(), data->m_ConstantClip.data.data());
    }
};
