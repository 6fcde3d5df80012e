/*
 * Turns a list of vertex stream kinds into one interleaved vertex layout, and fills the
 * per-particle bytes that the layout sets aside. UpdateParticleVertexLayout picks a list, packs
 * its non-fixed kinds into texture-coordinate channels four floats at a time, then places the
 * fixed parts around them. WriteParticleStreams walks the list in the same order with the same
 * byte table, so its running offset for a kind matches that kind's place in the custom part. The
 * stride must be settled before writing, since the writer stops at the first kind that does not
 * fit.
 */
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"

#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Math/Simd/Simd4.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Bytes per kind 0-38.
constexpr uint8_t kStreamBytes[kParticleStreamKindCount] = {
    12, 12, 16, 4,  // position, normal, tangent, colour
    8,  8,  8,  8,  // UV 0-3
    4,  4,          // animation blend, frame
    12, 4,          // centre, vertex index
    4,  8,  12,     // size x, xy, xyz
    4,  12, 4,  12, // rotation, rotation 3D, rotation speed, 3D
    12, 4,          // velocity, speed
    4,  4,          // age, inverse start lifetime
    4,  8,  12, 16, // stable random
    4,  8,  12, 16, // varying random
    4,  8,  12, 16, // custom data 1
    4,  8,  12, 16, // custom data 2
};

constexpr uint32_t kRandomStreamOffset = 1068538453u;

void ReportInvalidStream(int kind)
{
    char message[64];
    std::snprintf(message, sizeof message, "Unexpected Particle System vertex stream (%d)", kind);
    ErrorString(message);
}

void DeclareChannel(VertexChannelLayout& layout, int channel, uint32_t offset, int format, int dimension)
{
    ChannelInfo& c = layout.channels[channel];
    c.stream = 0;
    // The offset is stored in one byte, so a larger one is held at 255 instead of wrapping: 300
    // would otherwise turn into 44.
    c.offset = static_cast<uint8_t>(std::min<uint32_t>(offset, 255));
    c.format = static_cast<uint8_t>(format);
    c.dimension = static_cast<uint8_t>(dimension);
}
} // namespace

// A function-local static is ready at the first call, so the static initialiser below can use it
// whatever the initialisation order across source files.
StaticVertexFormat& ParticleStaticVertexFormat()
{
    static StaticVertexFormat format = {0, nullptr};
    return format;
}

bool RegisterParticleRendererStatics()
{
    return RegisterStaticVertexFormat(ParticleStaticVertexFormat(), kParticleStaticVertexChannels);
}

namespace
{
// Registered before start-up; resolved with the other static formats at graphics start-up.
const bool g_ParticleRendererStaticsRegistered = RegisterParticleRendererStatics();
} // namespace

uint32_t ParticleStreamBytes(uint8_t kind)
{
    return kind < kParticleStreamKindCount ? kStreamBytes[kind] : 0;
}

int ParticleStreamCount(const uint8_t* streams)
{
    int n = 0;
    // The bound is tested before the read, so a list without an end marker counts as 39 entries.
    while (n < kMaxParticleStreams && streams[n] != kParticleStreamEnd)
        ++n;
    return n;
}

float ParticleStreamRandom(uint32_t x)
{
    // The arithmetic is unsigned and wraps by design. Only 23 bits of the mix are kept, few enough
    // for a float to hold exactly before scaling.
    const uint32_t a = x * 1790253981u + 1900727103u;
    const uint32_t b = x ^ (x << 11);
    const uint32_t r = ((a >> 19) ^ a ^ b ^ (b >> 8)) & 0x7FFFFFu;
    return static_cast<float>(r) * 1.1920930e-7f;
}

