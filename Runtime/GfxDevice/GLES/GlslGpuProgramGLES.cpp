// Building a GLSL program from the combined text of a sub-program.
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/GlslSourcePatchingGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
// One accepted spelling of a vertex attribute and the channel it feeds. Several spellings can
// share a channel.
struct VertexAttributeRow
{
    const char* name;
    int channel;
};

// Row order is binding order: BindAttributes walks the table from the top and gives the next free
// location to each name it finds, so moving a row changes the locations of programs built
// afterwards. Channels run from 0 to 7, which keeps them inside channelLocations and the channel
// mask.
const VertexAttributeRow kVertexAttributes[kGlslVertexAttributeCount] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0}, {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},   {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3}, {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5}, {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

bool IsStageSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\t';
}

core::string TrimStage(const core::string& text)
{
    // Two cursors close in from both ends and never cross, so blank or empty text gives an empty
    // string instead of a negative length.
    size_t first = 0, last = text.size();
    while (first < last && IsStageSpace(text[first]))
        ++first;
    while (last > first && IsStageSpace(text[last - 1]))
        --last;
    return core::string(text.c_str() + first, last - first, kMemGfxDevice);
}

core::string JoinStage(const core::string& common, const core::string& part)
{
    // The common text goes first, since a stage's own section may use what it declares. Trimming
    // also matters to GLSL ES, where a #version line such as "#version 300 es" must not be
    // preceded by blank lines.
    core::string text(kMemGfxDevice);
    text.reserve(common.size() + part.size());
    text.append(common);
    text.append(part);
    return TrimStage(text);
}

// The wrapper compiles stages as 0 vertex, 1 tessellation control, 2 tessellation evaluation,
// 3 geometry, 4 fragment; the program keeps the engine's order (1 vertex, 2 fragment, 3 geometry,
// 4 hull, 5 domain).
const int kWrapperStageOf[GlslGpuProgramGLES::kStageCount] = {-1, 0, 4, 3, 1, 2};
} // namespace

const char* GetGlslVertexAttributeName(int row)
{
    // Callers can probe any row: outside 0 to 17 the answer is null here and -1 from the channel
    // query, so the table is never read out of bounds.
    return row >= 0 && row < kGlslVertexAttributeCount ? kVertexAttributes[row].name : nullptr;
}

int GetGlslVertexAttributeChannel(int row)
{
    return row >= 0 && row < kGlslVertexAttributeCount ? kVertexAttributes[row].channel : -1;
}

// The trimmed, complete source of each stage. The optional stages carry a flag because their text
// is filled in only when their section was found; vertex and fragment are always filled in.
struct GlslGpuProgramGLES::StageTexts
{
    core::string vertex{kMemGfxDevice}, fragment{kMemGfxDevice}, geometry{kMemGfxDevice}, hull{kMemGfxDevice},
        domain{kMemGfxDevice};
    bool hasGeometry = false, hasHull = false, hasDomain = false;
};

