// The managed gradient owns its native gradient: a new one has two white opaque colour keys and
// two alpha keys at times 0 and 1; Cleanup frees it once and zeroes the pointer, so a second
// Cleanup and the finalizer afterwards do nothing.
#include "Managed/TarvoEngine/SerializationTypes.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

namespace
{
using ManagedGradients = QueryFixture;
} // namespace

TEST_F(ManagedGradients, ANewGradientIsWhiteAndOpaqueAndIsFreedOnce)
{
    qv::Ref<TarvoEngine::Gradient> gradient = qv::New<TarvoEngine::Gradient>();
    ::Gradient* native = gradient->GetNative();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->numColorKeys, 2);
    EXPECT_EQ(native->numAlphaKeys, 2);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(native->keys[i].r, 1.0f);
        EXPECT_EQ(native->keys[i].g, 1.0f);
        EXPECT_EQ(native->keys[i].b, 1.0f);
        EXPECT_EQ(native->keys[i].a, 1.0f);
    }
    EXPECT_EQ(native->colorTimes[0], 0);
    EXPECT_EQ(native->colorTimes[1], 65535);
    EXPECT_EQ(native->alphaTimes[0], 0);
    EXPECT_EQ(native->alphaTimes[1], 65535);

    gradient->Cleanup();
    EXPECT_EQ(gradient->GetNative(), nullptr);
    gradient->Cleanup();
    gradient->Finalize(); // the finalizer after an explicit Cleanup frees nothing again
    EXPECT_EQ(gradient->GetNative(), nullptr);
}
