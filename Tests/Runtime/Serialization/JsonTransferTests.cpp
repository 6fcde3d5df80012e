/*
 * Checks JSON writing and reading through the Transfer templates of small records. WriteJson and
 * WriteField turn an object or a single value into text, and ReadField goes the other way for one
 * member named "v". With these the tests compare exact output, round trips, conversions between
 * node kinds, and what a field keeps when its member is missing or the text is broken. A
 * ConsoleCapture is created before the reader wherever a parse message is checked, since it has to
 * be in place when the message is logged.
 */
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Serialization/JsonTransfer.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A type without fields still writes an object: {} as the root and {"v":{}} as a member.
struct JsonEmpty
{
    static const char* GetTypeString() { return "JsonEmpty"; }
    template <typename TF> void Transfer(TF&) {}
};

struct JsonInner
{
    int32_t level = 0;
    core::string label;
    static const char* GetTypeString() { return "JsonInner"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(level, "level");
        t.Transfer(label, "label");
    }
};

// Covers numbers, a hex-form id, text, a nested record and arrays of strings, integers and
// records. Members appear in the text in the order of the calls in Transfer, so moving a call
// changes the strings the tests expect.
struct JsonRecord
{
    int32_t signedValue = 0;
    uint32_t unsignedValue = 0;
    uint64_t id = 0;
    bool flag = false;
    core::string name;
    JsonInner inner;
    std::vector<core::string> tags;
    dynamic_array<int32_t> numbers;
    std::vector<JsonInner> items;
    int32_t filtered = 0;
    static const char* GetTypeString() { return "JsonRecord"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(signedValue, "signedValue");
        t.Transfer(unsignedValue, "unsignedValue");
        // With the hex flag the id is a quoted string of 16 digits, lowest byte first. The reader
        // then takes that form alone and refuses a plain number.
        t.Transfer(id, "id", kTransferHexMetaFlag);
        t.Transfer(flag, "flag");
        t.Transfer(name, "name");
        t.Transfer(inner, "inner");
        t.Transfer(tags, "tags");
        t.Transfer(numbers, "numbers");
        t.Transfer(items, "items");
        // The mark has no effect by itself: the field is skipped only when the reader or writer is
        // also given kJsonTransferFilterMarkedFields.
        t.Transfer(filtered, "filtered", kSkipWhenFilteredMetaFlag);
    }
};

// TransferRoot puts the object's fields at the top level rather than under a member name.
// `options` steer which fields are transferred, `outputFlags` only how the finished text is laid
// out.
template <typename T> std::string WriteJson(T& object, uint32_t options = 0, uint32_t outputFlags = 0)
{
    JsonTransferWriter writer(options);
    writer.TransferRoot(object, T::GetTypeString());
    core::string out;
    writer.OutputToString(out, outputFlags);
    return std::string(out.c_str(), out.size());
}

// One field named "v" read from `json`; answers whether it was read.
template <typename T> bool ReadField(const char* json, T& value, uint32_t metaFlags = 0)
{
    JsonTransferReader reader(json);
    // The lookup starts at the root object, so a single member can be read without TransferRoot.
    // Any starting content of `value` stays visible to the caller if the member is refused.
    reader.Transfer(value, "v", metaFlags);
    return reader.DidReadLastProperty();
}

// Takes the value by copy, which gives Transfer a named object to work on even when the caller
// passes a temporary. The field goes straight into the root object, so true becomes {"v":true}.
template <typename T> std::string WriteField(T value, uint32_t metaFlags = 0)
{
    JsonTransferWriter writer;
    writer.Transfer(value, "v", metaFlags);
    core::string out;
    writer.OutputToString(out);
    return std::string(out.c_str(), out.size());
}
} // namespace

