/*
 * Turns the tags of a loaded shader into the choices rendering needs: pass types and flags, the
 * sub-shader for each render path, and the draw queue. UpdateTypeAndFlags has to run on a pass
 * before SubShader::Analyse, which folds pass types into a path mask; RuntimeShader::PostLoad then
 * analyses the sub-shaders and picks among them by mask, LOD limit and pipeline name. Passes and
 * programs are reference counted, so sub-shaders can share passes, and a pass gives its programs
 * back when it dies. Keyword sets the device cannot run are gathered under a lock as programs are
 * attached, and their variants are trimmed later.
 */
#include "Runtime/Shaders/RuntimeShader.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstring>

namespace Pallastre
{
namespace
{
// Indexed by ShaderPassType, so the order must follow that enum. The names are in upper case
// because they are turned into tag IDs and compared with tag values by ID.
const char* const kPassTypeNames[kPassTypeCount] = {
    "ALWAYS",       "VERTEX",       "VERTEXLM",        "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",    "PREPASSBASE",
    "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED",     "META",        "MOTIONVECTORS", "NEVEREXECUTED",
};
// Parallel to kPassTypeNames. Both lightmapped vertex types share path 1, and -1 marks types that
// belong to no path, such as shadow casters and meta passes.
const int kPassTypeRenderPaths[kPassTypeCount] = {-1, 0, 1, 1, 2, 2, 3, 3, -1, -1, 4, -1, 5, -1};

struct RenderQueueName
{
    const char* name;
    int32_t value;
};
// ParseRenderQueue matches these as prefixes, so no name here may be the beginning of another.
const RenderQueueName kRenderQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000},
};

std::atomic<int32_t> g_GlobalMaximumLOD{INT_MAX};

// Tells a tag that is absent from one that is present, whatever its value ID.
bool HasTag(const ShaderTagMap& tags, int32_t tag)
{
    return tags.tags.find(tag) != tags.tags.end();
}

// Whether the tag's value, upper-cased, contains `word`.
bool TagValueContains(const ShaderTagMap& tags, int32_t tag, const char* word)
{
    if (!HasTag(tags, tag))
        return false;
    core::string value(ShaderTagRegistry::GetName(tags.Get(tag)));
    for (size_t i = 0; i < value.size(); ++i)
        if (value[i] >= 'a' && value[i] <= 'z')
            value[i] = static_cast<char>(value[i] - 32);
    return strstr(value.c_str(), word) != nullptr;
}

// One variant with any of the three keywords enabled is enough. Null is accepted because callers
// pass program slots that may be empty.
bool ProgramUsesShadowKeywords(const Program* program)
{
    if (program == nullptr)
        return false;
    for (size_t i = 0; i < program->GetSubProgramCount(); ++i)
    {
        const ShaderKeywordSet& k = program->GetKeywordSetAt(i);
        if (k.IsEnabled(5) || k.IsEnabled(6) || k.IsEnabled(7))
            return true;
    }
    return false;
}

const char* ShaderNameForMessages(const Shader* shader)
{
    return shader != nullptr ? shader->GetName() : "Unknown";
}

// The "QUEUE" value of `tags` into `queue`; an unknown value is reported and leaves `queue`.
void ReadQueueTag(const ShaderTagMap& tags, const Shader* shader, int32_t& queue)
{
    if (!HasTag(tags, kShaderTagQueue))
        return;
    const char* text = ShaderTagRegistry::GetName(tags.Get(kShaderTagQueue));
    // Only written when parsing succeeds, so `queue` keeps the caller's default on the error
    // branch.
    int32_t value;
    if (ParseRenderQueue(text, value))
        queue = value;
    else
        ErrorFormatObject(shader != nullptr ? shader->GetInstanceID() : 0, "Shader %s uses undefined Queue: '%s'",
                          ShaderNameForMessages(shader), text);
}

