// The stored form of the lightmap settings (version 9) and of the records inside them, with the
// conversions of older layouts. Lists from files are checked against the bytes left before they
// are sized, and the GI scene mapping against its own invariants after it is read.
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/ShaderData/ShaderRecordTransfer.h"

namespace
{
// Smallest stored size of each record (a list's count is checked against it before sizing).
constexpr uint64_t kStoredRendererInformationBytes = 48;
// Five four-byte fields and two 16-byte hashes: 5 * 4 + 2 * 16 = 52. Adding or removing a field in
// the matching Transfer means changing this sum too.
constexpr uint64_t kStoredSystemInformationBytes = 52;
constexpr uint64_t kStoredHash128Bytes = 16;
// Two four-byte fields around one 16-byte hash: 4 + 16 + 4 = 24.
constexpr uint64_t kStoredAtlasInformationBytes = 24;
constexpr uint64_t kStoredTerrainChunksBytes = 12;
// Three references of 12 bytes each.
constexpr uint64_t kStoredLightmapDataBytes = 36;
} // namespace

// The order of the calls in these record transfers is the binary layout, and the strings are the
// names the version-tolerant reader looks fields up by. Reordering or renaming one changes the
// stored form.
template <typename TransferFunction> void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template <typename TransferFunction> void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
    transfer.Transfer(atlasIndex, "atlasIndex");
    transfer.Transfer(atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(inputSystemHash, "inputSystemHash");
    transfer.Transfer(radiositySystemHash, "radiositySystemHash");
}

template <typename TransferFunction> void EnlightenSystemAtlasInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(atlasSize, "atlasSize");
    transfer.Transfer(atlasHash, "atlasHash");
    transfer.Transfer(firstSystemId, "firstSystemId");
}

template <typename TransferFunction> void EnlightenTerrainChunksInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

// Moves the lists only. Whether they agree with each other is checked by the caller,
// LightmapSettings::TransferFields, once all five are read.
template <typename TransferFunction> void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    TransferRecordArray(transfer, m_Renderers, "m_Renderers", kStoredRendererInformationBytes);
    TransferRecordArray(transfer, m_Systems, "m_Systems", kStoredSystemInformationBytes);
    TransferRecordArray(transfer, m_Probesets, "m_Probesets", kStoredHash128Bytes);
    TransferRecordArray(transfer, m_SystemAtlases, "m_SystemAtlases", kStoredAtlasInformationBytes);
    TransferRecordArray(transfer, m_TerrainChunks, "m_TerrainChunks", kStoredTerrainChunksBytes);
}

// The version belongs to this record and is independent of the one LightmapSettings sets for
// itself.
template <typename TransferFunction> void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_DirLightmap, "m_DirLightmap");
    transfer.Transfer(m_ShadowMask, "m_ShadowMask");
    if constexpr (TransferFunction::IsVersionTolerant())
    {
        // The directional map's earlier name; a missing field leaves the reference as it is.
        if (transfer.IsVersionSmallerOrEqual(1))
            transfer.Transfer(m_DirLightmap, "m_IndirectLightmap");
    }
}

// Version 1 held a flag where version 2 holds the environment lighting mode, so the tolerant
// reader converts at the end, after the ordinary fields.
template <typename TransferFunction> void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    // Works on a copy so that writing never alters the live settings: with mode 1 and baked
    // lightmaps off, 0 is stored while the object keeps 1.
    uint32_t mode = m_EnvironmentLightingMode;
    // Baked environment lighting without baked lightmaps is stored as realtime.
    if constexpr (TransferFunction::IsWriting())
    {
        if (mode == 1 && !m_EnableBakedLightmaps)
            mode = 0;
    }
    transfer.Transfer(mode, "m_EnvironmentLightingMode");
    if constexpr (TransferFunction::IsReading())
        m_EnvironmentLightingMode = mode;
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    // The two flags before this leave the stream off a four-byte boundary; the padding keeps
    // whatever follows aligned.
    transfer.Align();
    if constexpr (TransferFunction::IsVersionTolerant())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Stays true when the field is missing, which gives mode 0; a stored false gives mode
            // 1.
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = dynamicEnvironment ? 0 : 1;
        }
    }
}