TEST(JsonTransfer, WritesEachFormInTransferOrder)
{
    EXPECT_EQ(WriteField(int32_t(-5)), R"({"v":-5})");
    // 4294967291 is 2^32 - 5, the same bits as -5, so a writer that treated the field as signed
    // would show here.
    EXPECT_EQ(WriteField(uint32_t(4294967291u)), R"({"v":4294967291})");
    // The low byte comes first: 1 is written as 01 followed by seven bytes of 00, not as fifteen
    // zeros and a 1.
    EXPECT_EQ(WriteField(uint64_t(1), kTransferHexMetaFlag), R"({"v":"0100000000000000"})");
    // 10 is 0x0a, which also fixes the letters as lower case; the reader accepts upper case too.
    EXPECT_EQ(WriteField(uint64_t(10), kTransferHexMetaFlag), R"({"v":"0a00000000000000"})");
    EXPECT_EQ(WriteField(uint64_t(10)), R"({"v":10})");
    EXPECT_EQ(WriteField(true), R"({"v":true})");
    EXPECT_EQ(WriteField(core::string("a\"b")), R"({"v":"a\"b"})");
    // Text stops at its first NUL.
    EXPECT_EQ(WriteField(core::string("ab\0cd", size_t(5), kMemString)), R"({"v":"ab"})");
    std::vector<core::string> ab = {core::string("a"), core::string("b")};
    EXPECT_EQ(WriteField(ab), R"({"v":["a","b"]})");
    JsonEmpty empty;
    EXPECT_EQ(WriteField(empty), R"({"v":{}})");
    EXPECT_EQ(WriteJson(empty), "{}");
    // JSON has no notation for NaN, so null keeps the text parseable.
    EXPECT_EQ(WriteField(std::nan("")), R"({"v":null})");

    JsonRecord r;
    r.signedValue = -1;
    r.unsignedValue = 2;
    // Eight different bytes make their order visible: 0x01 to 0x08 come out reversed, as
    // "0807060504030201".
    r.id = 0x0102030405060708ull;
    r.flag = true;
    r.name = "n";
    r.inner.level = 3;
    r.inner.label = "x";
    r.tags = {core::string("t")};
    r.numbers.push_back(7);
    r.items.resize(1);
    r.filtered = 9;
    // The one element of items was made by resize, so it shows the defaults of JsonInner, 0 and an
    // empty label.
    const char* expected = R"({"signedValue":-1,"unsignedValue":2,"id":"0807060504030201","flag":true,"name":"n",)"
                           R"("inner":{"level":3,"label":"x"},"tags":["t"],"numbers":[7],)"
                           R"("items":[{"level":0,"label":""}],"filtered":9})";
    EXPECT_EQ(WriteJson(r), expected);
    // Marked fields are left out only under the filtering option; flags reach nested fields.
    EXPECT_EQ(WriteJson(r, kJsonTransferFilterMarkedFields).find("filtered"), std::string::npos);
    // The first 26 characters are enough to fix the layout: a brace and line break (2), the first
    // member with four spaces of indentation and its comma (22), then a line break and the first
    // blank of the next line.
    EXPECT_EQ(WriteJson(r, 0, kJsonOutputPretty).substr(0, 26), "{\n    \"signedValue\": -1,\n ");
}

TEST(JsonTransfer, RoundTripsARecord)
{
    JsonRecord r;
    // The outermost values of both 32-bit types would change if they passed through a type of the
    // wrong sign or a narrower range.
    r.signedValue = INT32_MIN;
    r.unsignedValue = UINT32_MAX;
    r.id = 0xFEDCBA9876543210ull;
    r.flag = true;
    // Holds a two-byte UTF-8 character, quotes and a line break. The last two need escaping in the
    // text, and all must come back as the same bytes.
    r.name = "caf\xc3\xa9 \"quoted\"\n";
    r.inner.level = -4;
    r.inner.label = "inner";
    // The empty string in the middle must keep its place and not be dropped.
    r.tags = {core::string("a"), core::string(""), core::string("c")};
    // Gives 0, -3, -6, -9, -12; the size and the last value are checked after reading.
    for (int i = 0; i < 5; ++i)
        r.numbers.push_back(i * -3);
    r.items.resize(2);
    r.items[1].level = 12;
    r.items[1].label = "second";
    r.filtered = 5;
    const std::string text = WriteJson(r, 0, kJsonOutputPretty);

    JsonRecord back;
    JsonTransferReader reader(text.c_str());
    // Reading from an invalid reader leaves the record at its defaults, so the comparisons below
    // would only repeat this one failure.
    ASSERT_TRUE(reader.IsValid());
    reader.TransferRoot(back, "JsonRecord");
    EXPECT_EQ(back.signedValue, r.signedValue);
    EXPECT_EQ(back.unsignedValue, r.unsignedValue);
    EXPECT_EQ(back.id, r.id);
    EXPECT_EQ(back.flag, true);
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.inner.level, -4);
    EXPECT_EQ(back.inner.label, "inner");
    EXPECT_EQ(back.tags, r.tags);
    ASSERT_EQ(back.numbers.size(), 5u);
    EXPECT_EQ(back.numbers[4], -12);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[1].level, 12);
    EXPECT_EQ(back.items[1].label, "second");
    EXPECT_EQ(back.filtered, 5);

    // In-place parsing gives the same result; the filtering option leaves the marked field alone.
    std::string writable = text;
    JsonRecord inPlace;
    // The last argument asks for parsing inside the buffer itself, hence the mutable copy. It is
    // declared before the reader and so outlives it.
    JsonTransferReader placeReader(writable.data(), kJsonTransferFilterMarkedFields, kMemDynamicArray, true);
    placeReader.TransferRoot(inPlace, "JsonRecord");
    EXPECT_EQ(inPlace.name, r.name);
    EXPECT_EQ(inPlace.items[1].label, "second");
    // The text holds 5 for this field; 0 is the default of a new record, which shows that the
    // member was skipped.
    EXPECT_EQ(inPlace.filtered, 0);
}

