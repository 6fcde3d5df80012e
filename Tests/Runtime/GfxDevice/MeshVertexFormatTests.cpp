/*
 * Checks how vertex formats are shared, how they turn a channel request into a declaration, and
 * when a remembered declaration must be dropped. The fixture installs a device that records the
 * layouts it is asked for, so the number of recorded layouts tells whether a format answered from
 * memory or asked the device again. Further tests swap the device or clear a declaration cache
 * between two requests. Static format registration runs in a child process because it outlasts a
 * test.
 */
#include "GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/MeshData/VertexData.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ScopedDefaultStreamChannels.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <vector>

namespace
{
class LayoutCapturingDevice : public GfxDeviceNull
{
  public:
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override
    {
        layouts.push_back(layout);
        // The number of layouts so far, times 16, serves as the handle: 16, 32 and so on. Each
        // call thus gives a distinct pointer that is not null, but it points to nothing and must
        // not be dereferenced.
        return reinterpret_cast<VertexDeclaration*>(static_cast<uintptr_t>(layouts.size()) * 16);
    }
    std::vector<VertexChannelLayout> layouts;
};

VertexChannelLayout SingleStream(uint32_t mask)
{
    VertexChannelLayout layout;
    // Zeroes the whole layout first, so channels outside the mask and bytes that are not filled in
    // are the same in two layouts built from one mask.
    std::memset(&layout, 0, sizeof(layout));
    BuildSingleStreamChannels(mask, kDefaultVertexChannelsLayout, layout.channels);
    return layout;
}

class MeshVertexFormats : public ::testing::Test
{
  protected:
    LayoutCapturingDevice device;
    // Declared between the device and the manager: the device exists before it is installed, and
    // the manager is destroyed while the device is still current.
    ScopedGlobal<GfxDevice*> current{&SetGfxDevice, &device, nullptr};
    MeshVertexFormatManager manager;
};
} // namespace

TEST_F(MeshVertexFormats, IdenticalLayoutsShareOneFormat)
{
    MeshVertexFormat* a = manager.GetVertexFormat(SingleStream(0x9));
    MeshVertexFormat* b = manager.GetVertexFormat(SingleStream(0x9));
    MeshVertexFormat* c = manager.GetVertexFormat(SingleStream(0xB));
    EXPECT_EQ(a, b);
    // IDs start at 1 and grow with new layouts, so the repeated request for 0x9 uses none up and
    // 0xB gets 2.
    EXPECT_EQ(1, a->GetID());
    EXPECT_EQ(2, c->GetID());
    EXPECT_EQ(0x9u, a->GetAvailableChannels());
    EXPECT_EQ(2u, manager.GetFormatCount());
}

TEST_F(MeshVertexFormats, MissingTexCoordsRepeatAndDefaultsTakeStreams)
{
    ScopedDefaultStreamChannels defaults(0x2);
    MeshVertexFormat* format = manager.GetVertexFormat(SingleStream(0x9)); // position + uv0
    // 0x79 asks for channels 0, 3, 4, 5 and 6, while the format has just 0 and 3. Channels 4 to 6
    // must therefore repeat the entry of channel 3.
    GetVertexDeclarationForChannels(format, 0x79, nullptr);
    ASSERT_EQ(1u, device.layouts.size());
    const VertexChannelLayout& l = device.layouts[0];
    for (int c = 4; c <= 6; ++c)
        EXPECT_EQ(0, std::memcmp(&l.channels[3], &l.channels[c], sizeof(ChannelInfo))) << c;

    GetVertexDeclarationForChannels(format, 0x3, nullptr); // normal from the default stream
    ASSERT_EQ(2u, device.layouts.size());
    const ChannelInfo normal = device.layouts[1].channels[kShaderChannelNormal];
    // The mesh itself occupies stream 0, so the default normal is read from the next one.
    EXPECT_EQ(1, normal.stream);
    EXPECT_EQ(0, normal.offset);
    EXPECT_EQ(kChannelFormatColor, normal.format);
    EXPECT_EQ(4, normal.dimension);

    MeshBuffers buffers;
    buffers.streamCount = 1;
    // The declaration and the buffers have to agree: the stream added here gets index 1, the one
    // the normal's declaration names. Eight elements of 8 bytes give the 64 bytes.
    AddDefaultVertexStreams(device, buffers, 5, 0x3, format->GetAvailableChannels());
    ASSERT_EQ(2, buffers.streamCount);
    EXPECT_EQ(64u, buffers.streams[1].buffer->desc.size); // 5 vertices -> 8 elements
}

TEST_F(MeshVertexFormats, CacheKeysMaskedChannelsAndAdditionalFormats)
{
    // With no default channels, a channel the format lacks cannot be supplied and is dropped from
    // the request.
    ScopedDefaultStreamChannels defaults(0);
    MeshVertexFormat* format = manager.GetVertexFormat(SingleStream(0x1));
    MeshVertexFormat* extraA = manager.GetVertexFormat(SingleStream(0x2));
    MeshVertexFormat* extraB = manager.GetVertexFormat(SingleStream(0x4));
    VertexDeclaration* plain = GetVertexDeclarationForChannels(format, 0x1, nullptr);
    // Since the tangent is dropped, 0x81 becomes 0x1 before the lookup and finds the declaration
    // made for it.
    EXPECT_EQ(plain, GetVertexDeclarationForChannels(format, 0x1 | 0x80, nullptr)); // tangent dropped
    VertexDeclaration* withA = GetVertexDeclarationForChannels(format, 0x1, extraA);
    VertexDeclaration* withB = GetVertexDeclarationForChannels(format, 0x1, extraB);
    EXPECT_NE(plain, withA);
    EXPECT_NE(withA, withB);
    EXPECT_EQ(withA, GetVertexDeclarationForChannels(format, 0x1, extraA));
    // Five requests but three distinct keys: channel 0x1 alone, with extraA and with extraB. The
    // other two were answered from memory.
    EXPECT_EQ(3u, device.layouts.size());
}