namespace
{
GlslGpuProgramGLES::StageTexts SplitStages(const core::string& source)
{
    GlslGpuProgramGLES::StageTexts texts;
    // The two buffers take turns: each extraction reads what the previous one left over and writes
    // its own leftover to the other buffer, so input and output are never the same string. After
    // the fifth extraction, rest holds the text outside every stage section. Adding a stage means
    // continuing the alternation and pointing common at the last buffer written.
    core::string rest(kMemGfxDevice), left(kMemGfxDevice);
    const core::string vertexPart = ExtractIfdefBlocks("VERTEX", source, &rest);
    const core::string fragmentPart = ExtractIfdefBlocks("FRAGMENT", rest, &left);
    const core::string geometryPart = ExtractIfdefBlocks("GEOMETRY", left, &rest);
    const core::string domainPart = ExtractIfdefBlocks("DOMAIN", rest, &left);
    const core::string hullPart = ExtractIfdefBlocks("HULL", left, &rest);
    const core::string& common = rest;
    texts.vertex = JoinStage(common, vertexPart);
    texts.fragment = JoinStage(common, fragmentPart);
    // An extracted part of two characters or fewer counts as an absent stage, so a section holding
    // no more than line ends does not switch on geometry or tessellation.
    texts.hasGeometry = geometryPart.size() > 2;
    texts.hasDomain = domainPart.size() > 2;
    texts.hasHull = hullPart.size() > 2;
    if (texts.hasGeometry)
        texts.geometry = JoinStage(common, geometryPart);
    if (texts.hasHull)
        texts.hull = JoinStage(common, hullPart);
    if (texts.hasDomain)
        texts.domain = JoinStage(common, domainPart);
    return texts;
}

void AppendKeyPart(std::string& key, const char* text, size_t length)
{
    // The length prefix keeps neighbouring texts apart: "ab" then "c" gives "2:ab1:c", while "a"
    // then "bc" gives "1:a2:bc". Without it both would read "abc" and two different programs would
    // share one record.
    key.append(std::to_string(length));
    key.push_back(':');
    key.append(text, length);
}

// What a build's result depends on: the context, the capabilities the build reads and the stage texts.
std::string MakeSharingKey(const GLWrapperGLES& gl, const GlslGpuProgramGLES::StageTexts& texts)
{
    const GraphicsCaps& caps = gl.Caps();
    // Each capability that changes the patched text, the bindings or the reflection has to be
    // listed here. If a build starts reading another one and it is left out, a program built under
    // one setting could be handed out under another.
    const int readCaps[] = {caps.glesLevel,
                            caps.glesHasClipDistance,
                            caps.glesHasGeometryShaders,
                            caps.glesHasTessellation,
                            caps.glesHasVertexTextures,
                            caps.glesHasHighpFragment,
                            caps.glesIsAdreno,
                            caps.glesIsNVIDIA,
                            caps.glesMaxVertexAttributes,
                            caps.glesHasUniformBuffers,
                            caps.hasComputeShaders,
                            caps.maxTextureUnits};
    // The wrapper's serial leads the key, so a record made on one wrapper is not found by a
    // request on another, where its GL names would mean nothing.
    std::string key = std::to_string(gl.GetSerial());
    for (int value : readCaps)
    {
        key.push_back(',');
        key.append(std::to_string(value));
    }
    key.push_back('|');
    for (const core::string* text : {&texts.vertex, &texts.fragment, &texts.geometry, &texts.hull, &texts.domain})
        AppendKeyPart(key, text->c_str(), text->size());
    return key;
}

// The shared records, by sharing key. Looked up and released on the GL thread; the lock only keeps
// the set itself consistent.
struct SharedPrograms
{
    std::mutex lock;
    std::unordered_map<std::string, GlslLinkedProgramGLES*> byKey;
};

SharedPrograms& GetSharedPrograms()
{
    static SharedPrograms shared;
    return shared;
}

GlslLinkedProgramGLES* TakeShared(const std::string& key)
{
    SharedPrograms& shared = GetSharedPrograms();
    std::lock_guard<std::mutex> guard(shared.lock);
    const auto found = shared.byKey.find(key);
    if (found == shared.byKey.end())
        return nullptr;
    // The new holder is counted while the lock is still held, so ReleaseShared cannot drop the
    // last reference between the lookup and the increment.
    ++found->second->holders;
    return found->second;
}

void ListShared(const std::string& key, GlslLinkedProgramGLES* linked)
{
    SharedPrograms& shared = GetSharedPrograms();
    std::lock_guard<std::mutex> guard(shared.lock);
    linked->key = key;
    // emplace keeps an existing entry. A record that finds its key taken stays unlisted, and its
    // release then leaves the other record's entry alone.
    linked->listed = shared.byKey.emplace(key, linked).second;
}

// Answers true when the caller held the record last (it is no longer listed then).
bool ReleaseShared(GlslLinkedProgramGLES* linked)
{
    SharedPrograms& shared = GetSharedPrograms();
    std::lock_guard<std::mutex> guard(shared.lock);
    // The count drop and the erase happen under one lock, so TakeShared can never find a record
    // whose count has reached zero. Deleting the GL objects and the record is left to the caller,
    // outside the lock.
    if (--linked->holders > 0)
        return false;
    if (linked->listed)
        shared.byKey.erase(linked->key);
    return true;
}
} // namespace