TEST(JsonTransfer, ScalarsFollowTheirReadingRules)
{
    // Strings from other nodes.
    struct StringCase
    {
        const char* json;
        const char* expected;
    };
    // Numbers and booleans turn into their text, 1.5 with six decimals. Null and an array give an
    // empty string, and an embedded NUL ends the text. Each of these counts as read, although the
    // node is not always a string.
    for (const StringCase& c : std::vector<StringCase>{{R"({"v":12})", "12"},
                                                       {R"({"v":-12})", "-12"},
                                                       {R"({"v":true})", "true"},
                                                       {R"({"v":1.5})", "1.500000"},
                                                       {R"({"v":18446744073709551615})", "18446744073709551615"},
                                                       {R"({"v":null})", ""},
                                                       {R"({"v":[1]})", ""},
                                                       {R"({"v":"a\u0000b"})", "a"}})
    {
        // The old content shows that null and an array clear the field instead of leaving it
        // alone.
        core::string s("old");
        EXPECT_TRUE(ReadField(c.json, s)) << c.json;
        EXPECT_EQ(s, c.expected) << c.json;
    }
    // Bools.
    struct BoolCase
    {
        const char* json;
        bool expected;
    };
    // Among texts, "TRUE" is true, while "yes" and "true " with its trailing blank are not.
    // Numbers are true when they differ from zero, so -1 is true and 0.0 is false.
    for (const BoolCase& c : std::vector<BoolCase>{{R"({"v":"TRUE"})", true},
                                                   {R"({"v":"yes"})", false},
                                                   {R"({"v":0.0})", false},
                                                   {R"({"v":2})", true},
                                                   {R"({"v":-1})", true},
                                                   {R"({"v":null})", false},
                                                   {R"({"v":"true "})", false}})
    {
        // Starting from the opposite value keeps a field that was never written from passing.
        bool b = !c.expected;
        EXPECT_TRUE(ReadField(c.json, b)) << c.json;
        EXPECT_EQ(b, c.expected) << c.json;
    }
    // Unsigned: truncation toward zero, saturating at both ends.
    struct UnsignedCase
    {
        const char* json;
        uint32_t expected;
    };
    // 3.9 drops to 3, -2.5 and -7 stop at 0, and 5000000000 stops at 4294967295, the largest
    // 32-bit value. Text is read up to the first character that is no digit, so "17abc" gives 17.
    for (const UnsignedCase& c : std::vector<UnsignedCase>{{R"({"v":3.9})", 3},
                                                           {R"({"v":-2.5})", 0},
                                                           {R"({"v":5000000000})", 4294967295u},
                                                           {R"({"v":-7})", 0},
                                                           {R"({"v":"17abc"})", 17},
                                                           {R"({"v":false})", 0}})
    {
        // 99 is not among the expected values, so an untouched field fails.
        uint32_t u = 99;
        EXPECT_TRUE(ReadField(c.json, u)) << c.json;
        EXPECT_EQ(u, c.expected) << c.json;
    }
}