// A device's teardown clears its declaration cache and destroys the declarations: a format that
// remembered one must ask the next device again, never hand out the destroyed one.
TEST_F(MeshVertexFormats, ClearedDeclarationCacheDropsRememberedDeclarations)
{
    // Stands in for the cache of a device being torn down. Its made-up handle is never
    // dereferenced; what matters is that Clear has something to destroy.
    struct CountingCache final : VertexDeclarationCache
    {
        int destroyed = 0;
        VertexDeclaration* CreateDeclaration(const VertexChannelLayout&) override
        {
            return reinterpret_cast<VertexDeclaration*>(uintptr_t{0x100});
        }
        void DestroyDeclaration(VertexDeclaration*) override { ++destroyed; }
    } teardownCache;
    ScopedDefaultStreamChannels defaults(0);
    MeshVertexFormat* format = manager.GetVertexFormat(SingleStream(0x1));
    VertexDeclaration* first = GetVertexDeclarationForChannels(format, 0x1, nullptr);
    EXPECT_EQ(first, GetVertexDeclarationForChannels(format, 0x1, nullptr));
    ASSERT_EQ(1u, device.layouts.size());

    // One declaration has to exist before Clear, or nothing would be destroyed. This cache is not
    // tied to the fixture's device, yet clearing it must make the format forget what it remembers.
    teardownCache.GetVertexDeclaration(SingleStream(0x1));
    teardownCache.Clear();
    EXPECT_EQ(1, teardownCache.destroyed);
    VertexDeclaration* second = GetVertexDeclarationForChannels(format, 0x1, nullptr);
    EXPECT_EQ(2u, device.layouts.size());
    // The recording device numbers its handles, so a new request shows as a different pointer as
    // well as a second layout.
    EXPECT_NE(first, second);
    EXPECT_EQ(second, GetVertexDeclarationForChannels(format, 0x1, nullptr));
    EXPECT_EQ(2u, device.layouts.size());
}

// A device that makes no declarations (the null device) answers none; the format remembers that for
// that device alone, and the next device that makes one is asked, even one made in its place.
TEST_F(MeshVertexFormats, ADeviceWithoutDeclarationsLeavesNothingRemembered)
{
    ScopedDefaultStreamChannels defaults(0);
    MeshVertexFormat* format = manager.GetVertexFormat(SingleStream(0x1));
    {
        GfxDeviceNull none;
        // Installs the null device for this block and puts the fixture's device back at its end.
        ScopedGlobal<GfxDevice*> scope(&SetGfxDevice, &none, &device);
        EXPECT_EQ(nullptr, GetVertexDeclarationForChannels(format, 0x1, nullptr));
        EXPECT_EQ(nullptr, GetVertexDeclarationForChannels(format, 0x1, nullptr));
    }
    EXPECT_NE(nullptr, GetVertexDeclarationForChannels(format, 0x1, nullptr));
    // The null answers were not kept for this device: it is asked once and gives a real handle.
    EXPECT_EQ(1u, device.layouts.size());

    // A device at the address of the null one before it: asked all the same.
    MeshVertexFormat* other = manager.GetVertexFormat(SingleStream(0x3));
    // Sized and aligned for the derived class, so the plain null device fits too. Building both
    // here in turn gives them the same address, so a format that told devices apart by address
    // alone would repeat the null answer.
    alignas(LayoutCapturingDevice) unsigned char storage[sizeof(LayoutCapturingDevice)];
    auto* none = new (storage) GfxDeviceNull();
    {
        ScopedGlobal<GfxDevice*> scope(&SetGfxDevice, none, &device);
        EXPECT_EQ(nullptr, GetVertexDeclarationForChannels(other, 0x3, nullptr));
    }
    // Objects made by placement new need an explicit destructor call, and this one must end before
    // the storage is used again.
    none->~GfxDeviceNull();
    auto* capturing = new (storage) LayoutCapturingDevice();
    {
        ScopedGlobal<GfxDevice*> scope(&SetGfxDevice, capturing, &device);
        EXPECT_NE(nullptr, GetVertexDeclarationForChannels(other, 0x3, nullptr));
        EXPECT_EQ(1u, capturing->layouts.size());
    }
    capturing->~LayoutCapturingDevice();
}

// Twenty registrations succeed and the twenty-first is refused. After resolving, records with the
// same mask share one format. The exit with code 0 comes after the last check, and that code is
// what the parent tests.
TEST(MeshVertexFormatStatics, RegisterAndResolveInAChild)
{
    // Registration cannot be undone: a forked child.
    EXPECT_EXIT(
        {
            GfxDeviceNull device;
            const ScopedGlobal<GfxDevice*> installed(&SetGfxDevice, &device, nullptr);
            StaticVertexFormat records[21];
            for (int i = 0; i < 20; ++i)
                CHILD_CHECK(RegisterStaticVertexFormat(records[i], 0xd));
            CHILD_CHECK(!RegisterStaticVertexFormat(records[20], 0xd));
            ResolveStaticVertexFormats();
            CHILD_CHECK(records[0].format != nullptr);
            CHILD_CHECK(records[0].format == records[19].format);
            CHILD_CHECK(records[0].format->GetAvailableChannels() == 0xdu);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