// A sub-shader needs at least one pass and a LOD no higher than the limit: with a limit of 200,
// LOD 200 passes and LOD 300 does not. One without a pipeline tag fits any pipeline; a tagged one
// must match the current name exactly.
bool IsUsableSubShader(const SubShader& sub, int32_t lodLimit)
{
    if (sub.passCount < 1 || sub.lod > lodLimit)
        return false;
    if (!HasTag(sub.tags, kShaderTagRenderPipeline))
        return true;
    return GetCurrentRenderPipelineName() == ShaderTagRegistry::GetName(sub.tags.Get(kShaderTagRenderPipeline));
}
} // namespace

int GetPassTypeRenderPath(int passType)
{
    return passType >= 0 && passType < kPassTypeCount ? kPassTypeRenderPaths[passType] : -1;
}

int32_t GetPassTypeTagID(int passType)
{
    // Built on the first call and kept, so the names are looked up once; the language makes this
    // initialisation thread-safe.
    static const auto ids = []
    {
        std::array<int32_t, kPassTypeCount> a{};
        for (int t = 0; t < kPassTypeCount; ++t)
            a[static_cast<size_t>(t)] = ShaderTagRegistry::GetID(kPassTypeNames[t]);
        return a;
    }();
    return passType >= 0 && passType < kPassTypeCount ? ids[static_cast<size_t>(passType)] : 0;
}

// Yields the base value plus an optional offset: "Transparent+1" gives 3001 and "AlphaTest-50"
// gives 2400. `out` is left untouched when the result is false.
bool ParseRenderQueue(const char* text, int32_t& out)
{
    if (text == nullptr)
        return false;
    core::string upper(text);
    for (size_t i = 0; i < upper.size(); ++i)
        if (upper[i] >= 'a' && upper[i] <= 'z')
            upper[i] = static_cast<char>(upper[i] - 32);
    for (const RenderQueueName& q : kRenderQueueNames)
    {
        const size_t n = strlen(q.name);
        if (upper.size() < n || memcmp(upper.c_str(), q.name, n) != 0)
            continue;
        if (upper.size() == n)
        {
            out = q.value;
            return true;
        }
        // A base-10 offset: leading spaces and a sign, then at least one digit. Saturated so that an
        // overlong number cannot overflow; the sum is clamped to the int range.
        const char* p = upper.c_str() + n;
        // Spaces may stand before the sign but not after it: "Geometry +5" gives 2005, while
        // "Geometry+ 5" is rejected at the digit check.
        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            ++p;
        bool negative = false;
        if (*p == '+' || *p == '-')
            negative = *p++ == '-';
        if (*p < '0' || *p > '9')
            continue;
        int64_t offset = 0;
        // Digits past the bound are still consumed but no longer added. The offset stays below
        // about 1.1e13, so neither the multiplication nor the 64-bit sum below can overflow. Text
        // after the digits is ignored.
        for (; *p >= '0' && *p <= '9'; ++p)
            if (offset < (int64_t(1) << 40))
                offset = offset * 10 + (*p - '0');
        const int64_t sum = q.value + (negative ? -offset : offset);
        out = static_cast<int32_t>(sum < INT_MIN ? INT_MIN : sum > INT_MAX ? INT_MAX : sum);
        return true;
    }
    return false;
}

int32_t GetGlobalMaximumLOD()
{
    return g_GlobalMaximumLOD.load(std::memory_order_relaxed);
}

// Storing a limit chooses nothing by itself; PostLoad reads it when it runs, and only for shaders
// whose maximumLOD is -1.
void SetGlobalMaximumLODValue(int32_t value)
{
    g_GlobalMaximumLOD.store(value, std::memory_order_relaxed);
}

const core::string& GetCurrentRenderPipelineName()
{
    static const core::string none;
    return none;
}

// Pass

Pass::Pass(int passKind) : kind(passKind) {}

// Gives back the references AttachProgram took.
Pass::~Pass()
{
    for (Program*& program : state.programs)
        if (program != nullptr)
        {
            program->Release(kMemShader);
            program = nullptr;
        }
}

// The count starts at 1 for the creator. It is a plain integer, so calls must not race, and the
// caller must not touch the pass afterwards unless it holds another reference.
void Pass::Release()
{
    if (--refCount == 0)
        TARVO_DELETE(this, kMemShader);
}