// A float field takes the nearest float; doubles beyond the float range saturate to the largest
// finite float of their sign.
TEST(JsonTransfer, FloatsSaturateAtTheLargestFiniteFloat)
{
    struct Case
    {
        const char* json;
        float expected;
    };
    const float max = std::numeric_limits<float>::max();
    // 3.5e38 is just above the largest finite float, about 3.4e38, and must not become infinity.
    // 1e-50 is too small for any float and rounds to 0; text that is no number also gives 0.
    for (const Case& c : std::vector<Case>{{R"({"v":1.5})", 1.5f},
                                           {R"({"v":-2})", -2.0f},
                                           {R"({"v":1e308})", max},
                                           {R"({"v":-1e308})", -max},
                                           {R"({"v":3.5e38})", max},
                                           {R"({"v":1e-50})", 0.0f},
                                           {R"({"v":"text"})", 0.0f}})
    {
        float v = 9.0f;
        EXPECT_TRUE(ReadField(c.json, v)) << c.json;
        EXPECT_EQ(v, c.expected) << c.json;
    }
    // Array elements saturate like a single field.
    std::vector<float> a;
    ASSERT_TRUE(ReadField(R"({"v":[1e308, -1e308]})", a));
    EXPECT_EQ(a, (std::vector<float>{max, -max}));
}

TEST(JsonTransfer, SignedIntegersTruncateAndSaturate)
{
    struct Case
    {
        const char* json;
        int32_t expected;
    };
    // Text gives its leading integer: "42abc" is 42, "x42" has none and is 0, and a number too
    // long for the type stops at the limit. Fractions are cut toward zero, so -1.5 is -1 and not
    // -2. 18446744073709551615 has all 64 bits set and must give INT32_MAX; plain narrowing would
    // make it -1. An object gives 0 and still counts as read.
    for (const Case& c : std::vector<Case>{{R"({"v":-5})", -5},
                                           {R"({"v":"42abc"})", 42},
                                           {R"({"v":"-42"})", -42},
                                           {R"({"v":"x42"})", 0},
                                           {R"({"v":"99999999999999999999999"})", INT32_MAX},
                                           {R"({"v":-1.5})", -1},
                                           {R"({"v":1.99})", 1},
                                           {R"({"v":5000000000})", INT32_MAX},
                                           {R"({"v":-5000000000})", INT32_MIN},
                                           {R"({"v":1e300})", INT32_MAX},
                                           {R"({"v":-1e300})", INT32_MIN},
                                           {R"({"v":18446744073709551615})", INT32_MAX},
                                           {R"({"v":{}})", 0}})
    {
        int32_t v = 1234;
        EXPECT_TRUE(ReadField(c.json, v)) << c.json;
        EXPECT_EQ(v, c.expected) << c.json;
    }
    // Array elements take the same rule.
    dynamic_array<int32_t> a;
    ASSERT_TRUE(ReadField(R"({"v":[-1.5, 5000000000, "7", true]})", a));
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0], -1);
    EXPECT_EQ(a[1], INT32_MAX);
    EXPECT_EQ(a[2], 7);
    // A boolean element is not turned into 1: true gives 0, though it still takes up its place in
    // the array.
    EXPECT_EQ(a[3], 0);
}

TEST(JsonTransfer, HexIntegersNeedExactlySixteenDigits)
{
    uint64_t v = 0;
    EXPECT_TRUE(ReadField(R"({"v":"0100000000000000"})", v, kTransferHexMetaFlag));
    EXPECT_EQ(v, 1u);
    EXPECT_TRUE(ReadField(R"({"v":"0A00000000000000"})", v, kTransferHexMetaFlag));
    EXPECT_EQ(v, 10u);
    // Refused are too few or too many digits, a character outside the hex range, a blank as the
    // last character, a number node, null and empty text.
    for (const char* bad : {R"({"v":"0a"})", R"({"v":"0a000000000000000"})", R"({"v":"0g00000000000000"})",
                            R"({"v":"0a0000000000000 "})", R"({"v":10})", R"({"v":null})", R"({"v":""})"})
    {
        // In contrast to the lenient 32-bit conversions, a refused hex member is reported as not
        // read and the old value survives.
        uint64_t kept = 77;
        EXPECT_FALSE(ReadField(bad, kept, kTransferHexMetaFlag)) << bad;
        EXPECT_EQ(kept, 77u) << bad;
    }
    // Without the flag the number is taken; other nodes leave the value alone.
    uint64_t plain = 5;
    // The largest 64-bit value has more digits than a double can hold exactly, so it must be read
    // as an integer.
    EXPECT_TRUE(ReadField(R"({"v":18446744073709551615})", plain));
    EXPECT_EQ(plain, UINT64_MAX);
    // Negative numbers stop at 0 here as well, and do not wrap to a huge value.
    EXPECT_TRUE(ReadField(R"({"v":-3})", plain));
    EXPECT_EQ(plain, 0u);
    plain = 5;
    // 64-bit fields do not convert text, whereas a 32-bit unsigned field would take 12 from the
    // same node.
    EXPECT_FALSE(ReadField(R"({"v":"12"})", plain));
    EXPECT_EQ(plain, 5u);
}