// Works in two passes: the first walks the chosen list, noting the fixed kinds and adding up the
// custom floats; the second assigns offsets, which depend on those totals. For position, colour,
// UV and size x, the custom part starts at 16, holds 12 bytes as one three-float channel, and the
// stride is 28. `streams` must have 40 readable bytes in every mode, because the whole list is
// copied.
void UpdateParticleVertexLayout(ParticleVertexLayout& layout, bool useCustomStreams, const uint8_t* streams,
                                bool meshMode, const Mesh* mesh, bool resolveFormat)
{
    if (layout.cachedUseCustomStreams == useCustomStreams)
    {
        // A built-in mesh layout also depends on the mesh's channels, which are not part of the
        // cached key, so it cannot be skipped here.
        if (useCustomStreams ? std::memcmp(streams, layout.cachedVertexStreams, kParticleStreamStorage) == 0
                             : !meshMode)
            return;
    }
    std::memcpy(layout.cachedVertexStreams, streams, kParticleStreamStorage);
    layout.cachedUseCustomStreams = useCustomStreams;
    layout.vertexStride = 0;
    layout.customStreamBytes = 0;
    layout.uvStreamCount = 0;
    // These bits tell which fixed offsets count: the normal, colour and tangent offsets are not
    // reset, so read them only when their bit is set.
    layout.presentFixed = 0;
    layout.channels = VertexChannelLayout{};

    // The list walked: the custom one (position first when missing) or the built-in one.
    uint8_t list[kParticleStreamStorage + 1];
    int count = 0;
    const bool meshDefault = !useCustomStreams && meshMode && mesh != nullptr;
    // Mesh mode without a mesh uses the stored list as it stands; position is inserted only for a
    // custom list.
    if (useCustomStreams || (meshMode && mesh == nullptr))
    {
        const int n = ParticleStreamCount(streams);
        bool hasPosition = false;
        for (int i = 0; i < n; ++i)
            hasPosition |= streams[i] == kParticleStreamPosition;
        if (!hasPosition && useCustomStreams)
            list[count++] = kParticleStreamPosition;
        for (int i = 0; i < n; ++i)
            list[count++] = streams[i];
    }
    else if (meshDefault)
    {
        list[count++] = kParticleStreamPosition;
        if (mesh->HasChannel(kShaderChannelNormal))
            list[count++] = kParticleStreamNormal;
        list[count++] = kParticleStreamColor;
        if (mesh->HasChannel(kShaderChannelTangent))
            list[count++] = kParticleStreamTangent;
    }
    else
    {
        // Comes to 12 + 12 + 4 + 8 = 36 bytes per vertex.
        const uint8_t billboard[] = {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor,
                                     kParticleStreamUV};
        for (uint8_t k : billboard)
            list[count++] = k;
    }

    uint32_t custom = 0;
    uint32_t floatsInChannel = 0;
    int texChannel = 0;
    auto channelOf = [](int index) { return kShaderChannelTexCoord0 + std::min(index, 3); };
    for (int i = 0; i < count; ++i)
    {
        const uint8_t kind = list[i];
        if (kind >= kParticleStreamKindCount)
        {
            ReportInvalidStream(kind);
            continue;
        }
        if (kind <= kParticleStreamColor)
        {
            // Setting a bit twice changes nothing, whereas a custom kind listed twice takes up
            // room twice, here and in the writer.
            layout.presentFixed |= 1u << kind; // a fixed kind takes its place once
            continue;
        }
        custom += kStreamBytes[kind];
        floatsInChannel += kStreamBytes[kind] / 4;
        // Kinds are packed without padding, so one may straddle two channels: UV then centre makes
        // five floats, giving a full first channel with two of the centre's floats and a second
        // channel with the third.
        while (floatsInChannel >= 4)
        {
            // Offsets are filled below, once the fixed part is known.
            DeclareChannel(layout.channels, channelOf(texChannel), 0, kChannelFormatFloat, 4);
            ++texChannel;
            floatsInChannel -= 4;
        }
        if (kind >= kParticleStreamUV && kind <= kParticleStreamUV4)
            ++layout.uvStreamCount;
    }
    // What is left over becomes a last, narrower channel; a lone UV gives two components.
    if (floatsInChannel > 0)
        DeclareChannel(layout.channels, channelOf(texChannel), 0, kChannelFormatFloat,
                       static_cast<int>(floatsInChannel));

    // From here the order in the vertex is set by the code and not by the list. Position takes the
    // first 12 bytes even when the list lacks it.
    uint32_t offset = 12;
    DeclareChannel(layout.channels, kShaderChannelVertex, 0, kChannelFormatFloat, 3);
    if (layout.presentFixed & (1u << kParticleStreamNormal))
    {
        layout.normalOffset = static_cast<uint16_t>(offset);
        DeclareChannel(layout.channels, kShaderChannelNormal, offset, kChannelFormatFloat, 3);
        offset += 12;
    }
    if (layout.presentFixed & (1u << kParticleStreamColor))
    {
        layout.colorOffset = static_cast<uint16_t>(offset);
        DeclareChannel(layout.channels, kShaderChannelColor, offset, kChannelFormatColor, 4);
        offset += 4;
    }
    layout.customOffset = static_cast<uint16_t>(offset);
    // Each channel before the last is a full 16 bytes, hence the step. When the floats fill whole
    // channels, texChannel points one past the last declared one, and the validity test passes
    // over it.
    for (int c = 0; c <= std::min(texChannel, 3); ++c)
        if (layout.channels.channels[kShaderChannelTexCoord0 + c].IsValid())
            layout.channels.channels[kShaderChannelTexCoord0 + c].offset =
                static_cast<uint8_t>(std::min<uint32_t>(offset + 16u * static_cast<uint32_t>(c), 255));
    layout.customStreamBytes = static_cast<uint16_t>(custom);
    uint32_t stride = offset + custom;
    if (meshDefault)
    {
        // The mesh's texture coordinates decide the UV part; UV 1 carries four floats.
        uint32_t uvs = layout.uvStreamCount;
        // The highest channel present decides, so gaps below it still get room: a mesh with only
        // UV 0 and UV 3 counts as four.
        for (int c = 3; c >= 0; --c)
            if (mesh->HasChannel(kShaderChannelTexCoord0 + c))
            {
                uvs = std::max<uint32_t>(uvs, static_cast<uint32_t>(c) + 1);
                break;
            }
        layout.uvStreamCount = static_cast<uint16_t>(uvs);
        uint32_t uvOffset = stride;
        for (uint32_t c = 0; c < uvs; ++c)
        {
            const int dimension = c == 1 ? 4 : 2;
            DeclareChannel(layout.channels, kShaderChannelTexCoord0 + static_cast<int>(c), uvOffset,
                           kChannelFormatFloat, dimension);
            uvOffset += 4u * static_cast<uint32_t>(dimension);
        }
        // Matches the loop above, the extra 8 being the wider UV 1: three sets take 8 + 16 + 8 =
        // 32 bytes.
        stride += 8 * uvs + (uvs >= 2 ? 8 : 0);
    }
    // The tangent comes last, so its offset is known only after the custom and UV parts are sized.
    // A mesh with normal, tangent and UV 0 puts it at 36, for a stride of 52.
    if (layout.presentFixed & (1u << kParticleStreamTangent))
    {
        layout.tangentOffset = static_cast<uint16_t>(stride);
        DeclareChannel(layout.channels, kShaderChannelTangent, stride, kChannelFormatFloat, 4);
        stride += 16;
    }
    layout.vertexStride = static_cast<uint16_t>(stride);
    // Asked for only now that all channel offsets are final.
    layout.format = resolveFormat ? GetMeshVertexFormatManager().GetVertexFormat(layout.channels) : nullptr;
    // The hash covers all 40 stored bytes, so bytes behind the end marker change it too.
    layout.vertexStreamsHash =
        useCustomStreams ? HashXXH32(streams, kParticleStreamStorage, kParticleStreamHashSeed) : 0;
}