GlslGpuProgramGLES::GlslGpuProgramGLES(GLWrapperGLES& gl, const char* source, GpuProgramOutput* output)
{
    m_ImplementationKind = kImplementationGlsl;
    // No source is not a failure: the program returns before m_Failed is set and still gets an
    // empty record of its own, because the accessors read m_Linked without a null check.
    if (source == nullptr || source[0] == '\0')
    {
        m_Linked = TARVO_NEW(GlslLinkedProgramGLES, kMemGfxDevice)();
        return;
    }

    // Failure is assumed until the end, so each early return below leaves the program unsupported.
    // Only taking a shared record or finishing a full build clears the flag.
    m_Failed = true;
    const char* shaderName = output != nullptr && output->shaderName != nullptr ? output->shaderName : "<unknown>";
    const StageTexts texts = SplitStages(core::string(source, kMemGfxDevice));
    const std::string key = MakeSharingKey(gl, texts);
    if ((m_Linked = TakeShared(key)) != nullptr)
    {
        HandOutShared(gl, output);
        m_Failed = false;
        return;
    }
    // The record exists before the build because BuildStages writes into it. When the build fails
    // it stays with this program, and the destructor releases the shaders compiled so far.
    m_Linked = TARVO_NEW(GlslLinkedProgramGLES, kMemGfxDevice)();
    m_Linked->wrapperSerial = gl.GetSerial();
    uint32_t channelMask = 0xFFFFFFFFu;
    bool quiet = true;
    if (!BuildStages(gl, texts, channelMask, quiet))
    {
        WarningFormat("Note: Creation of internal variant of shader '%s' failed.", shaderName);
        return;
    }

    GpuProgramParameters* params = TARVO_NEW(GpuProgramParameters, kMemGfxDevice)();
    if (output != nullptr)
    {
        output->channelMask = channelMask;
        output->parameters = params;
    }
    // Noted here first: a later holder of the same GL objects is handed the same names.
    quiet &= FillParameters(gl, *params, &m_Linked->usedNames);
    if (output != nullptr && output->usedNames != nullptr)
        for (int32_t name : m_Linked->usedNames)
            output->usedNames->push_back(name);
    BuildUniformShadowLayout(m_Linked->valueCache, *params);
    // The cache holds the default group's values first, then those of each constant buffer in
    // turn. With 5 default values and buffers of 3 and 2 values the list becomes 0, 5, 8, so
    // buffer g starts at entry g + 1 of the list.
    size_t first = params->defaultGroup.values.size();
    m_Linked->groupFirstParam.push_back(0);
    for (const GpuValueGroup& group : params->constantBuffers)
    {
        m_Linked->groupFirstParam.push_back(static_cast<uint32_t>(first));
        first += group.values.size();
    }

    const int maxUnits = std::min(gl.Caps().maxTextureUnits, kGLMaxTextureUnits);
    // A negative limit is raised to 0 before the cast, since it would otherwise turn into a huge
    // unsigned number and let any count pass.
    const bool tooManyTextures = params->textures.size() > static_cast<size_t>(std::max(maxUnits, 0));
    if (!tooManyTextures && quiet)
    {
        // Only a program that built without any console line is handed to later requests: they
        // must print exactly what a build of their own would have printed.
        m_Linked->reflected = *params;
        ListShared(key, m_Linked);
    }
    // Without an output nobody else receives the lists, so they are deleted here. This has to
    // follow the copy into the shared record above.
    if (output == nullptr)
        TARVO_DELETE(params, kMemGfxDevice);
    if (tooManyTextures)
    {
        WarningFormat("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.",
                      shaderName);
        return;
    }
    m_Failed = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    // While other programs hold the record, its objects and value cache must survive, so nothing
    // more than the count changes here.
    if (!ReleaseShared(m_Linked))
        return;
    // Only through the wrapper that made the objects, current on this thread with its context: the
    // names mean other objects in any other context (a later device's, another thread's), and
    // elsewhere the objects go with their own context.
    GLWrapperGLES* gl = GLWrapperGLES::GetCurrent();
    if (gl != nullptr && gl->GetSerial() == m_Linked->wrapperSerial &&
        gl->GetContext() == GetCurrentPlatformContextGLES())
    {
        for (uint32_t& shader : m_Linked->shaders)
            gl->DeleteShader(shader);
        gl->DeleteProgram(m_Linked->program);
    }
    TARVO_DELETE(m_Linked, kMemGfxDevice);
}

void GlslGpuProgramGLES::HandOutShared(GLWrapperGLES& gl, GpuProgramOutput* output)
{
    // Each holder gets its own copy of the lists, because the caller owns and may delete what it
    // receives while the record must keep serving later requests. Sampler units need no second
    // assignment: they are uniform values stored in the GL program itself.
    GpuProgramParameters* params = TARVO_NEW(GpuProgramParameters, kMemGfxDevice)(m_Linked->reflected);
    if (output != nullptr)
    {
        output->channelMask = m_Linked->channelMask;
        output->parameters = params;
        if (output->usedNames != nullptr)
            for (int32_t name : m_Linked->usedNames)
                output->usedNames->push_back(name);
    }
    // The state a build leaves behind: its program current and zero-filled buffers for its blocks.
    gl.UseProgram(m_Linked->program, UsesPatches());
    if (UsesPatches())
        gl.SetPatchVertices(m_Linked->patchVertexCount);
    gl.SetClipDistances(0);
    if (IsGfxDeviceCreated())
    {
        for (const GpuValueGroup& buffer : params->constantBuffers)
            GetRealGfxDevice().UpdateConstantBuffer(buffer.nameID, static_cast<size_t>(buffer.size), nullptr);
    }
    if (output == nullptr)
        TARVO_DELETE(params, kMemGfxDevice);
}