TEST(JsonTransfer, MissingMembersAndBrokenTextLeaveFieldsAlone)
{
    // Three kinds of input share one outcome: an empty object, text that does not parse (cut
    // short, an extra brace, a trailing comma), and valid text whose root is an array, a number or
    // a string.
    const char* texts[] = {
        "{}", "",  "{\"signedValue\":", "[1,2", "{\"a\":1}}", "\xff\xfe", "{\"signedValue\":1,}", "nan",
        "[]", "7", "\"text\""};
    for (const char* text : texts)
    {
        ConsoleCapture capture;
        JsonRecord r;
        r.signedValue = 3;
        r.name = "keep";
        r.numbers.push_back(1);
        JsonTransferReader reader(text);
        // The member is tried directly and then through TransferRoot. Both ways must report that
        // nothing was read and keep the values set above, including the array's one element.
        reader.Transfer(r.signedValue, "signedValue");
        EXPECT_FALSE(reader.DidReadLastProperty()) << text;
        reader.TransferRoot(r, "JsonRecord");
        EXPECT_FALSE(reader.DidReadLastProperty()) << text;
        EXPECT_EQ(r.signedValue, 3) << text;
        EXPECT_EQ(r.name, "keep") << text;
        EXPECT_EQ(r.numbers.size(), 1u) << text;
    }
    {
        ConsoleCapture capture;
        // The text is five characters long, so offset 5 is its end, where the value is missing.
        JsonTransferReader reader("{\"a\":");
        EXPECT_FALSE(reader.IsValid());
        EXPECT_TRUE(capture.Contains("JSON parse error at offset 5")) << capture.Text();
    }
    {
        ConsoleCapture capture;
        // The cast gives the null pointer the type const char*. Such a reader is invalid, and
        // looking up a child in it finds nothing.
        JsonTransferReader reader(static_cast<const char*>(nullptr));
        EXPECT_FALSE(reader.IsValid());
        EXPECT_EQ(reader.FindChild("a"), nullptr);
    }
}

TEST(JsonTransfer, DeeplyNestedTextIsRefused)
{
    // Nesting deep enough to overflow a recursive parser or destructor.
    std::string deep(200000, '[');
    // The brackets balance, so depth is the only reason left to refuse the text.
    deep += std::string(200000, ']');
    ConsoleCapture capture;
    JsonTransferReader reader(deep.c_str());
    EXPECT_FALSE(reader.IsValid());
    EXPECT_TRUE(capture.Contains("nesting deeper than")) << capture.Text();

    // Brackets inside strings do not count; a moderately nested document reads.
    std::string fine =
        "{\"v\":\"" + std::string(1000, '[') + "\",\"w\":" + std::string(100, '[') + std::string(100, ']') + "}";
    // The text has 1100 opening brackets but a depth of only 101: the object and the 100 arrays
    // under "w". The 1000 in the string are plain characters and must all arrive in `v`.
    JsonTransferReader ok(fine.c_str());
    EXPECT_TRUE(ok.IsValid());
    core::string v;
    ok.Transfer(v, "v");
    EXPECT_EQ(v.size(), 1000u);
}