// A missing tag and an unknown value differ: without LIGHTMODE the pass is type 0, with an
// unrecognised name it is type 13, which serves no render path.
void Pass::UpdateTypeAndFlags()
{
    if (!HasTag(tags, kShaderTagLightMode))
        passType = kPassTypeAlways;
    else
    {
        const int32_t mode = tags.Get(kShaderTagLightMode);
        passType = kPassTypeNeverExecuted;
        for (int t = 0; t < kPassTypeCount; ++t)
            if (mode == GetPassTypeTagID(t))
            {
                passType = t;
                break;
            }
    }
    passFlags = 0;
    // Substring matching lets one tag value list several options.
    if (TagValueContains(tags, kShaderTagRequireOptions, "SOFTVEGETATION"))
        passFlags |= kPassFlagSoftVegetation;
    if (TagValueContains(tags, kShaderTagPassFlags, "ONLYDIRECTIONAL"))
        passFlags |= kPassFlagOnlyDirectional;
}

// Stage 0 is refused, which keeps slot 0 empty. A program without variants leaves the slot's
// current program in place and only sets the broken flag.
void Pass::AttachProgram(int stage, Program* program)
{
    if (program == nullptr || stage <= 0 || stage >= kShaderProgramStageCount)
        return;
    if (!program->HasSubPrograms())
    {
        state.hasBrokenProgram = true;
        return;
    }
    CollectUnsupported(*program);
    // Retained before the old program is released, so attaching the program already in the slot
    // cannot destroy it.
    program->Retain();
    if (state.programs[stage] != nullptr)
        state.programs[stage]->Release(kMemShader);
    state.programs[stage] = program;
    AdvanceVariantGeneration(); // a remembered selection of this pass is stale now
    program->hasShadowVariants = ProgramUsesShadowKeywords(program);
}

void Pass::CollectUnsupported(Program& program)
{
    dynamic_array<ShaderKeywordSet> sets(kMemTempAlloc);
    // Copied before the lock is taken, so the write lock covers only the merge.
    program.CopyUnsupportedKeywords(sets);
    ReadWriteLock::AutoWriteLock write(state.unsupportedLock);
    for (const ShaderKeywordSet& s : sets)
    {
        bool listed = false;
        // Scans the list that is being appended to, so duplicates within `sets` collapse as well
        // as those from earlier programs.
        for (const ShaderKeywordSet& t : state.unsupportedKeywordSets)
            listed = listed || t == s;
        if (!listed)
            state.unsupportedKeywordSets.push_back(s);
    }
}

// True only if an attached program still has a variant in the recorded sets; the sets alone are
// not enough, as they stay listed after trimming.
bool Pass::HasUnsupportedVariants()
{
    ReadWriteLock::AutoReadLock read(state.unsupportedLock);
    if (state.unsupportedKeywordSets.empty())
        return false;
    for (const Program* program : state.programs)
        if (program != nullptr && program->HasVariantIn(state.unsupportedKeywordSets))
            return true;
    return false;
}

void Pass::RemoveUnsupportedVariants()
{
    if (!HasUnsupportedVariants())
        return;
    dynamic_array<ShaderKeywordSet> sets(kMemTempAlloc);
    {
        // The inner scope ends the read lock once the sets are copied, so no lock is held while
        // programs are trimmed.
        ReadWriteLock::AutoReadLock read(state.unsupportedLock);
        sets = state.unsupportedKeywordSets;
    }
    for (Program* program : state.programs)
        if (program != nullptr)
        {
            program->RemoveSubPrograms(sets);
            // A program trimmed to nothing keeps its slot but marks the pass broken.
            if (!program->HasSubPrograms())
                state.hasBrokenProgram = true;
        }
}

// SubShader

SubShader::SubShader() = default;

SubShader::~SubShader()
{
    for (Pass* pass : passes)
        pass->Release();
}

