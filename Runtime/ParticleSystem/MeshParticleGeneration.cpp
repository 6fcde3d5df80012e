// Mesh particles: one copy of a mesh per particle, in particle space, split into chunks of fewer
// than 65535 vertices so that 16-bit indices reach every copy. The walk repeats the chunk plan
// made on the main thread and never writes past it.
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/MeshData/SharedMeshData.h"
#include "Runtime/ParticleSystem/ParticleGeometryJobs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Named, not anonymous: unity batches share one anonymous namespace.
namespace mesh_particles_detail
{
constexpr uint32_t kMeshChoiceSeedOffset = 1135456673u;

// Returns null unless the format matches exactly and the channel has at least minDimension
// components; extra components are allowed because readers step by stride. On null the caller's
// stride is left as it was.
const uint8_t* ChannelOf(const VertexData& data, int channel, int format, int minDimension, uint32_t& stride)
{
    const ChannelInfo& info = data.GetChannel(channel);
    if (!info.IsValid() || info.format != format || info.dimension < minDimension)
        return nullptr;
    return data.GetChannelDataPointer(channel, 0, stride);
}

// Borrowed pointers into one mesh's vertex data, so the mesh must stay alive and unchanged while
// they are in use. A null pointer means the mesh has no usable channel of that kind.
struct ParticleMeshChannels
{
    const uint8_t* position = nullptr;
    const uint8_t* normal = nullptr;
    const uint8_t* colour = nullptr;
    const uint8_t* tangent = nullptr;
    const uint8_t* uv[4] = {};
    uint32_t positionStride = 0, normalStride = 0, colourStride = 0, tangentStride = 0, uvStride[4] = {};
    uint32_t vertexCount = 0;
};

ParticleMeshChannels ReadParticleMeshChannels(const SharedMeshData& mesh)
{
    ParticleMeshChannels c;
    const VertexData& v = mesh.vertexData;
    c.vertexCount = mesh.GetVertexCount();
    c.position = ChannelOf(v, kShaderChannelVertex, kChannelFormatFloat, 3, c.positionStride);
    c.normal = ChannelOf(v, kShaderChannelNormal, kChannelFormatFloat, 3, c.normalStride);
    c.colour = ChannelOf(v, kShaderChannelColor, kChannelFormatColor, 4, c.colourStride);
    c.tangent = ChannelOf(v, kShaderChannelTangent, kChannelFormatFloat, 4, c.tangentStride);
    for (int j = 0; j < 4; ++j)
        c.uv[j] = ChannelOf(v, kShaderChannelTexCoord0 + j, kChannelFormatFloat, 2, c.uvStride[j]);
    // A missing set repeats the nearest lower one.
    for (int j = 1; j < 4; ++j)
        if (c.uv[j] == nullptr)
        {
            // Runs upwards so that a copied set can itself be copied: a mesh with only sets 0 and
            // 2 ends with 0, 0, 2, 2. Without set 0, the sets below the first one present stay
            // null and WriteCopy gives them zeros.
            c.uv[j] = c.uv[j - 1];
            c.uvStride[j] = c.uvStride[j - 1];
        }
    return c;
}

inline void Load3(const uint8_t* base, uint32_t stride, uint32_t v, float out[3])
{
    // Copies bytes rather than casting the pointer, so the stride need not keep the floats
    // aligned.
    std::memcpy(out, base + size_t(stride) * v, 12);
}

inline void Rotate(const float r[9], const float in[3], float out[3])
{
    // The matrix is stored by columns: r[0..2] is where the x axis goes. GenerateMeshParticles
    // fills copy.rotation in the same order, and the two must change together. in and out must not
    // overlap.
    for (int a = 0; a < 3; ++a)
        out[a] = r[a] * in[0] + r[3 + a] * in[1] + r[6 + a] * in[2];
}

// The mesh copy writer: position, normal, colour, the UV sets or the particle's template, tangent.
// One loop per combination of the layout's optional parts and the sheet mapping, so the per-vertex
// loop tests none of them.
template <bool kNormal, bool kColour, bool kTangent, bool kSheet>
void WriteCopy(const ParticleMeshChannels& mesh, const MeshParticleCopy& copy, uint8_t*& out)
{
    // All the layout offsets count from the start of the current vertex, with the position fixed
    // at offset 0.
    const MeshParticleLayout& l = copy.layout;
    for (uint32_t v = 0; v < mesh.vertexCount; ++v)
    {
        float p[3];
        Load3(mesh.position, mesh.positionStride, v, p);
        // The offset is added in mesh space, before the matrix, so it turns with the particle.
        for (int a = 0; a < 3; ++a)
            p[a] += copy.offset[a];
        float world[3];
        for (int a = 0; a < 3; ++a)
            world[a] =
                copy.matrix[a] * p[0] + copy.matrix[4 + a] * p[1] + copy.matrix[8 + a] * p[2] + copy.matrix[12 + a];
        std::memcpy(out, world, 12);
        if constexpr (kNormal)
        {
            // A mesh without normals writes a zero normal, since the layout still reserves the
            // room. The rotation carries no scale, so the normal keeps its length.
            float n[3] = {0, 0, 0}, rn[3];
            if (mesh.normal != nullptr)
                Load3(mesh.normal, mesh.normalStride, v, n);
            Rotate(copy.rotation, n, rn);
            std::memcpy(out + l.normalOffset, rn, 12);
        }
        if constexpr (kColour)
        {
            // White stands in for a missing mesh colour and leaves the particle's colour unchanged
            // in the product below.
            uint8_t c[4] = {255, 255, 255, 255};
            if (mesh.colour != nullptr)
                std::memcpy(c, mesh.colour + size_t(mesh.colourStride) * v, 4);
            uint8_t result[4];
            // Adding 1 before the shift makes 255 an exact identity: (255 + 1) * 200 >> 8 = 200. A
            // mesh value of 127 gives 128 * 200 >> 8 = 100, and 0 gives 0.
            for (int k = 0; k < 4; ++k)
                result[k] = static_cast<uint8_t>(((uint32_t(c[k]) + 1) * copy.colour[k]) >> 8);
            std::memcpy(out + l.colorOffset, result, 4);
        }
        float uvs[4][2] = {};
        for (uint32_t j = 0; j < l.uvSets; ++j)
        {
            if (mesh.uv[j] != nullptr)
                std::memcpy(uvs[j], mesh.uv[j] + size_t(mesh.uvStride[j]) * v, 8);
            if constexpr (kSheet)
                if (j < 5 && (copy.uvChannelMask & (1u << j)))
                {
                    // Set 0 takes the current frame and the other sets the one after it, so a
                    // shader can blend the two. Row 0 is at the top of the v range. With 4 by 2
                    // tiles, frame 5 is row 1, column 1: u runs from 0.25 to 0.5 and v from 0 to
                    // 0.5.
                    const int frame = copy.sheetFrame + (j != 0 ? 1 : 0);
                    const int row = frame / copy.tilesX, column = frame % copy.tilesX;
                    uvs[j][0] = copy.tileWidth * static_cast<float>(column) + copy.tileWidth * uvs[j][0];
                    uvs[j][1] = (1.0f - copy.tileHeight) - copy.tileHeight * static_cast<float>(row) +
                                copy.tileHeight * uvs[j][1];
                }
        }
        if (copy.record != nullptr)
        {
            // The slots point into the record, so the values that differ per vertex must be stored
            // before the record is copied out. Each vertex overwrites the previous one's values in
            // the same record.
            for (uint32_t j = 0; j < 4; ++j)
                if (copy.uvSlots[j] != nullptr)
                    std::memcpy(copy.uvSlots[j], uvs[j], 8);
            if (copy.idSlot != nullptr)
            {
                // The index within the mesh, not within the chunk, so it starts again at 0 for
                // every copy.
                const float id = static_cast<float>(v);
                std::memcpy(copy.idSlot, &id, 4);
            }
            std::memcpy(out + l.customOffset, copy.record, copy.recordBytes);
        }
        else
        {
            // Without a record the UV sets are packed in order, with one extra pair, the blend and
            // the unrounded frame, straight after set 1. Four sets take 40 bytes; a single set
            // takes 8 and has no extra pair.
            uint8_t* uvOut = out + l.customOffset;
            for (uint32_t j = 0; j < l.uvSets; ++j)
            {
                std::memcpy(uvOut, uvs[j], 8);
                uvOut += 8;
                if (j == 1)
                {
                    const bool mapped = kSheet && (copy.uvChannelMask & 2u);
                    const float extra[2] = {mapped ? copy.sheetBlend : 0.0f, mapped ? copy.sheetF : 0.0f};
                    std::memcpy(uvOut, extra, 8);
                    uvOut += 8;
                }
            }
        }
        if constexpr (kTangent)
        {
            // Only x, y and z are rotated. The fourth component is carried over as it is, because
            // it is not part of the direction.
            float t[4] = {0, 0, 0, 0};
            if (mesh.tangent != nullptr)
                std::memcpy(t, mesh.tangent + size_t(mesh.tangentStride) * v, 16);
            float rt[4];
            Rotate(copy.rotation, t, rt);
            rt[3] = t[3];
            std::memcpy(out + l.tangentOffset, rt, 16);
        }
        // out is a reference, so after the loop the caller's pointer stands just past this copy,
        // ready for the next one.
        out += l.stride;
    }
}

using CopyWriter = void (*)(const ParticleMeshChannels&, const MeshParticleCopy&, uint8_t*&);

template <bool kSheet> CopyWriter ChooseCopyWriter(const MeshParticleLayout& l)
{
    // The order of the entries must match the bits built below: 1 for normal, 2 for colour, 4 for
    // tangent. Normal with tangent gives 5, the entry <true, false, true>.
    static constexpr CopyWriter kWriters[8] = {
        &WriteCopy<false, false, false, kSheet>, &WriteCopy<true, false, false, kSheet>,
        &WriteCopy<false, true, false, kSheet>,  &WriteCopy<true, true, false, kSheet>,
        &WriteCopy<false, false, true, kSheet>,  &WriteCopy<true, false, true, kSheet>,
        &WriteCopy<false, true, true, kSheet>,   &WriteCopy<true, true, true, kSheet>};
    return kWriters[(l.hasNormal ? 1 : 0) | (l.hasColour ? 2 : 0) | (l.hasTangent ? 4 : 0)];
}

template <bool kSheet> void WriteMeshCopy(const SharedMeshData& mesh, const MeshParticleCopy& copy, uint8_t*& out)
{
    const ParticleMeshChannels channels = ReadParticleMeshChannels(mesh);
    // Without positions nothing is written and out does not move.
    if (channels.position == nullptr)
        return;
    ChooseCopyWriter<kSheet>(copy.layout)(channels, copy, out);
}

// Splits 0 to 1 into n equal parts and returns the part holding the seed's random value. Both ends
// are inclusive, so a value on a border goes to the lower mesh: with n = 4, 0.5 gives mesh 1. A
// value that fits no part gives 0. The choice must agree with the one the chunk plan counted.
int ChooseMesh(uint32_t seed, int n)
{
    if (n <= 1)
        return 0;
    const float x = ParticleStreamRandom(seed - kMeshChoiceSeedOffset);
    for (int m = 0; m < n; ++m)
        if (static_cast<float>(m) / static_cast<float>(n) <= x &&
            x <= static_cast<float>(m + 1) / static_cast<float>(n))
            return m;
    return 0;
}
} // namespace mesh_particles_detail

