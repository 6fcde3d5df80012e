#include "Runtime/GfxDevice/GLES/TextureRegistryGLES.h"

#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"

TextureRegistryGLES::TextureRegistryGLES() : m_Records(kMemGfxDevice) {}

TextureRegistryGLES& TextureRegistryGLES::Get()
{
    static TextureRegistryGLES registry;
    return registry;
}

bool TextureRegistryGLES::Find(TextureID id, TextureRecordGLES& out) const
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    auto it = m_Records.find(id.m_ID);
    if (it == m_Records.end())
        return false;
    out = it->second;
    return true;
}

void TextureRegistryGLES::Set(TextureID id, const TextureRecordGLES& record)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_Records.insert_or_assign(id.m_ID, record);
}

void TextureRegistryGLES::Remove(TextureID id)
{
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    m_Records.erase(id.m_ID);
}

size_t TextureRegistryGLES::Count() const
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    return m_Records.size();
}

void SetDeviceProgramGLES(DeviceStateGLES& state, uint32_t program, bool usesPatches, int patchVertices,
                          uint32_t clipMask)
{
    GLWrapperGLES& gl = *state.gl;
    if (gl.GetCurrentProgram() != program)
        gl.UseProgram(program, usesPatches);
    if (usesPatches && gl.Caps().glesHasTessellation)
        gl.SetPatchVertices(patchVertices);
    gl.SetClipDistances(clipMask);
}

void SetDeviceTextureGLES(DeviceStateGLES& state, uint32_t texture, uint32_t target, int unit, int samplerKind)
{
    if (unit < 0 || unit >= 32)
        return;
    GLWrapperGLES& gl = *state.gl;
    if (state.activeUnit != unit)
    {
        gl.ActiveTexture(unit);
        state.activeUnit = unit;
    }
    DeviceStateGLES::Unit& record = state.units[unit];
    if (record.samplerKind != samplerKind && gl.Caps().hasComputeShaders)
    {
        if (samplerKind >= 0 && samplerKind <= 3)
        {
            uint32_t& sampler = state.sharedSamplers[samplerKind];
            if (sampler == 0)
                sampler = gl.CreateSampler(samplerKind & 1, samplerKind >> 1 ? 0 : 1, 0);
            gl.BindSampler(unit, sampler);
        }
        else
            gl.BindSampler(unit, 0);
        record.samplerKind = samplerKind;
    }
    if (unit >= state.unitsInUse)
        state.unitsInUse = unit + 1;
    else if (record.texture == texture)
        return;
    gl.BindTexture(texture, target);
    record.texture = texture;
    record.target = target;
}

void ResetDeviceTextureUnitsGLES(DeviceStateGLES& state)
{
    for (DeviceStateGLES::Unit& unit : state.units)
        unit = DeviceStateGLES::Unit();
    state.unitsInUse = 0;
    state.activeUnit = -1;
    if (state.gl != nullptr)
        state.gl->ResetState();
}

void ReleaseDeviceSamplersGLES(DeviceStateGLES& state)
{
    for (uint32_t& sampler : state.sharedSamplers)
    {
        if (sampler != 0 && state.gl != nullptr)
            state.gl->DeleteSampler(sampler);
        sampler = 0;
    }
}
