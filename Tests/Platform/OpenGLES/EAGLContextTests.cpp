// Contexts over EGL: creation per API, share groups, the current context per thread, and the
// entry-point resolver with its override.
#include "Platform/OpenGLES/EAGLContext.h"
#include "Platform/OpenGLES/GLEntryPoints.h"

#include <GLES3/gl3.h>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// Skips its tests where no context can be made, since a skip in SetUp keeps the test body from
// running.
class EAGLContextTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* reason = nullptr;
        if (!EAGLContext::IsAvailable(&reason))
            GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
    }
    // Runs even when a fatal assertion has left the body early, so a context still current on this
    // thread does not carry over into the next test.
    void TearDown() override { EAGLContext::SetCurrentContext(nullptr); }
};

// The cast checks nothing: T has to match the entry point's real signature and calling convention.
// A null address comes through as a null pointer.
template <typename T> T Resolve(const char* name)
{
    return reinterpret_cast<T>(ResolveGLEntryPoint(name));
}

// The user pointer carries the address to hand out for glGetString; any other name resolves to
// null.
void* ResolveOnlyGetString(const char* name, void* user)
{
    return strcmp(name, "glGetString") == 0 ? user : nullptr;
}
// Needs the GL calling convention, as it is called through a pointer of that type. It ignores its
// argument and needs no current context.
const GLubyte* GL_APIENTRY FakeGetString(GLenum)
{
    return reinterpret_cast<const GLubyte*>("Fake Driver");
}

// An entry-point resolver for one scope; the earlier one comes back after.
class ScopedResolver
{
  public:
    ScopedResolver(GLEntryPointResolver resolver, void* user)
    {
        // Installs the new pair and stores the old one in the members in a single call.
        SetGLEntryPointResolver(resolver, user, &m_Previous, &m_PreviousUser);
    }
    // Function and user pointer go back together, since a resolver depends on its own user value.
    // Nested scopes must end in reverse order, which block scoping ensures.
    ~ScopedResolver() { SetGLEntryPointResolver(m_Previous, m_PreviousUser); }
    // A copy would restore the earlier resolver a second time, perhaps over a newer one.
    ScopedResolver(const ScopedResolver&) = delete;
    ScopedResolver& operator=(const ScopedResolver&) = delete;

  private:
    GLEntryPointResolver m_Previous = nullptr;
    void* m_PreviousUser = nullptr;
};
} // namespace

TEST_F(EAGLContextTest, BothAPIsMakeContextsThatBecomeCurrent)
{
    for (EAGLRenderingAPI api : {kEAGLRenderingAPIOpenGLES2, kEAGLRenderingAPIOpenGLES3})
    {
        EAGLContext* context = EAGLContext::Create(api);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->API(), api);
        // A context created without a share group gets one of its own, with itself as the only
        // member.
        EXPECT_EQ(context->Sharegroup()->ContextCount(), 1);
        ASSERT_TRUE(EAGLContext::SetCurrentContext(context));
        EXPECT_EQ(EAGLContext::CurrentContext(), context);
        auto getString = Resolve<const GLubyte*(GL_APIENTRY*)(GLenum)>("glGetString");
        ASSERT_NE(getString, nullptr);
        const char* version = reinterpret_cast<const char*>(getString(GL_VERSION));
        ASSERT_NE(version, nullptr);
        // Compares just the 10-character prefix, because a driver may report a higher version than
        // the one asked for.
        EXPECT_EQ(strncmp(version, "OpenGL ES ", 10), 0);
        EAGLContext::Destroy(context);
        // Destroying the current context also clears it as current, so no dangling pointer is
        // handed out.
        EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
    }
    // A value outside the enumerators used above is refused with null.
    EXPECT_EQ(EAGLContext::Create(static_cast<EAGLRenderingAPI>(7)), nullptr);
}

