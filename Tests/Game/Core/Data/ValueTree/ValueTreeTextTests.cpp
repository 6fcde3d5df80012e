// The value tree's text form: the forgiving reader's table (and its errors), the writers' layouts,
// escapes and the number text. The table and the number cases run again under a comma-decimal
// locale (a global std::locale with a comma numpunct, and LC_NUMERIC where such a locale is
// installed) with identical results.
#include "Game/Core/Data/ValueTree/ValueNode.h"
#include "Platform/ClassLibrary/System/Text/StringBuilder.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/Core/Data/ValueTree/ValueTreeTestSupport.h"
#include "Tests/Game/GameTestWorld.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <locale.h>
#include <locale>
#include <memory>
#include <string>

namespace
{
using namespace GameTest;
using Game::ValueNode;

class ValueTreeTextTest : public GameTest::GameFixture
{
};

// Input text -> compact text of the result ("(absent)" for none), or the exception class.
struct VtTextCase
{
    const char* input;
    const char* expected;
};
const VtTextCase VtkTextCases[] = {
    {"{a:b}", R"({"a":"b"})"},
    {"[abc]", R"(["abc"])"},
    {"[a b]", R"(["ab"])"},
    {"[1 2]", "[12]"},
    {"[\"x\ny\"]", R"(["xy"])"},
    {R"(["x\ny"])", R"(["x\ny"])"},
    {"[1,,2]", "[1,2]"},
    {"[,]", "[]"},
    {R"([""])", R"([""])"},
    {"[TRUE,False,NULL]", "[true,false,null]"},
    {R"(["true"])", R"(["true"])"},
    {"[1}", "[1]"},
    {"5", "(absent)"},
    {R"("abc")", "(absent)"},
    {"", "(absent)"},
    // After the outermost container: a value ended by a comma joins it, one at the end is dropped, a
    // further closing bracket is surplus, a further opening bracket adds a container and is the result.
    {"[1]2,", "[1,2]"},
    {"[1]2", "[1]"},
    {"[1]]", "FormatException"},
    {"[1][2]", "[2]"},
    {R"([ab"c d"])", R"(["abc d"])"},
    {"[1,[2", "[]"},
    {R"({"a":[1,true],"b":null})", R"({"a":[1,true],"b":null})"},
    {"{ \"a\" : 1 ,\n \"b\"\t:\t[ ] }", R"({"a":1,"b":[]})"},
    {R"(["\t\u0041\/\"\\\b\f\r"])", R"(["\tA/\"\\\b\f\r"])"},
    {R"(["\u00e9\u00C9"])", "[\"\xC3\xA9\xC3\x89\"]"},
    {R"([a\,b])", R"(["ab"])"},
    {"[0x10, 1e400, -0.5e-400, 1_0]", R"(["0x10","1e400",-0,"1_0"])"},
    {"[NaN, infinity, -INFINITY]", "[NaN,Infinity,-Infinity]"},
    {"[ (7) , 8- ]", "[-7,-8]"},
    {"]", "FormatException"},
    {R"(["abc)", "FormatException"},
    {"1,2", "FormatException"},
    {R"(["\u12"])", "FormatException"},
    {R"(["\u12g4"])", "FormatException"},
    {"[\"\\", "FormatException"},
};

std::string VtParseOutcome(const char* input)
{
    std::string outcome;
    std::string raised = VtRaised([&] { outcome = VtCompact(ValueNode::Parse(System::String::FromUtf8(input))); });
    return raised.empty() ? outcome : raised;
}

struct VtNumberCase
{
    double value;
    const char* text;
};
const VtNumberCase VtkNumberCases[] = {
    {0.1 + 0.2, "0.3"},
    {0.5, "0.5"},
    {-2.25, "-2.25"},
    {1e15, "1E+15"},
    {1e14, "100000000000000"},
    {123456789012345.0, "123456789012345"},
    {0.0001, "0.0001"},
    {0.00001, "1E-05"},
    {123456789012345678.0, "1.23456789012346E+17"},
    {1.5e-300, "1.5E-300"},
    {0, "0"},
    {NAN, "NaN"},
    {INFINITY, "Infinity"},
    {-INFINITY, "-Infinity"},
};