bool GlslGpuProgramGLES::BuildStages(GLWrapperGLES& gl, const StageTexts& texts, uint32_t& channelMask, bool& quiet)
{
    const GraphicsCaps& caps = gl.Caps();
    GlslLinkedProgramGLES& linked = *m_Linked;
    const core::string& vertexText = texts.vertex;
    const bool hasGeometry = texts.hasGeometry;
    const bool hasDomain = texts.hasDomain;
    const bool hasHull = texts.hasHull;

    // Collects the clip distances the vertex text names by combining the number behind each token:
    // a text with "HLSLcc_ClipDistances_3" and "HLSLcc_ClipDistances_4" gives 3 | 4 = 7. A token
    // without digits adds 0.
    if (caps.glesHasClipDistance)
    {
        static const char kClipToken[] = "HLSLcc_ClipDistances_";
        size_t at = vertexText.find(kClipToken);
        while (at != core::string::npos)
        {
            // Steps over the token without its terminating zero. The next search starts behind the
            // digits, so the position always advances and the loop ends.
            at += sizeof(kClipToken) - 1;
            uint32_t value = 0;
            // At most nine digits: the value stays inside 32 bits.
            for (int digits = 0; at < vertexText.size() && digits < 9 && vertexText[at] >= '0' && vertexText[at] <= '9';
                 ++digits, ++at)
                value = value * 10 + static_cast<uint32_t>(vertexText[at] - '0');
            linked.clipDistanceMask |= value;
            at = vertexText.find(kClipToken, at);
        }
    }

    // Checked before anything is compiled, so an unsupported stage costs no GL objects.
    if ((hasGeometry && !caps.glesHasGeometryShaders) || ((hasHull || hasDomain) && !caps.glesHasTessellation))
        return false;

    uint32_t* shaders = linked.shaders;
    if (!caps.glesHasVertexTextures &&
        (vertexText.find("texture2D") != core::string::npos || vertexText.find("tex2D") != core::string::npos))
    {
        ErrorString("GLES20: vprog textures are used, but not supported.\n");
        quiet = false;
    }
    else
        shaders[1] = gl.CompileShader(kWrapperStageOf[1], PatchVertexShaderSource(vertexText, caps).c_str());
    shaders[2] = gl.CompileShader(kWrapperStageOf[2], PatchFragmentShaderSource(texts.fragment, caps).c_str());
    if (hasGeometry)
        shaders[3] = gl.CompileShader(kWrapperStageOf[3], texts.geometry.c_str());
    if (hasHull)
        shaders[4] = gl.CompileShader(kWrapperStageOf[4], texts.hull.c_str());
    if (hasDomain)
        shaders[5] = gl.CompileShader(kWrapperStageOf[5], texts.domain.c_str());

    bool compiled = true;
    // The status is asked only after all compiles were issued, since a query can make the driver
    // wait for its result. The loop goes on after a failure so that each compiled stage is
    // checked; absent stages have name 0 and are skipped.
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        if (shaders[stage] != 0 && !gl.CheckShader(shaders[stage]))
            compiled = false;
    }
    if (!compiled)
        return false;

    // The order passed here is vertex, hull, domain, geometry, fragment, which is not the index
    // order of the array. Absent stages pass 0.
    linked.program = gl.CreateProgram(shaders[1], shaders[4], shaders[5], shaders[3], shaders[2]);
    // Must come before LinkProgram: glBindAttribLocation takes effect only at the next link.
    quiet &= BindAttributes(gl, vertexText, channelMask);
    gl.LinkProgram(linked.program);
    if (!gl.CheckProgram(linked.program))
    {
        linked.program = 0;
        return false;
    }

    // Set only after a successful link, because UsesPatches reads entries 4 and 5 to decide how
    // the program is made current.
    linked.hasStage[1] = 1;
    linked.hasStage[2] = 1;
    linked.hasStage[3] = hasGeometry ? 1 : 0;
    linked.hasStage[4] = hasHull ? 1 : 0;
    linked.hasStage[5] = hasDomain ? 1 : 0;
    if (hasHull)
    {
        GLint vertices = 0;
        gl.gl.glGetProgramiv(linked.program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        linked.patchVertexCount = vertices;
    }
    if (hasGeometry)
    {
        GLint type = 0;
        gl.gl.glGetProgramiv(linked.program, GL_GEOMETRY_INPUT_TYPE, &type);
        // The linked program reports what its geometry stage expects. Input types not listed, such
        // as the adjacency forms, end in the default case and fail the build.
        switch (type)
        {
        case GL_POINTS:
            linked.geometryInputTopology = kPrimitivePoints;
            break;
        case GL_LINES:
            linked.geometryInputTopology = kPrimitiveLines;
            break;
        case GL_LINE_STRIP:
            linked.geometryInputTopology = kPrimitiveLineStrip;
            break;
        case GL_TRIANGLES:
            linked.geometryInputTopology = kPrimitiveTriangles;
            break;
        case GL_TRIANGLE_STRIP:
            linked.geometryInputTopology = kPrimitiveTriangleStrip;
            break;
        default:
            ErrorString("GLSL shader program has a geometry shader with unsupported primitive input type");
            gl.DeleteProgram(linked.program);
            // Program name and stage flags are cleared together, so a failed record does not claim
            // stages it cannot draw with. The shaders stay in the record for the destructor.
            linked.program = 0;
            for (uint8_t& stage : linked.hasStage)
                stage = 0;
            return false;
        }
    }
    return true;
}