TEST(JsonTransfer, IntegerArraysFromNullAndWrongNodes)
{
    // Two elements to start with tell an array left alone (size 2) from a cleared one (size 0).
    dynamic_array<int32_t> a;
    a.push_back(1);
    a.push_back(2);
    {
        ConsoleCapture capture;
        // A number in place of an array logs a message and leaves the elements alone, yet the
        // member counts as read. The return value alone therefore does not show the mismatch.
        EXPECT_TRUE(ReadField(R"({"v":5})", a));
        EXPECT_TRUE(capture.Contains("Unexpected node type.")) << capture.Text();
        EXPECT_EQ(a.size(), 2u);
    }
    // Null stands for an empty array, so unlike the wrong node above it clears the elements.
    EXPECT_TRUE(ReadField(R"({"v":null})", a));
    EXPECT_TRUE(a.empty());
    // A new array takes the reader's label.
    dynamic_array<int32_t> fresh(kMemDefault);
    // The reader's label differs from the array's own, so the label found afterwards shows which
    // of the two was used.
    JsonTransferReader reader(R"({"v":[4]})", 0, kMemString);
    reader.Transfer(fresh, "v");
    EXPECT_EQ(fresh.get_memory_label(), kMemString);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0], 4);
    // Nested arrays each read their own elements.
    std::vector<std::vector<core::string>> nested;
    // The inner arrays have 2, 0 and 1 elements. If the position in the outer array were lost
    // after an inner one, the sizes or the final "c" would be wrong.
    EXPECT_TRUE(ReadField(R"({"v":[["a","b"],[],["c"]]})", nested));
    ASSERT_EQ(nested.size(), 3u);
    EXPECT_EQ(nested[0].size(), 2u);
    EXPECT_EQ(nested[1].size(), 0u);
    ASSERT_EQ(nested[2].size(), 1u);
    EXPECT_EQ(nested[2][0], "c");
}

TEST(JsonTransfer, FilteredFieldsAndRenames)
{
    // The text says oldLevel where JsonInner asks for level, so the value 6 arrives only through a
    // rename.
    const char* text = R"({"filtered":4,"inner":{"oldLevel":6,"label":"l"},"legacy":"x"})";
    {
        JsonRecord r;
        JsonTransferReader reader(text, kJsonTransferFilterMarkedFields);
        reader.TransferRoot(r, "JsonRecord");
        EXPECT_EQ(r.filtered, 0);
        EXPECT_EQ(r.inner.level, 0); // no rename registered yet
    }
    {
        // A reader's own rename, keyed by the enclosing type name.
        JsonRecord r;
        JsonTransferReader reader(text);
        // The arguments are the type name, the name in the text and the name the field asks for.
        // The type name must match the one JsonInner gives in GetTypeString.
        reader.AddFieldRename("JsonInner", "oldLevel", "level");
        reader.TransferRoot(r, "JsonRecord");
        EXPECT_EQ(r.filtered, 4);
        EXPECT_EQ(r.inner.level, 6);
        EXPECT_EQ(r.inner.label, "l");
    }
    {
        // The global renames. The registry is process-wide: this test owns its names.
        RegisterFieldRename("JsonInner", "oldLevel", "level");
        JsonRecord r;
        JsonTransferReader reader(text);
        reader.TransferRoot(r, "JsonRecord");
        EXPECT_EQ(r.inner.level, 6);
        // JsonRecord has no field named legacy; FindChild looks at the parsed text and not at the
        // record's fields.
        EXPECT_NE(reader.FindChild("legacy"), nullptr);
        EXPECT_EQ(reader.FindChild("missing"), nullptr);
        // The first block of this test expects level to stay 0, so a rename left behind would
        // break a repeated run in the same process.
        ClearFieldRenames();
    }
}

TEST(JsonTransfer, DamagedTextIsReadSafely)
{
    JsonRecord r;
    r.name = "damaged";
    r.tags = {core::string("a"), core::string("b")};
    r.numbers.push_back(5);
    r.items.resize(2);
    const std::string text = WriteJson(r);
    ConsoleCapture capture;
    // Every cut of the text, and every byte replaced by characters that change its structure.
    for (size_t cut = 0; cut <= text.size(); ++cut)
    {
        JsonRecord back;
        JsonTransferReader reader(text.substr(0, cut).c_str());
        reader.TransferRoot(back, "JsonRecord");
        // The brace closing the root object is the last character, so every shorter cut leaves the
        // object open and only the full text is valid.
        EXPECT_EQ(reader.IsValid(), cut == text.size());
    }
    for (size_t at = 0; at < text.size(); ++at)
        for (char c : {'[', '{', '"', '\\', '1', '\0', ','})
        {
            std::string damaged = text;
            // A NUL ends the C string at this place and so acts as another cut; the other
            // characters keep the length and change the structure.
            damaged[at] = c;
            JsonRecord back;
            JsonTransferReader reader(damaged.c_str());
            // No result is checked, since some replacements still give valid text, such as a digit
            // inside a name. The loop only requires that reading comes to an end for each of them.
            reader.TransferRoot(back, "JsonRecord");
        }
}