void VtCheckTextTable()
{
    for (const VtTextCase& c : VtkTextCases)
        EXPECT_EQ(VtParseOutcome(c.input), c.expected) << c.input;
    // Values without names in an object get random GUID keys.
    qv::Ref<ValueNode> unnamed = ValueNode::Parse(VtText("{1,2}"));
    ASSERT_FALSE(unnamed.IsNull());
    ASSERT_EQ(unnamed->Count(), 2);
    for (qv::Ref<ValueNode> key : unnamed->Keys())
        EXPECT_TRUE(VtIsGuid(VtUtf8(key->Text()))) << VtUtf8(key->Text());
}

void VtCheckNumbers()
{
    for (const VtNumberCase& c : VtkNumberCases)
    {
        EXPECT_EQ(VtUtf8(ValueNode::NumberText(c.value)), c.text) << c.text;
        // Written and read back, alone and inside a document.
        double back = 0;
        ASSERT_TRUE(ValueNode::ReadNumber(ValueNode::NumberText(c.value)->View(), back)) << c.text;
        qv::Ref<ValueNode> doc = ValueNode::Parse(System::String::Concat(
            VtText("["), System::String::Concat(ValueNode::Of(c.value)->ToText(), VtText(",1]"))));
        ASSERT_EQ(doc->Count(), 2) << c.text;
        EXPECT_EQ(doc->Get(0)->Kind(), Game::NodeKind::Number) << c.text;
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(back) && std::isnan(doc->Get(0)->GetDouble()));
        else if (std::string(c.text) == "0.3")
            EXPECT_EQ(back, 0.3);
        else
        {
            const std::string t = c.text;
            double expected = 0;
            std::from_chars(t.data(), t.data() + t.size(), expected);
            if (std::isinf(c.value))
                expected = c.value;
            EXPECT_EQ(back, expected) << c.text;
            EXPECT_EQ(doc->Get(0)->GetDouble(), back) << c.text;
        }
    }
}

TEST_F(ValueTreeTextTest, ForgivingReaderTable)
{
    VtCheckTextTable();
}

TEST_F(ValueTreeTextTest, NumberTextKeepsFifteenDigitsAndReadsBack)
{
    VtCheckNumbers();
}

// A decimal comma in every convention the process offers.
struct VtCommaPunct : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(ValueTreeTextTest, CommaDecimalLocaleChangesNothing)
{
    const std::locale comma(std::locale::classic(), new VtCommaPunct);
    ScopedGlobal<std::locale> global([](const std::locale& l) { std::locale::global(l); }, comma, std::locale());
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    std::unique_ptr<ScopedGlobal<std::string>> numeric;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"})
        if (locale_t probe = newlocale(LC_NUMERIC_MASK, name, locale_t(nullptr)))
        {
            freelocale(probe);
            numeric = std::make_unique<ScopedGlobal<std::string>>(
                [](const std::string& n) { std::setlocale(LC_NUMERIC, n.c_str()); }, name, before);
            break;
        }
    VtCheckTextTable();
    VtCheckNumbers();
    EXPECT_EQ(VtUtf8(ValueNode::Of(0.5)->ToText()), "0.5");
    EXPECT_EQ(ValueNode::Parse(VtText("[0.5]"))->Get(0)->GetDouble(), 0.5);
    EXPECT_EQ(ValueNode::Of(VtText("0,5"))->GetDouble(), 0); // never the locale's comma
}

qv::Ref<ValueNode> VtSampleTree()
{
    return ValueNode::Parse(VtText(R"({"name":"Lab \"one\"","items":[1,2.5,-3E-07,true,false,null,[],{}],)"
                                   R"("nested":{"a":[{"b":[1,[2,[3]]]}],"e":"\u00e9\t"},"empty":""})"));
}

TEST_F(ValueTreeTextTest, CompactAndIndentedWritesReadBackEqual)
{
    qv::Ref<ValueNode> tree = VtSampleTree();
    ASSERT_FALSE(tree.IsNull());
    tree->Get(VtText("nested"))->Get(VtText("a"))->SetSingleLine(true);
    const std::string texts[] = {VtUtf8(tree->ToText()), VtUtf8(tree->ToText(2)), VtUtf8(tree->ToText(4))};
    for (const std::string& text : texts)
        EXPECT_TRUE(VtSameTree(tree, ValueNode::Parse(System::String::FromUtf8(text)))) << text;
    // The single-line array stays on one line in the indented layouts.
    EXPECT_NE(texts[1].find(R"("a": [{"b":[1,[2,[3]]]}])"), std::string::npos) << texts[1];
    EXPECT_NE(texts[2].find("\n    \"items\": [\n        1,\n"), std::string::npos) << texts[2];
    EXPECT_EQ(texts[0].find('\n'), std::string::npos);

    EXPECT_EQ(VtUtf8(ValueNode::Parse(VtText("[]"))->ToText(2)), "[\n]");
    EXPECT_EQ(VtUtf8(ValueNode::Parse(VtText("{a:[]}"))->ToText(2)), "{\n  \"a\": [\n  ]\n}");
    // WriteText appends at the indent it is given.
    qv::Ref<System::Text::StringBuilder> b = qv::New<System::Text::StringBuilder>();
    b->Append(VtText(">"));
    ValueNode::Parse(VtText("[1]"))->WriteText(b, 3, 2, Game::TextLayout::Indented);
    EXPECT_EQ(VtUtf8(b->ToString()), ">[\n     1\n   ]");
    EXPECT_EQ(VtUtf8(tree->ToString()), texts[0]);
    // A placeholder writes null.
    EXPECT_EQ(VtUtf8(tree->Get(VtText("missing"))->ToText()), "null");
}

