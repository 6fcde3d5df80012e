/*
 * Builds small shaders in memory, makes materials over them and records what they ask of the
 * graphics device. The fixture installs its recording device as the global one for the length of a
 * test, so state creation and set-pass calls end up in lists and last-value fields that a test can
 * read. A shader starts from a common property list and one pass, is offered to the test for
 * editing, and is then loaded. Materials registered with the fixture are destroyed in its
 * destructor, while the recording device is still installed.
 */
#pragma once
// Materials over shaders built in code, on the recording device: a shader that declares "_Color"
// (gamma colour), "_Shininess" (float), "_Cutoff" (float), "_SpecColor" (colour) and "_MainTex"
// (2D texture), with one pass of vertex and fragment programs.
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxStateDescs.h"
#include "Runtime/Shaders/Material.h"
#include "ShaderRuntimeTestSupport.h"

// The four numbers go into the default value as given, so a float property uses only x: 0.5f is
// stored as {0.5, 0, 0, 0}. A texture also gets a named default, without which it would have no
// texture to fall back on.
inline SerializedProperty MakeShaderProperty(const char* name, int type, float x = 0, float y = 0, float z = 0,
                                             float w = 0)
{
    SerializedProperty p;
    p.m_Name = name;
    p.m_Type = type;
    p.m_DefValue[0] = x;
    p.m_DefValue[1] = y;
    p.m_DefValue[2] = z;
    p.m_DefValue[3] = w;
    if (type == kSerializedPropTexture)
    {
        p.m_DefTexture.m_DefaultName = "white";
        p.m_DefTexture.m_TexDim = 2;
    }
    return p;
}

// Tests count these entries by kind: two colours, two floats (the range property is saved as a
// float) and one texture. Adding or removing a property changes those counts.
inline void AddMaterialTestProperties(TestShaderBuilder& builder)
{
    auto& props = builder.Parsed().m_PropInfo.m_Props;
    props.push_back(MakeShaderProperty("_Color", kSerializedPropColor, 1, 1, 1, 1));
    props.push_back(MakeShaderProperty("_Shininess", kSerializedPropFloat, 0.5f));
    props.push_back(MakeShaderProperty("_Cutoff", kSerializedPropRange, 0.25f));
    props.push_back(MakeShaderProperty("_SpecColor", kSerializedPropColor, 0.5f, 0.5f, 0.5f, 1));
    props.push_back(MakeShaderProperty("_MainTex", kSerializedPropTexture));
}

inline int32_t PropID(const char* name)
{
    return FastPropertyName(name).index;
}

// The recording device that keeps every state description it was asked for and answers each with
// a handle of its own (never dereferenced).
class StateRecordingDevice : public GfxDeviceRecording
{
  public:
    // The base call keeps the call recorded, and its result is dropped for the handle made here.
    // Pushing first makes the size at least 1, so the first handle is never null. The other three
    // create methods work the same way.
    GfxBlendState* CreateBlendState(const GfxBlendDesc& desc) override
    {
        GfxDeviceRecording::CreateBlendState(desc);
        blends.push_back(desc);
        return Handle<GfxBlendState>(blends.size());
    }
    GfxDepthState* CreateDepthState(const GfxDepthDesc& desc) override
    {
        GfxDeviceRecording::CreateDepthState(desc);
        depths.push_back(desc);
        return Handle<GfxDepthState>(depths.size());
    }
    GfxStencilState* CreateStencilState(const GfxStencilDesc& desc) override
    {
        GfxDeviceRecording::CreateStencilState(desc);
        stencils.push_back(desc);
        return Handle<GfxStencilState>(stencils.size());
    }
    GfxRasterState* CreateRasterState(const GfxRasterDesc& desc) override
    {
        GfxDeviceRecording::CreateRasterState(desc);
        rasters.push_back(desc);
        return Handle<GfxRasterState>(rasters.size());
    }
    // A reference can arrive with a state or alone through SetStencilRef. Both paths store it, so
    // lastStencilRef is the latest whichever was used.
    void SetStencilState(const GfxStencilState* state, int stencilRef) override
    {
        GfxDeviceRecording::SetStencilState(state, stencilRef);
        lastStencilRef = stencilRef;
    }
    void SetStencilRef(int stencilRef) override
    {
        GfxDeviceRecording::SetStencilRef(stencilRef);
        lastStencilRef = stencilRef;
    }
    // Part by part, so that the overrides above see every pass.
    void ApplyPass(const GfxPassApplication& pass) override { GfxDevice::ApplyPass(pass); }
    // Both arrays are indexed by stage and must have kShaderProgramStageCount entries. Only the
    // pointers are kept, so they are good for comparison as long as the programs live; the sheet
    // is passed on and not remembered.
    void SetShadersMainThread(GpuProgram* const* programs, const GpuProgramParameters* const* params,
                              const ShaderPropertySheet* sheet) override
    {
        GfxDeviceRecording::SetShadersMainThread(programs, params, sheet);
        for (int s = 0; s < kShaderProgramStageCount; ++s)
        {
            lastPrograms[s] = programs[s];
            lastParams[s] = params[s];
        }
    }