TEST_F(EAGLContextTest, ShareGroupSharesObjectsAndOutlivesItsFirstContext)
{
    EAGLContext* first = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(first, nullptr);
    EAGLContext* second = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3, first->Sharegroup());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Sharegroup(), first->Sharegroup());
    EXPECT_EQ(first->Sharegroup()->ContextCount(), 2);
    EAGLContext* alone = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(alone, nullptr);

    ASSERT_TRUE(EAGLContext::SetCurrentContext(first));
    auto genTextures = Resolve<void(GL_APIENTRY*)(GLsizei, GLuint*)>("glGenTextures");
    auto isTexture = Resolve<GLboolean(GL_APIENTRY*)(GLuint)>("glIsTexture");
    auto bindTexture = Resolve<void(GL_APIENTRY*)(GLenum, GLuint)>("glBindTexture");
    GLuint texture = 0;
    genTextures(1, &texture);
    // glGenTextures only reserves a name; glIsTexture answers true once the name has been bound.
    bindTexture(GL_TEXTURE_2D, texture);

    ASSERT_TRUE(EAGLContext::SetCurrentContext(second));
    EXPECT_EQ(isTexture(texture), GL_TRUE);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(alone));
    // This context has its own share group, so the same number names no texture here.
    EXPECT_EQ(isTexture(texture), GL_FALSE);

    // A context made after the first one is gone still joins the group's objects.
    EAGLSharegroup* group = first->Sharegroup();
    // The group pointer was read before this call because the first context cannot be asked
    // afterwards. The second context is still a member and keeps the group in use.
    EAGLContext::Destroy(first);
    EAGLContext* third = EAGLContext::Create(kEAGLRenderingAPIOpenGLES3, group);
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(third));
    EXPECT_EQ(isTexture(texture), GL_TRUE);
    EAGLContext::Destroy(third);
    EAGLContext::Destroy(second);
    EAGLContext::Destroy(alone);
}

TEST_F(EAGLContextTest, CurrentContextIsPerThread)
{
    constexpr int kThreads = 4;
    std::vector<EAGLContext*> contexts;
    for (int i = 0; i < kThreads; ++i)
    {
        contexts.push_back(EAGLContext::Create(kEAGLRenderingAPIOpenGLES3));
        ASSERT_NE(contexts.back(), nullptr);
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        // The index is captured by value since the loop goes on changing it; the rest is captured
        // by reference and outlives the threads, which are joined below.
        threads.emplace_back(
            [&, i]
            {
                auto clearColor = Resolve<void(GL_APIENTRY*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glClearColor");
                auto getFloat = Resolve<void(GL_APIENTRY*)(GLenum, GLfloat*)>("glGetFloatv");
                for (int round = 0; round < 50; ++round)
                {
                    if (!EAGLContext::SetCurrentContext(contexts[i]) || EAGLContext::CurrentContext() != contexts[i])
                        ++failures;
                    // Each thread uses its own value, such as 3 / 8 = 0.375. Eighths are exact in
                    // binary floating point, so the comparison below can use plain inequality.
                    clearColor(static_cast<float>(i) / 8.0f, 0, 0, 1);
                    GLfloat color[4] = {};
                    getFloat(GL_COLOR_CLEAR_VALUE, color);
                    if (color[0] != static_cast<float>(i) / 8.0f)
                        ++failures;
                    // Releasing in every round makes the next one bind afresh, and leaves no
                    // context current on a thread that is about to end.
                    EAGLContext::SetCurrentContext(nullptr);
                }
            });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    // The main thread made no context current, so what the workers bound must not show here.
    EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
    for (EAGLContext* context : contexts)
        EAGLContext::Destroy(context);
}

TEST(GLEntryPoints, DriverNamesAndTheOverride)
{
    // Core names come from the program image, extension names from EGL's loader.
    EXPECT_NE(ResolveGLEntryPointFromDriver("glDrawElementsInstanced"), nullptr);
    EXPECT_NE(ResolveGLEntryPointFromDriver("glDiscardFramebufferEXT"), nullptr);
    // (EGL's loader hands out a dispatch stub for any "gl" name, so callers test capabilities, not
    // null entry points, before calling an extension.)
    EXPECT_EQ(ResolveGLEntryPointFromDriver(nullptr), nullptr);

    {
        const ScopedResolver resolver(&ResolveOnlyGetString, reinterpret_cast<void*>(&FakeGetString));
        auto getString = Resolve<const GLubyte*(GL_APIENTRY*)(GLenum)>("glGetString");
        ASSERT_NE(getString, nullptr);
        EXPECT_STREQ(reinterpret_cast<const char*>(getString(GL_RENDERER)), "Fake Driver");
        // Null from the override is final: the driver is not asked for a name the override does
        // not know.
        EXPECT_EQ(ResolveGLEntryPoint("glDrawElementsInstanced"), nullptr);
    }
    // With the scope over, lookups reach the driver again and give the same address as asking it
    // directly.
    EXPECT_EQ(ResolveGLEntryPoint("glDrawElementsInstanced"), ResolveGLEntryPointFromDriver("glDrawElementsInstanced"));
}