TEST_F(ValueTreeTextTest, EscapesAndTokens)
{
    EXPECT_EQ(VtUtf8(ValueNode::EscapeText(VtText("a\"\\\b\t\n\f\r\x0b\x01/\xC3\xA9"))),
              "a\\\"\\\\\\b\\t\\n\\f\\r\\u000b\\u0001/\xC3\xA9");
    {
        ScopedGlobal<bool> ascii([](bool v) { ValueNode::S().AsciiOnly = v; }, true, false);
        EXPECT_EQ(VtUtf8(ValueNode::EscapeText(System::String::FromUtf16(u"\u00e9\U0001F600"))),
                  "\\u00e9\\ud83d\\ude00");
        EXPECT_EQ(VtUtf8(ValueNode::Of(System::String::FromUtf16(u"\u00e9"))->ToText()), "\"\\u00e9\"");
    }
    // AddToken: quoted texts stay texts, words and numbers are recognised without letter case.
    qv::Ref<ValueNode> a = qv::New<Game::ArrayNode>();
    ValueNode::AddToken(a, VtText("TrUe"), nullptr, false);
    ValueNode::AddToken(a, VtText("nULL"), nullptr, false);
    ValueNode::AddToken(a, VtText("1.5e1"), nullptr, false);
    ValueNode::AddToken(a, VtText("Word"), nullptr, false);
    ValueNode::AddToken(a, VtText("false"), nullptr, true);
    EXPECT_EQ(VtCompact(a), R"([true,null,15,"Word","false"])");
    qv::Ref<ValueNode> o = qv::New<Game::ObjectNode>();
    ValueNode::AddToken(o, VtText("1"), VtText("k"), false);
    EXPECT_EQ(VtCompact(o), R"({"k":1})");
}

TEST_F(ValueTreeTextTest, NestingIsBoundedOnReadAndWrite)
{
    // 512 levels read and write; one more is refused with one error and no result.
    std::string ok(512, '[');
    ok += std::string(512, ']');
    qv::Ref<ValueNode> deep = ValueNode::Parse(System::String::FromUtf8(ok));
    ASSERT_FALSE(deep.IsNull());
    EXPECT_EQ(VtUtf8(deep->ToText()), ok);
    std::string message;
    for (size_t levels : {size_t(513), size_t(100000)})
    {
        qv::Ref<ValueNode> result;
        EXPECT_EQ(
            VtRaised([&] { result = ValueNode::Parse(System::String::FromUtf8(std::string(levels, '['))); }, &message),
            "FormatException");
        EXPECT_NE(message.find("512"), std::string::npos) << message;
        EXPECT_TRUE(result.IsNull());
    }
    // A tree built deeper than the bound, or holding itself, is refused by the writers.
    qv::Ref<ValueNode> built = deep;
    qv::Ref<ValueNode> innermost = deep;
    while (innermost->Count() > 0)
        innermost = innermost->Get(0);
    innermost->Add(qv::New<Game::ArrayNode>()); // 513 levels now
    EXPECT_EQ(VtRaised([&] { built->ToText(); }), "InvalidOperationException");
    EXPECT_EQ(VtRaised([&] { built->ToText(2); }), "InvalidOperationException");
    qv::Ref<ValueNode> loop = qv::New<Game::ObjectNode>();
    loop->Set(VtText("self"), loop);
    EXPECT_EQ(VtRaised([&] { loop->ToText(); }), "InvalidOperationException");
    EXPECT_EQ(VtRaised([&] { ValueNode::Parse(nullptr); }), "ArgumentNullException");
}
} // namespace