// Reads or writes the fields in stored order. On a failed list it returns early and leaves the
// cleanup to Transfer, which tests the same cursor again.
template <typename TransferFunction> void LightmapSettings::TransferFields(TransferFunction& transfer)
{
    constexpr bool kReading = TransferFunction::IsReading();
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    if constexpr (kReading)
    {
        if (transfer.GetCursor().IsOutOfBounds())
            return;
        // Validation comes before the index map is rebuilt, because it may empty the lists and the
        // map has to describe what remains.
        m_EnlightenSceneMapping.ValidateOrClear(GetInstanceID());
        m_EnlightenSceneMapping.RebuildRendererIndexMap();
    }
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    TransferRecordArray(transfer, m_Lightmaps, "m_Lightmaps", kStoredLightmapDataBytes);
    if constexpr (kReading)
    {
        if (transfer.GetCursor().IsOutOfBounds())
            return;
    }
    // The mode lives in the snapshot, not in a member of the settings. It goes through a local so
    // that a writer does not store into data a render job may share.
    int32_t lightmapsMode = GetSharedData().m_LightmapsMode;
    transfer.Transfer(lightmapsMode, "m_LightmapsMode");
    transfer.Align();
    if constexpr (kReading)
        GetSharedData().m_LightmapsMode = lightmapsMode;
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_ShadowMaskMode, "m_ShadowMaskMode");
}

// Runs in three steps: make the snapshot private, transfer the fields, then convert older
// versions. It fills m_Lightmaps but leaves the snapshot's texture IDs alone.
template <typename TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    // The readers store the mode in the snapshot, which a render job may hold.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        UnshareData();
    // The game-manager bases store nothing.
    transfer.SetVersion(kVersion);
    int storedVersion = kVersion;
    if constexpr (TransferFunction::IsVersionTolerant())
    {
        // The first v that passes is the stored version: for a version 3 file, 1 and 2 fail and 3
        // passes. Version 9 passes none and keeps kVersion.
        for (int v = 1; v < kVersion; ++v)
            if (transfer.IsVersionSmallerOrEqual(v))
            {
                storedVersion = v;
                break;
            }
    }
    TransferFields(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.GetCursor().IsOutOfBounds())
        {
            // Both are dropped even if only one list failed, so no half-read list survives. The
            // other members keep whatever they held when reading stopped.
            m_EnlightenSceneMapping.Clear();
            m_Lightmaps.clear();
            ErrorStringObject("The stored lightmap settings are corrupt (a list's count exceeds the data); their "
                              "lightmaps and GI systems were not loaded",
                              GetInstanceID());
            return;
        }
    }
    if constexpr (TransferFunction::IsVersionTolerant())
    {
        // These conversions must follow TransferFields, which would otherwise overwrite them with
        // the values it reads.
        SharedLightmapSettingsData& data = GetSharedData();
        if (storedVersion <= 3)
            data.m_LightmapsMode = kDirectionalLightmapsMode;
        // The version tests are cumulative: a version 1 file also gets the directional mode above.
        if (storedVersion <= 1)
        {
            m_GISettings.m_EnableBakedLightmaps = true;
            m_GISettings.m_EnableRealtimeLightmaps = false;
        }
        // Up to version 8 a mode of 2 or more becomes directional (1), while 0 and 1 stay. A
        // version 9 file keeps its value.
        if (storedVersion <= 8 && data.m_LightmapsMode >= 2)
            data.m_LightmapsMode = kDirectionalLightmapsMode;
    }
}

TARVO_IMPLEMENT_TRANSFERS(LightmapSettings)
template void LightmapSettings::Transfer<BinaryStreamWriter>(BinaryStreamWriter&);
// The template bodies exist only in this source file, so each transfer type used elsewhere needs
// its instantiation here; the nested records' transfers are instantiated along with it.
template void LightmapSettings::Transfer<BinaryStreamReader>(BinaryStreamReader&);
template void LightmapSettings::Transfer<PPtrRemapper>(PPtrRemapper&);
template void LightmapSettings::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void LightmapSettings::Transfer<SwappedBinaryStreamReader>(SwappedBinaryStreamReader&);
template void LightmapSettings::Transfer<VersionTolerantReader>(VersionTolerantReader&);