// shadowCasterPass is an index and stays valid because the passes are copied in the same order.
// The path mask, queue and forward flags keep their defaults until Analyse runs on the copy.
SubShader* SubShader::CopySharingPasses(const SubShader& source)
{
    SubShader* copy = TARVO_NEW(SubShader, kMemShader)();
    copy->passes.reserve(source.passes.size());
    for (Pass* pass : source.passes)
    {
        pass->AddRef();
        copy->passes.push_back(pass);
    }
    copy->passCount = static_cast<int32_t>(copy->passes.size());
    copy->tags = source.tags;
    copy->lod = source.lod;
    copy->castsShadows = source.castsShadows;
    copy->shadowCasterPass = source.shadowCasterPass;
    return copy;
}

// Does not add a reference: the caller's own passes to the sub-shader, whose destructor releases
// it. Whoever wants to keep a pass as well must call AddRef first.
void SubShader::AddPass(Pass* pass)
{
    passes.push_back(pass);
    passCount = static_cast<int32_t>(passes.size());
}

// The index is not checked and must be in range. Later passes move down by one, so pass indices
// saved earlier no longer match.
void SubShader::RemovePassAt(int index)
{
    passes[static_cast<size_t>(index)]->Release();
    passes.erase(passes.begin() + index);
    passCount = static_cast<int32_t>(passes.size());
}

void SubShader::AppendPassesNamed(const SubShader& source, const char* passName)
{
    const size_t length = strlen(passName);
    for (Pass* pass : source.passes)
        if (pass->name.size() == length && memcmp(pass->name.c_str(), passName, length) == 0)
        {
            // AddPass takes over a reference, and `source` keeps its own, so the shared pass needs
            // a new one.
            pass->AddRef();
            AddPass(pass);
        }
}

// Reads the tag itself, not passType; the first match wins.
int SubShader::FindShadowCasterPass() const
{
    for (size_t i = 0; i < passes.size(); ++i)
        if (HasTag(passes[i]->tags, kShaderTagLightMode) &&
            passes[i]->tags.Get(kShaderTagLightMode) == kShaderTagShadowCaster)
            return static_cast<int>(i);
    return -1;
}

// Relies on passType and passFlags being up to date.
void SubShader::Analyse(const Shader* shader)
{
    pathMask = 0;
    forwardAddShadows = 0;
    hasLitPath = 0;
    bool hasAlwaysPass = false;
    for (const Pass* pass : passes)
    {
        const int path = GetPassTypeRenderPath(pass->passType);
        // A forward base pass (path 2) and a shadow caster (-1) together give mask 4.
        if (path >= 0)
            pathMask |= 1 << path;
        // 0xD selects bits 0, 2 and 3: vertex-lit, forward and light pre-pass.
        hasLitPath = (pathMask & 0xD) != 0;
        hasAlwaysPass = hasAlwaysPass || pass->passType == kPassTypeAlways;
        if (pass->passType == kPassTypeForwardBase && (pass->passFlags & kPassFlagOnlyDirectional))
            forwardBaseOnlyDirectional = 1;
        if (pass->passType == kPassTypeForwardAdd)
        {
            hasForwardAdd = 1;
            // Either the tag or a shadow keyword in any stage's program counts as shadow support.
            bool shadows = HasTag(pass->tags, kShaderTagShadowSupport);
            for (const Program* program : pass->state.programs)
                shadows = shadows || ProgramUsesShadowKeywords(program);
            if (shadows)
                forwardAddShadows = 1;
        }
    }
    // Passes without a light mode serve no path by type, so a sub-shader that has them and no path
    // of its own is offered to vertex-lit and forward (bits 0 and 2). hasLitPath was settled in
    // the loop and stays 0 here.
    if (pathMask == 0 && hasAlwaysPass)
        pathMask = 5;
    shadowCasterPass = FindShadowCasterPass();
    if (tags.Get(kShaderTagForceNoShadowCasting) == kShaderTagTrue)
        castsShadows = 0;
    // -1 stands for no queue of its own; GetSubShaderQueue then answers with the shader's queue.
    queue = -1;
    ReadQueueTag(tags, shader, queue);
}

// RuntimeShader