using namespace mesh_particles_detail;

// Writes one copy with its UVs unmapped; the extra pair after set 1 is zero.
void WriteMeshParticleVertices(const SharedMeshData& mesh, const MeshParticleCopy& copy, uint8_t*& out)
{
    WriteMeshCopy<false>(mesh, copy, out);
}

// Maps the sets named in uvChannelMask onto sheet tiles. copy.tilesX must not be zero, as it
// divides the frame number.
void WriteMeshParticleVerticesSheet(const SharedMeshData& mesh, const MeshParticleCopy& copy, uint8_t*& out)
{
    WriteMeshCopy<true>(mesh, copy, out);
}

// Tests what the generator relies on: at least one vertex, float positions, and indices that stay
// inside the mesh. An index past the end would land in a neighbouring copy once the base is added.
// A mesh with no indices passes, even with a null pointer.
bool MeshParticleDataUsable(const SharedMeshData& mesh, const uint16_t* indices, uint32_t indexCount)
{
    uint32_t stride = 0;
    const uint32_t vertices = mesh.GetVertexCount();
    if (vertices == 0 || ChannelOf(mesh.vertexData, kShaderChannelVertex, kChannelFormatFloat, 3, stride) == nullptr)
        return false;
    if (indexCount != 0 && indices == nullptr)
        return false;
    for (uint32_t k = 0; k < indexCount; ++k)
        if (indices[k] >= vertices)
            return false;
    return true;
}

