// The metadata records: MetaDefaultValue's construction from numbers and the records' defaults.
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Object.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Game/GameTestWorld.h"

#include <initializer_list>

namespace GameTest
{
namespace
{
using TarvoEngine::TypeObjectOf;

qv::Ref<qv::Array<float>> Numbers(std::initializer_list<float> values)
{
    qv::Ref<qv::Array<float>> a = qv::Array<float>::New(int32_t(values.size()));
    int32_t i = 0;
    for (float v : values)
        a->Data()[i++] = v;
    return a;
}

// The value's class and components as text ("Color 1 1 1 1"), "none" without one.
template <class V> std::string Components(const V& v, const char* name)
{
    const float* f = reinterpret_cast<const float*>(&v);
    std::string text = name;
    for (size_t i = 0; i < sizeof(V) / sizeof(float); ++i)
        text += " " + std::to_string(int(f[i]));
    return text;
}
std::string Describe(qv::Ref<System::Object> value)
{
    if (value.IsNull())
        return "none";
    if (value->GetClass() == qv::TypeOf<TarvoEngine::Rect>())
        return Components(qv::Unbox<TarvoEngine::Rect>(value), "Rect");
    if (value->GetClass() == qv::TypeOf<TarvoEngine::Color>())
        return Components(qv::Unbox<TarvoEngine::Color>(value), "Color");
    if (value->GetClass() == qv::TypeOf<TarvoEngine::Vector2>())
        return Components(qv::Unbox<TarvoEngine::Vector2>(value), "Vector2");
    if (value->GetClass() == qv::TypeOf<TarvoEngine::Vector3>())
        return Components(qv::Unbox<TarvoEngine::Vector3>(value), "Vector3");
    if (value->GetClass() == qv::TypeOf<TarvoEngine::Vector4>())
        return Components(qv::Unbox<TarvoEngine::Vector4>(value), "Vector4");
    return value->GetClass()->name;
}

using MetadataTest = GameFixture;

TEST_F(MetadataTest, ADefaultValueIsBuiltFromATypeAndFittingNumbersOrLogsOneError)
{
    struct Case
    {
        qv::Ref<System::Type> (*type)();
        std::initializer_list<float> numbers;
        const char* expected;
    } cases[] = {
        {&TypeObjectOf<TarvoEngine::Rect>, {1, 2, 3, 4}, "Rect 1 2 3 4"},
        {&TypeObjectOf<TarvoEngine::Color>, {1, 1, 1}, "Color 1 1 1 1"},
        {&TypeObjectOf<TarvoEngine::Color>, {0, 1, 0, 0}, "Color 0 1 0 0"},
        {&TypeObjectOf<TarvoEngine::Vector2>, {2, 2}, "Vector2 2 2"},
        {&TypeObjectOf<TarvoEngine::Vector3>, {1, 2}, "Vector3 1 2 0"},
        {&TypeObjectOf<TarvoEngine::Vector3>, {1, 2, 3}, "Vector3 1 2 3"},
        {&TypeObjectOf<TarvoEngine::Vector4>, {1, 2}, "Vector4 1 2 0 0"},
        {&TypeObjectOf<TarvoEngine::Vector4>, {1, 2, 3}, "Vector4 1 2 3 0"},
        {&TypeObjectOf<TarvoEngine::Vector4>, {1, 2, 3, 4}, "Vector4 1 2 3 4"},
        {&TypeObjectOf<TarvoEngine::Vector2>, {1, 2, 3}, nullptr},
        {&TypeObjectOf<TarvoEngine::Rect>, {0, 0, 1}, nullptr},
        {&TypeObjectOf<TarvoEngine::Color>, {1, 1}, nullptr},
        {&TypeObjectOf<TarvoEngine::Vector3>, {1}, nullptr},
        {&TypeObjectOf<TarvoEngine::GameObject>, {1, 2}, nullptr},
    };
    for (const Case& c : cases)
    {
        qv::Ref<System::Type> type = c.type();
        SCOPED_TRACE(type->ToString()->ToUtf8() + " " + std::to_string(c.numbers.size()));
        LogLines().clear();
        qv::Ref<Game::MetaDefaultValue> record = qv::New<Game::MetaDefaultValue>(type, Numbers(c.numbers));
        if (c.expected != nullptr)
        {
            EXPECT_EQ(Describe(record->get_Value()), c.expected);
            EXPECT_TRUE(LogLines().empty());
            continue;
        }
        EXPECT_EQ(Describe(record->get_Value()), "none");
        ASSERT_EQ(LogLines().size(), 1u);
        const std::string& line = LogLines()[0];
        EXPECT_EQ(line.rfind("0 ", 0), 0u) << line; // an error
        EXPECT_NE(line.find(type->ToString()->ToUtf8()), std::string::npos) << line;
        EXPECT_NE(line.find(" " + std::to_string(c.numbers.size()) + " numbers"), std::string::npos) << line;
    }
    // Given as it is; without numbers, NullReferenceException.
    qv::Ref<System::Object> boxed = qv::BoxOf(int32_t{-1});
    EXPECT_EQ(qv::New<Game::MetaDefaultValue>(boxed)->get_Value(), boxed);
    qv::Ref<System::Exception> failure =
        qv::Catch([] { qv::New<Game::MetaDefaultValue>(TypeObjectOf<TarvoEngine::Rect>(), nullptr); });
    ASSERT_FALSE(failure.IsNull());
    EXPECT_STREQ(failure->GetClass()->name, "NullReferenceException");
}

TEST_F(MetadataTest, RecordsKeepWhatTheyWereBuiltWith)
{
    qv::Ref<Game::MetaFriendlyName> out = qv::New<Game::MetaFriendlyName>(Text("Out"));
    EXPECT_EQ(out->get_Name()->ToUtf8(), "Out");
    EXPECT_EQ(out->get_Description()->ToUtf8(), "");
    qv::Ref<Game::MetaFriendlyName> full = qv::New<Game::MetaFriendlyName>(Text("Delay"), Text("Waits"));
    EXPECT_EQ(full->get_Description()->ToUtf8(), "Waits");
    EXPECT_TRUE(qv::New<Game::MetaDeprecated>()->get_Replacement().IsNull());
    EXPECT_EQ(qv::New<Game::MetaAssetKind>(14)->get_Kind(), 14);
    qv::Ref<Game::MetaSocketState> state = qv::New<Game::MetaSocketState>(false, true);
    EXPECT_FALSE(state->get_Shown());
    EXPECT_TRUE(state->get_Second());
    EXPECT_EQ(qv::New<Game::MetaNodePath>(Text("Actions/Time"))->get_Path()->ToUtf8(), "Actions/Time");
}
} // namespace
} // namespace GameTest