    std::vector<GfxBlendDesc> blends;
    std::vector<GfxDepthDesc> depths;
    std::vector<GfxStencilDesc> stencils;
    std::vector<GfxRasterDesc> rasters;
    // Stays -1 until a first reference is set, which tells "never set" from a reference of 0.
    int lastStencilRef = -1;
    GpuProgram* lastPrograms[kShaderProgramStageCount] = {};
    const GpuProgramParameters* lastParams[kShaderProgramStageCount] = {};

  private:
    // Turns a count into a distinct address: the third description gets 3 * 16 = 48. Counts run
    // per kind, so the first blend state and the first depth state share the value 16 and differ
    // only in type.
    template <typename T> static T* Handle(size_t n) { return reinterpret_cast<T*>(static_cast<uintptr_t>(n * 16)); }
};

class MaterialTest : public ShaderRuntimeTest
{
  protected:
    MaterialTest() : m_RecordingScope(&SetGfxDevice, &m_Recording, GetGfxDevicePtr()) { m_Recording.SetRenderer(11); }
    ~MaterialTest() override
    {
        // Runs before the members and the base fixture are torn down, so materials go while the
        // device and the base's shader list still exist. A test must not destroy a tracked
        // material itself, or it would be destroyed twice here.
        for (Material* material : m_Materials)
            DestroySingleObject(material);
        ForgetBuiltinMaterials();
    }

    // A shader with the test properties; `edit` may change its pass before it is built.
    template <typename Edit> Shader* MakeShader(const char* name, Edit&& edit)
    {
        TestShaderBuilder builder(name);
        AddMaterialTestProperties(builder);
        SerializedPass pass = MakeTestPass("P", nullptr);
        builder.AddProgramPair(pass, kGood);
        edit(builder, pass);
        // The braces copy the pass, so changes made to it after this point would not reach the
        // shader. That is why the edit runs just before.
        builder.AddSubShader({pass});
        return Load(builder);
    }
    Shader* MakeShader(const char* name = "Test/Material")
    {
        return MakeShader(name, [](TestShaderBuilder&, SerializedPass&) {});
    }
    // Returns its argument, so that creation and registration fit in one expression.
    Material* Track(Material* material)
    {
        m_Materials.push_back(material);
        return material;
    }
    // The shader may be null, which is how tests get a material without one.
    Material* NewMaterial(Shader* shader) { return Track(Material::CreateMaterial(shader, 0)); }

    // Must stay declared before m_RecordingScope: members are built in order and destroyed in
    // reverse, so the device exists before it is installed and outlives its time as the global
    // one.
    StateRecordingDevice m_Recording;
    ScopedGlobal<GfxDevice*> m_RecordingScope;
    std::vector<Material*> m_Materials;
};
