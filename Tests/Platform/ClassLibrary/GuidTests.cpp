// Identifiers read from their text forms, refused when malformed, compared, and printed (also boxed,
// as composite formatting prints them).
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/ClassLibrary/System/Guid.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Platform/ClassLibrary/ClassLibraryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using classlib_test::S;
using classlib_test::ThrownClass;
using classlib_test::U;
using System::Guid;

// The sixteen bytes are all different, so a byte read or printed in the wrong place changes the
// result.
constexpr const char* kGrouped = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

TEST(Guid, EveryTextFormReadsTheSameIdentifier)
{
    const Guid expected = Guid::Parse(S(kGrouped));
    // Digits are taken in written order: the first eight form _a, the next four _b, and the last
    // pair, f0, ends up in _k.
    EXPECT_EQ(expected._a, 0x0f1e2d3c);
    EXPECT_EQ(expected._b, 0x4b5a);
    EXPECT_EQ(expected._k, 0xf0);
    for (const char* text : {"0f1e2d3c4b5a69788796a5b4c3d2e1f0", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
                             "{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}", "(0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0)",
                             " \t0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0\n"})
    {
        EXPECT_TRUE(Guid::Parse(S(text)) == expected) << text;
    }
    EXPECT_EQ(U(expected.ToString()), kGrouped);
    // The boxed calls must reach Guid's own text and value comparison; the two boxes being
    // compared come from separate Parse calls.
    EXPECT_EQ(U(qv::BoxOf(expected)->ToString()), kGrouped);
    EXPECT_TRUE(qv::BoxOf(expected)->Equals(qv::BoxOf(Guid::Parse(S(kGrouped)))));
    // These two differ in the last digit alone, so equality has to look as far as the final byte.
    EXPECT_FALSE(Guid::Parse(S("00000000-0000-0000-0000-000000000001")) ==
                 Guid::Parse(S("00000000-0000-0000-0000-000000000000")));
}

TEST(Guid, MalformedTextIsRefused)
{
    // Near misses: one digit short, one too many, a non-hex letter, a hyphen one place late,
    // mismatched brackets, braces around ungrouped digits, and spaces for hyphens.
    for (const char* text : {"", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f00",
                             "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1fg", "0f1e2d3c4-b5a-6978-8796-a5b4c3d2e1f0",
                             "{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0)", "{0f1e2d3c4b5a69788796a5b4c3d2e1f0}",
                             "0f1e2d3c 4b5a 6978 8796 a5b4c3d2e1f0", "not a guid"})
    {
        EXPECT_EQ(ThrownClass([&] { Guid::Parse(S(text)); }), &System::FormatException::s_Type) << '"' << text << '"';
    }
    EXPECT_EQ(ThrownClass([] { Guid::Parse(nullptr); }), &System::ArgumentNullException::s_Type);
}
} // namespace
