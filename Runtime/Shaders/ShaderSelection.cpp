// Choosing the program variants of a pass for a keyword set, with the error shader's first pass
// as the last resort.
#include "Runtime/Shaders/ShaderSelection.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"

namespace Pallastre
{
namespace
{
enum ShaderQueueChoice
{
    kQueueRelease,
    kQueueRecheck,
};

// The maximum of selection attempts before the error shader takes over.
const int kMaxSelectionAttempts = 10;
// The implementation kind of GLSL programs: they need a vertex variant to draw anything.
const int32_t kGlslProgramKind = 6;

void ClearOutputs(SubProgram* out[kShaderProgramStageCount])
{
    for (int s = 0; s < kShaderProgramStageCount; ++s)
        out[s] = nullptr;
}

// Fills the outputs from the first pass of the error shader, ignoring keywords, and queues
// follow-up work for the shader that failed. When the error shader has no usable pass it returns
// false with every output null and queues nothing.
bool UseErrorShader(Shader* shader, SubProgram* out[kShaderProgramStageCount], ShaderQueueChoice queue)
{
    ClearOutputs(out);
    Shader* errorShader = GetErrorShader();
    const RuntimeShader* runtime = errorShader != nullptr ? errorShader->GetRuntime() : nullptr;
    const SubShader* active = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (active == nullptr || active->passes.empty())
    {
        LogMessageOnce("The error shader is not available: a pass that cannot be drawn is skipped.", kLogModeError,
                       shader != nullptr ? shader->GetInstanceID() : 0);
        return false;
    }
    const Pass* first = active->passes[0];
    for (int s = 0; s < kShaderProgramStageCount; ++s)
    {
        const Program* program = first->state.programs[s];
        if (program == nullptr || program->GetSubProgramCount() == 0)
            continue;
        // Variant 0 is taken directly, without scoring or the unsupported list, so this step
        // cannot send the selection back into a retry. Stages without a program keep the null from
        // ClearOutputs.
        out[s] = program->GetSubProgramAt(0);
        out[s]->CreateGpuProgram();
    }
    if (queue == kQueueRecheck)
        Shader::QueueSupportRecheck(shader);
    else
        Shader::QueueRuntimeRelease(shader);
    return true;
}

// The selection stands unless a GLSL fragment variant came without a vertex variant.
bool FinalCheck(Shader* shader, SubProgram* out[kShaderProgramStageCount], ShaderQueueChoice queue)
{
    const SubProgram* fragment = out[2];
    const GpuProgram* program = fragment != nullptr ? fragment->GetGpuProgram() : nullptr;
    if (out[1] == nullptr && program != nullptr && program->m_ImplementationKind == kGlslProgramKind)
        return UseErrorShader(shader, out, queue);
    return true;
}
} // namespace

bool Pass::RecallSelection(const ShaderKeywordSet& keywords, SubProgram* out[kShaderProgramStageCount]) const
{
    // The reading half of a sequence lock whose writer is RememberSelection. A zero sequence means
    // there is no selection to recall for these keywords, and the outputs are left as they were.
    const uint32_t sequence = m_Selection.StandingSequence(keywords, GetVariantGeneration);
    if (sequence == 0)
        return false;
#pragma GCC unroll 6
    for (int s = 0; s < kShaderProgramStageCount; ++s)
        out[s] = m_Selection.variants[s].load(std::memory_order_acquire);
    // If the sequence moved during the copies, the pointers may mix two selections, so they are
    // dropped. Reading a variant with acquire makes the writer's earlier odd sequence visible
    // here, which is why a relaxed load is enough.
    if (m_Selection.sequence.load(std::memory_order_relaxed) == sequence)
        return true;
    ClearOutputs(out);
    return false;
}

void Pass::RememberSelection(const ShaderKeywordSet& keywords, uint32_t generation,
                             SubProgram* const out[kShaderProgramStageCount])
{
    // An even sequence means the memo is at rest and an odd one that it is being filled. Filling
    // takes it from 4 to 5 and then to 6, so a reader that started at 4 notices either step.
    uint32_t sequence = m_Selection.sequence.load(std::memory_order_relaxed);
    // Another thread filling it wins; this selection is simply not remembered.
    if ((sequence & 1) != 0 ||
        !m_Selection.sequence.compare_exchange_strong(sequence, sequence + 1, std::memory_order_acquire))
        return;
    for (int w = 0; w < 4; ++w)
        m_Selection.keywords[w].store(keywords.words[w], std::memory_order_release);
    m_Selection.generation.store(generation, std::memory_order_release);
    bool bound = true;
    for (int s = 0; s < kShaderProgramStageCount; ++s)
    {
        m_Selection.variants[s].store(out[s], std::memory_order_release);
        GpuProgram* program = out[s] != nullptr ? out[s]->GetGpuProgram() : nullptr;
        bound = bound && (out[s] == nullptr || program != nullptr);
        m_Selection.programs[s].store(program, std::memory_order_release);
        // The parameter list is replaced when the GPU program is created, so its address is
        // recorded only once the program exists.
        m_Selection.params[s].store(program != nullptr ? out[s]->GetParametersPtr() : nullptr,
                                    std::memory_order_release);
    }
    m_Selection.bound.store(bound, std::memory_order_release);
    // The release store comes last, so a reader that sees the new even number also sees the fields
    // written before it.
    m_Selection.sequence.store(sequence + 2, std::memory_order_release);
}

bool Pass::SelectPrograms(Shader* shader, SubProgram* out[kShaderProgramStageCount], const PassContext& context)
{
    return RecallSelection(context.keywords, out) || ChoosePrograms(shader, out, context);
}

// Asks each stage for its best variant and starts over when the device refuses one. After a
// refusal the unsupported variants are removed and the choice is repeated, until nothing is left
// to remove, render jobs forbid removal or the attempts run out.
bool Pass::ChoosePrograms(Shader* shader, SubProgram* out[kShaderProgramStageCount], const PassContext& context)
{
    const ShaderKeywordSet& keywords = context.keywords;
    // Read before choosing: a removal while choosing leaves the memo stale, never wrong.
    const uint32_t generation = GetVariantGeneration();
    ShaderKeywordSet fallback;
    int retries = 0;
    bool failed = false, unsupportedSeen = false;
    for (;;)
    {
        for (int stage = 0; stage < kShaderProgramStageCount; ++stage)
        {
            Program* program = state.programs[stage];
            if (program == nullptr)
            {
                out[stage] = nullptr;
                continue;
            }
            int status;
            out[stage] = program->GetSubProgram(keywords, &fallback, status);
            if (status != Program::kStatusUnsupported)
                continue;
            // A refusal in one stage rules out both sets in the others too, so that no stage goes
            // on with the keyword set its partner cannot run.
            for (Program* other : state.programs)
                if (other != nullptr)
                {
                    other->AddUnsupportedKeywords(keywords);
                    other->AddUnsupportedKeywords(fallback);
                }
            ClearOutputs(out);
            unsupportedSeen = true;
            // Setting the stage to -1 makes the loop's increment restart at stage 0. Refusals 1 to
            // 9 restart; the tenth sets failed and lets the loop go on to the remaining stages.
            // The count is kept across removal rounds, so it limits the whole call.
            if (++retries < kMaxSelectionAttempts)
                stage = -1;
            else
                failed = true;
        }
        if (!unsupportedSeen)
        {
            if (failed)
                return UseErrorShader(shader, out, kQueueRelease);
            // With a vertex variant, or no fragment one, the final check cannot turn to the error shader.
            if (out[1] != nullptr || out[2] == nullptr)
            {
                // Only a choice without any refusal in this call is remembered; one reached after
                // a refusal returns further down without touching the memo.
                RememberSelection(keywords, generation, out);
                return true;
            }
            return FinalCheck(shader, out, kQueueRelease);
        }
        for (Program* program : state.programs)
            if (program != nullptr)
                CollectUnsupported(*program);
        if (!HasUnsupportedVariants())
            return state.hasBrokenProgram || failed ? UseErrorShader(shader, out, kQueueRecheck)
                                                    : FinalCheck(shader, out, kQueueRecheck);
        if (context.jobifiedRendering)
        {
            // Render jobs may be using the variants: they stay.
            WarningString(
                "ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram can not "
                "be removed.");
            return state.hasBrokenProgram || failed ? UseErrorShader(shader, out, kQueueRecheck)
                                                    : FinalCheck(shader, out, kQueueRecheck);
        }
        // The outputs may point at variants this destroys, so they are not returned after it: the
        // error shader replaces them or the next round chooses every stage again.
        RemoveUnsupportedVariants();
        failed = failed || state.hasBrokenProgram;
        if (retries >= kMaxSelectionAttempts)
            return UseErrorShader(shader, out, kQueueRecheck);
    }
}
} // namespace Pallastre

bool SelectShaderPassPrograms(Shader* shader, int passIndex, Pallastre::SubProgram* out[kShaderProgramStageCount],
                              const PassContext& context)
{
    for (int s = 0; s < kShaderProgramStageCount; ++s)
        out[s] = nullptr;
    const Pallastre::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntime() : nullptr;
    const Pallastre::SubShader* active = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    // The sign is tested before the cast, because -1 as a size_t would be a huge index. With three
    // passes, 0 to 2 are accepted.
    if (active == nullptr || passIndex < 0 || static_cast<size_t>(passIndex) >= active->passes.size())
    {
        LogMessageOnce(shader == nullptr ? "A pass of a missing shader cannot be drawn; the draw is skipped."
                                         : "A pass of a shader without passes cannot be drawn; the draw is skipped.",
                       kLogModeError, shader != nullptr ? shader->GetInstanceID() : 0);
        return false;
    }
    return active->passes[static_cast<size_t>(passIndex)]->SelectPrograms(shader, out, context);
}