RuntimeShader::RuntimeShader()
{
    for (int32_t& s : pathSubShader)
        s = -1;
}

RuntimeShader::~RuntimeShader()
{
    if (stateSheet != nullptr)
        stateSheet->Release();
    // Sub-shaders moved to the removed list are still owned here, so a sub-shader must be in just
    // one of the two lists.
    for (SubShader* sub : removedSubShaders)
        TARVO_DELETE(sub, kMemShader);
    for (SubShader* sub : subShaders)
        TARVO_DELETE(sub, kMemShader);
}

// activeSubShader is 0 even for an empty list, so the size check is what yields null there.
SubShader* RuntimeShader::GetActiveSubShader() const
{
    return activeSubShader >= 0 && static_cast<size_t>(activeSubShader) < subShaders.size()
               ? subShaders[static_cast<size_t>(activeSubShader)]
               : nullptr;
}

// Analyse has to come first, since the path choice below reads the masks it fills.
void RuntimeShader::PostLoad(const Shader* shader)
{
    hasLitPath = false;
    for (SubShader* sub : subShaders)
    {
        sub->Analyse(shader);
        hasLitPath = hasLitPath || sub->hasLitPath;
    }
    const int32_t limit = maximumLOD == -1 ? GetGlobalMaximumLOD() : maximumLOD;
    // Stays 0 when no sub-shader is usable, so the first one is active even though it failed the
    // test.
    activeSubShader = 0;
    for (size_t i = 0; i < subShaders.size(); ++i)
        if (IsUsableSubShader(*subShaders[i], limit))
        {
            activeSubShader = static_cast<int32_t>(i);
            break;
        }
    // With sub-shader 0 serving forward (mask 4) and sub-shader 1 deferred (mask 16), path 2 gets
    // 0. Path 4 first gets 1, then returns to -1 because 0 is preferred. Had sub-shader 0 served
    // both, path 4 would keep it, as equal indices do not displace each other.
    for (int j = 0; j < kRenderPathCount; ++j)
    {
        pathSubShader[j] = -1;
        for (size_t i = 0; i < subShaders.size(); ++i)
            if ((subShaders[i]->pathMask & (1 << j)) && IsUsableSubShader(*subShaders[i], limit))
            {
                pathSubShader[j] = static_cast<int32_t>(i);
                break;
            }
        // A more preferred sub-shader already serving an earlier path wins (path 1 is exempt).
        if (j >= 2)
            for (int i = 0; i < j; ++i)
                if (pathSubShader[i] != -1 && pathSubShader[i] < pathSubShader[j])
                {
                    pathSubShader[j] = -1;
                    break;
                }
    }
    // Defaults are set before the early return, so a shader without sub-shaders does not keep
    // values from an earlier call. They also stand when the queue tag is absent or unknown.
    renderQueue = 2000;
    ignoreProjector = false;
    disableBatching = 0;
    const SubShader* active = GetActiveSubShader();
    if (active == nullptr)
        return;
    ReadQueueTag(active->tags, shader, renderQueue);
    ignoreProjector = active->tags.Get(kShaderTagIgnoreProjector) == kShaderTagTrue;
    const int32_t batching = active->tags.Get(kShaderTagDisableBatching);
    disableBatching = batching == kShaderTagTrue ? 1 : batching == kShaderTagLodFading ? 2 : 0;
}

int32_t RuntimeShader::GetTag(int32_t tag, bool activeOnly) const
{
    if (activeOnly)
    {
        const SubShader* active = GetActiveSubShader();
        return active != nullptr ? active->tags.Get(tag) : 0;
    }
    for (const SubShader* sub : subShaders)
        if (HasTag(sub->tags, tag))
            return sub->tags.Get(tag);
    return 0;
}

// An index out of range gets the shader's queue, as does a sub-shader without its own.
int32_t RuntimeShader::GetSubShaderQueue(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= subShaders.size())
        return renderQueue;
    const int32_t queue = subShaders[static_cast<size_t>(index)]->queue;
    return queue == -1 ? renderQueue : queue;
}
} // namespace Pallastre