// Walks the particles in draw order, builds a transform for each and appends one mesh copy to the
// vertex and index output. The meshes must already meet the conditions of MeshParticleDataUsable,
// since positions and indices are used here without another test.
void GenerateMeshParticles(const ParticleGeometryJobRecord& r, const ParticleQuadSource& src,
                           const DynamicGeometryJobData& out)
{
    const MeshParticleChunks& chunks = r.meshChunks;
    if (chunks.meshCount == 0 || chunks.chunkCount == 0 || out.vertices == nullptr || out.indices == nullptr ||
        src.arrays == nullptr || src.values == nullptr)
        return;
    const ParticleArrays& p = *src.arrays;
    const ParticleRenderScratch& s = *src.values;
    const int meshCount = chunks.meshCount;
    ParticleMeshChannels channels[kMaxParticleMeshes];
    // Read once per mesh instead of once per particle. meshCount must not exceed
    // kMaxParticleMeshes, the size of the array.
    for (int j = 0; j < meshCount; ++j)
        channels[j] = ReadParticleMeshChannels(*chunks.meshes[j].data);

    const ParticleVertexLayout& layout = r.settings.layout;
    MeshParticleCopy copy;
    copy.layout.stride = layout.vertexStride;
    copy.layout.hasNormal = (layout.presentFixed & (1u << kParticleStreamNormal)) != 0;
    copy.layout.hasColour = (layout.presentFixed & (1u << kParticleStreamColor)) != 0;
    copy.layout.hasTangent = (layout.presentFixed & (1u << kParticleStreamTangent)) != 0;
    copy.layout.normalOffset = layout.normalOffset;
    copy.layout.colorOffset = layout.colorOffset;
    copy.layout.customOffset = layout.customOffset;
    copy.layout.tangentOffset = layout.tangentOffset;
    copy.layout.uvSets = std::min<uint32_t>(layout.uvStreamCount, 4);
    const bool custom = r.settings.useCustomVertexStreams;
    copy.recordBytes = custom ? layout.customStreamBytes : 0;
    // The low 12 bits of the flags hold the columns and the next 12 the rows, so 0x2004 means 4 by
    // 2. Zero becomes 1 to keep the divisions below valid.
    copy.tilesX = static_cast<int>(std::max<uint32_t>(r.flags & 0xFFFu, 1));
    const int tilesY = static_cast<int>(std::max<uint32_t>((r.flags >> 12) & 0xFFFu, 1));
    copy.tileWidth = 1.0f / static_cast<float>(copy.tilesX);
    copy.tileHeight = 1.0f / static_cast<float>(tilesY);
    copy.uvChannelMask = (r.flags >> kParticleFlagsUVChannelShift) & 31u;
    const bool sheet = (r.flags & kParticleFlagsHasFrames) != 0 && s.animationFrames != nullptr;
    const bool worldSpace = (r.flags & kParticleFlagsLocalSpaceMeshes) == 0;
    const Vector3f& pivot = r.settings.pivot;
    const CopyWriter write = sheet ? ChooseCopyWriter<true>(copy.layout) : ChooseCopyWriter<false>(copy.layout);

    const size_t count = std::min(p.Count(), s.count);
    const uint32_t limitVertices = out.vertexCount, limitIndices = out.indexCount;
    uint8_t* vertexOut = static_cast<uint8_t*>(out.vertices);
    uint16_t* indexOut = out.indices;
    uint32_t writtenVertices = 0, writtenIndices = 0, base = 0;
    int chunk = 0;
    for (size_t k = 0; k < count; ++k)
    {
        // k is the place in draw order and i the particle's own index; every per-particle array
        // below is read with i. A k past the last sort entry uses that last entry.
        const size_t i = src.sortEntries != nullptr ? src.sortEntries[std::min(k, src.sortCount - 1)].index : k;
        const int j = ChooseMesh(p.randomSeed[i], meshCount);
        const ParticleMeshChannels& mesh = channels[j];
        const MeshParticleChunks::MeshEntry& entry = chunks.meshes[j];
        // A copy is not split between chunks. When it would reach the limit a new chunk begins and
        // its indices count from 0 again; with 24-vertex meshes and a limit of 65535, that is
        // after 2730 copies.
        if (base + mesh.vertexCount >= kMeshParticleChunkVertices)
        {
            if (++chunk >= kMaxMeshParticleChunks)
                break;
            base = 0;
        }
        // The plan sized the output; a copy that would not fit ends the walk.
        if (uint64_t(writtenVertices) + mesh.vertexCount > limitVertices ||
            uint64_t(writtenIndices) + entry.indexCount > limitIndices)
            break;

        float x = s.sizes[0][i];
        float y = p.has3DSize && s.sizes[1] != nullptr ? s.sizes[1][i] : x;
        float z = p.has3DSize && s.sizes[2] != nullptr ? s.sizes[2][i] : x;
        // An expired particle shrinks to a point but still writes its vertices and indices, so the
        // output keeps the positions the plan gave to later copies.
        if (p.agePercent[i] >= 100.0f)
            x = y = z = 0.0f;
        // The pivot's y and z trade places and z changes sign: a pivot of (0, 1, 0) on a particle
        // of size 2 gives the offset (0, 0, 2).
        copy.offset[0] = pivot.x * x;
        copy.offset[1] = -pivot.z * y;
        copy.offset[2] = pivot.y * z;
        Quaternionf q;
        if (p.has3DRotation)
            q = EulerToQuaternion(Vector3f(p.rotation[0][i], p.rotation[1][i], p.rotation[2][i]), kRotationOrderZXY);
        else
        {
            // Without its own axes every particle turns about y.
            Vector3f axis(0.0f, 1.0f, 0.0f);
            if (p.hasAxisOfRotation)
                axis = Vector3f(p.axisOfRotation[0][i], p.axisOfRotation[1][i], p.axisOfRotation[2][i]);
            const float length = Magnitude(axis);
            // An axis too short to normalise falls back to y, which avoids dividing by a length
            // near zero.
            axis = length > 0.00001f ? axis / length : Vector3f(0.0f, 1.0f, 0.0f);
            // The single angle is kept in rotation[2], in radians, whichever axis is used. Half of
            // it goes into the quaternion: a half turn about y gives (0, 1, 0, 0).
            const float half = p.rotation[2][i] * 0.5f;
            const float sh = std::sin(half);
            q = Quaternionf(axis.x * sh, axis.y * sh, axis.z * sh, std::cos(half));
        }
        Matrix4x4f m;
        QuaternionToMatrix4x4(q, m);
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a)
                copy.rotation[3 * c + a] = m.Get(a, c);
        const float scales[3] = {x * (worldSpace ? r.systemScale.x : 1.0f), y * (worldSpace ? r.systemScale.y : 1.0f),
                                 z * (worldSpace ? r.systemScale.z : 1.0f)};
        // Scaling whole columns applies the size along the mesh's own axes, before the rotation.
        // WriteCopy does not read elements 3, 7, 11 and 15, so they are not set.
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a)
                copy.matrix[4 * c + a] = m.Get(a, c) * scales[c];
        copy.matrix[12] = p.position[0][i];
        copy.matrix[13] = p.position[1][i];
        copy.matrix[14] = p.position[2][i];
        std::memcpy(copy.colour, &s.colors[i], 4);

        if (sheet)
        {
            // The whole part picks the tile and the fraction is the blend: 0.3 of 8 tiles gives
            // 2.4, so frame 2 with a blend of 0.4.
            const float f = s.animationFrames[i] * r.tileCount;
            copy.sheetF = f;
            copy.sheetFrame = static_cast<int>(f);
            copy.sheetBlend = f - static_cast<float>(copy.sheetFrame);
        }
        // copy is reused for every particle, so the record is cleared first. WriteCopy looks at
        // uvSlots and idSlot only when the record is set.
        copy.record = nullptr;
        if (custom && src.staging != nullptr)
        {
            // Records are found by particle index, not draw order. src.slots points into the first
            // record, so the distance from staging is the offset in every record: with 32-byte
            // records, a slot at byte 12 is at 96 + 12 = 108 for particle 3.
            uint8_t* record = src.staging + i * copy.recordBytes;
            auto slotOf = [&](int kind) -> uint8_t*
            {
                uint8_t* slot = src.slots[kind];
                return slot != nullptr ? record + (slot - src.staging) : nullptr;
            };
            if (uint8_t* centre = slotOf(kParticleStreamCenter))
                std::memcpy(centre, &copy.matrix[12], 12);
            uint8_t* velocitySlot = slotOf(kParticleStreamVelocity);
            uint8_t* speedSlot = slotOf(kParticleStreamSpeed);
            if (velocitySlot != nullptr || speedSlot != nullptr)
            {
                const float v[3] = {p.velocity[0][i] + p.animatedVelocity[0][i],
                                    p.velocity[1][i] + p.animatedVelocity[1][i],
                                    p.velocity[2][i] + p.animatedVelocity[2][i]};
                float rv[3];
                Rotate(copy.rotation, v, rv);
                if (velocitySlot != nullptr)
                    std::memcpy(velocitySlot, rv, 12);
                if (speedSlot != nullptr)
                {
                    const float speed = std::sqrt(rv[0] * rv[0] + rv[1] * rv[1] + rv[2] * rv[2]);
                    std::memcpy(speedSlot, &speed, 4);
                }
            }
            // These slots are only located here; their values change per vertex, so WriteCopy
            // fills them. The centre, velocity and speed above hold for the whole particle and are
            // stored once.
            for (int u = 0; u < 4; ++u)
                copy.uvSlots[u] = slotOf(kParticleStreamUV + u);
            copy.idSlot = slotOf(kParticleStreamVertexID);
            copy.record = record;
        }
        write(mesh, copy, vertexOut);
        // Moves the mesh's indices to where this copy starts in its chunk: with base 48, index 5
        // becomes 53. This must come before base grows. vertexOut was already advanced by the
        // writer, while indexOut is advanced by hand.
        for (uint32_t n = 0; n < entry.indexCount; ++n)
            indexOut[n] = static_cast<uint16_t>(entry.indices[n] + base);
        indexOut += entry.indexCount;
        base += mesh.vertexCount;
        writtenVertices += mesh.vertexCount;
        writtenIndices += entry.indexCount;
    }
}