bool GlslGpuProgramGLES::BindAttributes(GLWrapperGLES& gl, const core::string& vertexText, uint32_t& channelMask)
{
    const int maxAttributes = std::min(gl.Caps().glesMaxVertexAttributes, kGLMaxVertexAttributes);
    uint32_t mask = 0;
    int location = 0;
    for (const VertexAttributeRow& row : kVertexAttributes)
    {
        // Names are looked up in the source text because the bindings are needed before there is a
        // linked program to ask. Example: a text with _glesVertex, _glesColor and
        // _glesMultiTexCoord0 gets locations 0, 1 and 2 and the mask 1 | 4 | 8 = 13.
        if (vertexText.find(row.name) == core::string::npos)
            continue;
        if (location >= maxAttributes)
        {
            // The program still links; its channel mask stays "all channels".
            ErrorFormat("Shader uses too many vertex attributes for this platform (max is %i)", maxAttributes);
            m_Linked->channelMask = 0xFFFFFFFFu;
            return false;
        }
        gl.gl.glBindAttribLocation(m_Linked->program, static_cast<GLuint>(location), row.name);
        mask |= 1u << row.channel;
        // The compiler may drop an attribute the program never reads, so its location cannot be
        // read back after linking: the draw path feeds the locations bound here.
        if (m_Linked->channelLocations[row.channel] < 0)
            m_Linked->channelLocations[row.channel] = static_cast<int8_t>(location);
        ++location;
    }
    // Written only after the whole table was walked, so leaving early above keeps the caller's
    // initial value of all bits.
    channelMask = mask;
    m_Linked->channelMask = mask;
    return true;
}

bool GlslGpuProgramGLES::FillParameters(GLWrapperGLES& gl, GpuProgramParameters& params, UsedPropertyNames* used)
{
    // Without a linked program there is nothing to reflect, and no console line was printed, so
    // the answer is true.
    if (m_Linked->program == 0)
        return true;
    gl.UseProgram(m_Linked->program, UsesPatches());
    if (UsesPatches())
        gl.SetPatchVertices(m_Linked->patchVertexCount);
    gl.SetClipDistances(0);
    // The program was made current above because reflection assigns sampler units with
    // glUniform1i, which acts on the current program.
    const bool quiet = ReflectProgramUniformsGLES(gl, m_Linked->program, params, used);
    // The device's constant-buffer store gets a zero-filled buffer for every block the program uses.
    if (IsGfxDeviceCreated())
    {
        for (const GpuValueGroup& buffer : params.constantBuffers)
            GetRealGfxDevice().UpdateConstantBuffer(buffer.nameID, static_cast<size_t>(buffer.size), nullptr);
    }
    return quiet;
}

size_t GetSharedGlslProgramCountGLES()
{
    // Counts records, not programs: three programs sharing one record add 1, and programs whose
    // record was not listed add nothing.
    SharedPrograms& shared = GetSharedPrograms();
    std::lock_guard<std::mutex> guard(shared.lock);
    return shared.byKey.size();
}

GpuProgram* CreateGlslGpuProgramGLES(const char* source, GpuProgramOutput* output)
{
    GLWrapperGLES* gl = GLWrapperGLES::GetCurrent();
    if (gl == nullptr)
        return nullptr;
    return TARVO_NEW(GlslGpuProgramGLES, kMemGfxDevice)(*gl, source, output);
}