// `stride` and the offsets here cover only the custom part, so fixed kinds advance nothing and a
// position inserted by the layout shifts no other kind.
uint32_t WriteParticleStreams(const uint8_t* streams, uint8_t* staging, uint32_t stride, size_t count,
                              const ParticleStreamInputs& in, uint8_t* slots[kMaxParticleStreams])
{
    std::fill_n(slots, kMaxParticleStreams, nullptr);
    // Several cases below write nothing when their source data is absent and rely on these zeros.
    // The clearing uses the requested count, before it is cut to the particles that exist, so
    // surplus records are zero as well.
    if (stride != 0)
        std::memset(staging, 0, static_cast<size_t>(stride) * count);
    const ParticleArrays& p = *in.arrays;
    const ParticleRenderScratch& s = *in.scratch;
    count = std::min(count, p.Count());
    uint32_t n = 0;
    const int listed = ParticleStreamCount(streams);
    for (int e = 0; e < listed; ++e)
    {
        const uint8_t kind = streams[e];
        if (kind >= kParticleStreamKindCount)
        {
            ReportInvalidStream(kind);
            continue;
        }
        if (kind <= kParticleStreamColor)
        {
            slots[kind] = staging;
            continue;
        }
        const uint32_t bytes = kStreamBytes[kind];
        if (n + bytes > stride)
            break; // the layout record sized the block; a list that does not fit writes no further
        uint8_t* base = staging + n;
        // Every size in the byte table is a multiple of four, which keeps each kind on a float
        // boundary relative to `staging`.
        auto out = [&](size_t i, int c) -> float& { return reinterpret_cast<float*>(base + i * stride)[c]; };
        switch (kind)
        {
        case kParticleStreamUV:
        case kParticleStreamUV2:
        case kParticleStreamUV3:
        case kParticleStreamUV4:
        case kParticleStreamCenter:
        case kParticleStreamVertexID:
            // Written per corner by the generators; UV 3 and 4 stay zero.
            slots[kind] = base;
            break;
        case kParticleStreamAnimBlend:
        case kParticleStreamAnimFrame:
            if (s.animationFrames != nullptr)
                for (size_t i = 0; i < count; ++i)
                {
                    // A stored frame of 0.25 on a sheet of 10 tiles gives 2.5: the frame kind gets
                    // 2.5, the blend kind 0.5.
                    const float frame = s.animationFrames[i] * in.tileCount;
                    out(i, 0) = kind == kParticleStreamAnimFrame ? frame : frame - std::floor(frame);
                }
            break;
        case kParticleStreamSizeX:
        case kParticleStreamSizeXY:
        case kParticleStreamSizeXYZ:
            for (size_t i = 0; i < count; ++i)
                for (int c = 0; c <= kind - kParticleStreamSizeX; ++c)
                {
                    // An axis without its own array repeats x, so the x array must exist whenever
                    // a size kind is listed.
                    const float* axis = s.sizes[c] != nullptr ? s.sizes[c] : s.sizes[0];
                    out(i, c) = axis[i];
                }
            break;
        case kParticleStreamRotation:
            for (size_t i = 0; i < count; ++i)
                out(i, 0) = p.rotation[2][i];
            break;
        case kParticleStreamRotation3D:
            for (size_t i = 0; i < count; ++i)
            {
                // Without 3D rotation, x and y keep their zeros and z still goes into the third
                // component.
                if (in.rotation3D && p.has3DRotation)
                {
                    out(i, 0) = p.rotation[0][i];
                    out(i, 1) = p.rotation[1][i];
                }
                out(i, 2) = p.rotation[2][i];
            }
            break;
        case kParticleStreamRotationSpeed:
        case kParticleStreamRotationSpeed3D:
            if (p.hasAngularVelocity)
                for (size_t i = 0; i < count; ++i)
                {
                    const int last = kind == kParticleStreamRotationSpeed ? 0 : 2;
                    out(i, last) = p.angularVelocity[2][i];
                    if (last == 2 && in.rotation3D && p.has3DRotation)
                    {
                        out(i, 0) = p.angularVelocity[0][i];
                        out(i, 1) = p.angularVelocity[1][i];
                    }
                }
            break;
        case kParticleStreamVelocity:
        case kParticleStreamSpeed:
            // Unlike the other per-particle kinds, these two also hand out their address.
            slots[kind] = base;
            for (size_t i = 0; i < count; ++i)
            {
                float v[3];
                for (int a = 0; a < 3; ++a)
                    v[a] = p.velocity[a][i] + p.animatedVelocity[a][i];
                if (kind == kParticleStreamVelocity)
                    for (int a = 0; a < 3; ++a)
                        out(i, a) = v[a];
                else
                    out(i, 0) = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            }
            break;
        case kParticleStreamAgePercent:
            // Turns a percentage into a fraction: 25 becomes 0.25.
            for (size_t i = 0; i < count; ++i)
                out(i, 0) = p.agePercent[i] * 0.01f;
            break;
        case kParticleStreamInvStartLifetime:
            for (size_t i = 0; i < count; ++i)
                out(i, 0) = p.invStartLifetime[i];
            break;
        default:
            if (kind <= kParticleStreamVaryingRandomXYZW)
            {
                const bool varying = kind >= kParticleStreamVaryingRandomX;
                // The kinds of a family are consecutive, so the distance from its first one gives
                // the width: 25 - 23 + 1 = 3 components.
                const int components =
                    kind - (varying ? kParticleStreamVaryingRandomX : kParticleStreamStableRandomX) + 1;
                for (size_t i = 0; i < count; ++i)
                {
                    uint32_t x = p.randomSeed[i] + kRandomStreamOffset;
                    // Age moves the seed, so the value changes over a particle's life: 50 percent
                    // adds 5,000,000. At age zero nothing is added and the varying value equals
                    // the stable one.
                    if (varying)
                        x += static_cast<uint32_t>(SaturatingFloatToInt(p.agePercent[i] * 100000.0f));
                    for (int c = 0; c < components; ++c)
                        out(i, c) = ParticleStreamRandom(x + static_cast<uint32_t>(c));
                }
            }
            else
            {
                const int stream = kind >= kParticleStreamCustom2X ? 1 : 0;
                const int components = kind - (stream == 1 ? kParticleStreamCustom2X : kParticleStreamCustom1X) + 1;
                if (p.hasCustomData[stream])
                    for (size_t i = 0; i < count; ++i)
                        for (int c = 0; c < components; ++c)
                            out(i, c) = p.customData[stream][c][i];
            }
            break;
        }
        // Advances even when the case wrote nothing; otherwise later kinds would slip from their
        // places in the layout.
        n += bytes;
    }
    return n;
}
