// The preference nodes on the engine's store: the value text each compound Set writes and what
// the Get of the same type makes of stored texts (the value, the warning and default path for
// another piece count, the parser's failures leaving Value unwritten), the bool and plain kinds,
// and the key test, deletes and the family's metadata.
#include "Classes/Shell/Preferences.h"
#include "Game/VisualScripting/Nodes/PreferenceNodes.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Exception.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"

#include <cstdio>
#include <optional>
#include <string>

namespace GameTest
{
namespace
{
using TarvoEngine::PlayerPrefs;
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;
using TarvoEngine::Vector4;

// The shell's own store (in memory: no file) behind the managed calls, as the player wires it.
class PreferenceNodesTest : public GameFixture
{
  protected:
    // The base comes first, then the store, and last the queries that lead managed calls to it, so
    // no call is routed before there is a store to take it.
    void SetUp() override
    {
        GameFixture::SetUp();
        m_Previous = SetPreferencesStore(&m_Store);
        // Starts from the queries already installed, so the entries not assigned below keep
        // working as they did.
        ScriptingShellQueries q = GetScriptingShellQueries();
        q.setPreferenceInt = &::PlayerPrefs::SetInt;
        q.setPreferenceFloat = &::PlayerPrefs::SetFloat;
        q.setPreferenceString = &::PlayerPrefs::SetString;
        q.getPreferenceInt = &::PlayerPrefs::GetIntOfMappedKey;
        q.getPreferenceFloat = &::PlayerPrefs::GetFloatOfMappedKey;
        q.getPreferenceString = &::PlayerPrefs::GetString;
        q.hasPreference = &::PlayerPrefs::HasKey;
        q.deletePreference = &::PlayerPrefs::DeleteKey;
        q.deleteAllPreferences = &::PlayerPrefs::DeleteAll;
        q.savePreferences = &::PlayerPrefs::Sync;
        // The last argument is read before the replacement takes effect and is what the scope puts
        // back. The optional lets this happen here and not when the fixture is constructed.
        m_Queries.emplace(&SetScriptingShellQueries, q, GetScriptingShellQueries());
    }
    void TearDown() override
    {
        // Undone in reverse: the routing goes first, then the store pointer, which must not be
        // left on a member that dies with this fixture.
        m_Queries.reset();
        SetPreferencesStore(m_Previous);
        GameFixture::TearDown();
    }
    static std::string Stored(const char* key) { return PlayerPrefs::GetString(Text(key), Text("<none>"))->ToUtf8(); }
    static std::string Numbers(float x, float y)
    {
        char text[64];
        // %g drops trailing zeros, so 20.0f prints as "20" and the expected results can be written
        // as short texts. It keeps six significant digits, enough for the values used here.
        std::snprintf(text, sizeof text, "%g %g", double(x), double(y));
        return text;
    }
    // The warnings logged since the last clear that hold the text.
    static size_t Warnings(const char* text)
    {
        size_t n = 0;
        // Adds one for each line that holds the text, however often the text occurs within that
        // line.
        for (const std::string& line : WarningLines())
            n += line.find(text) != std::string::npos;
        return n;
    }

  private:
    PreferencesStore m_Store{""};
    // The store that was set before the test, handed back in TearDown.
    PreferencesStore* m_Previous = nullptr;
    std::optional<ScopedGlobal<ScriptingShellQueries>> m_Queries;
};

TEST_F(PreferenceNodesTest, CompoundValuesAreStoredAsTheirTextAndReadBackEqual)
{
    qv::New<Game::SetPreferenceKeyRectNode>()->In(Text("r"), Rect{10, 20, 300, 40});
    EXPECT_EQ(Stored("r"), "10|20|300|40");
    Rect r{};
    // The default differs from the stored rectangle in every field, so a read that fell back to it
    // would be noticed.
    qv::New<Game::GetPreferenceKeyRectNode>()->In(Text("r"), Rect{1, 1, 1, 1}, r);
    EXPECT_TRUE(r.get_x() == 10 && r.get_y() == 20 && r.get_width() == 300 && r.get_height() == 40);

    // The text holds at most seven significant digits. 0.123456789 is therefore stored as
    // 0.1234568 and reads back as that float, not as the original, while 0.00001 and 1e20 switch
    // to an exponent.
    const struct
    {
        Vector3 value;
        const char* text;
        Vector3 readBack;
    } cases[] = {
        {{1.5f, -2.0f, 0.25f}, "1.5|-2|0.25", {1.5f, -2.0f, 0.25f}},
        {{0.123456789f, 0, 0}, "0.1234568|0|0", {0.1234568f, 0, 0}},
        {{0.00001f, 1e20f, -3.0f}, "1E-05|1E+20|-3", {1e-05f, 1e20f, -3.0f}},
    };
    for (const auto& c : cases)
    {
        qv::New<Game::SetPreferenceKeyVector3Node>()->In(Text("v"), c.value);
        EXPECT_EQ(Stored("v"), c.text);
        Vector3 v{};
        qv::New<Game::GetPreferenceKeyVector3Node>()->In(Text("v"), Vector3{9, 9, 9}, v);
        // The parts are compared with ==, without a tolerance: the read must give precisely the
        // float that the text stands for.
        EXPECT_TRUE(v.x == c.readBack.x && v.y == c.readBack.y && v.z == c.readBack.z) << c.text;
    }
    qv::New<Game::SetPreferenceKeyVector2Node>()->In(Text("v2"), Vector2{3, 4});
    qv::New<Game::SetPreferenceKeyVector4Node>()->In(Text("v4"), Vector4{1, 2, 3, 4.5f});
    EXPECT_EQ(Stored("v2"), "3|4");
    EXPECT_EQ(Stored("v4"), "1|2|3|4.5");
}

TEST_F(PreferenceNodesTest, AStoredTextGivesItsValueTheDefaultWithOneWarningOrTheParsersFailure)
{
    // Negative numbers that occur in none of the stored texts, so the fallback can't be mistaken
    // for a parsed value.
    const Vector2 fallback{-7, -8};
    struct Case
    {
        const char* name;
        const char* stored; // null: the key is missing
        std::string result; // "x y", or the failure's class
        int warnings;
    };
    // The piece count is checked before any parsing. "1|" splits into two pieces, so it passes the
    // count and then fails on the empty one without a warning, whereas "12" is a single piece and
    // takes the default with a warning. 1e39 is above the largest float, about 3.4e38, and
    // overflows.
    const Case cases[] = {
        {"two numbers", "1|2", "1 2", 0},
        {"white space, signs, exponents and thousands", "  1,000.5 |+2e1", "1000.5 20", 0},
        {"three pieces", "1|2|3", "-7 -8", 1},
        {"more than four pieces", "1|2|3|4|5", "-7 -8", 1},
        {"one piece", "12", "-7 -8", 1},
        {"a missing key", nullptr, "-7 -8", 1},
        {"an empty piece", "1|", "FormatException", 0},
        {"a letter", "a|2", "FormatException", 0},
        {"beyond single precision", "1e39|2", "OverflowException", 0},
    };
    for (const Case& c : cases)
    {
        // Removes the previous case's text; otherwise the missing-key case would read what the row
        // before it stored.
        PlayerPrefs::DeleteKey(Text("k"));
        if (c.stored != nullptr)
            PlayerPrefs::SetString(Text("k"), Text(c.stored));
        // The warning count below is for this case alone, so earlier lines have to go.
        LogLines().clear();
        // Matches neither the fallback nor a parsed result, which lets the check after a failure
        // tell an untouched output from a written one.
        Vector2 value{100, 100};
        // An empty string means that the node returned normally; otherwise it is the class name of
        // the exception.
        const std::string failure =
            FailureOf([&] { qv::New<Game::GetPreferenceKeyVector2Node>()->In(Text("k"), fallback, value); });
        std::string result = failure;
        if (failure.empty())
            result = Numbers(value.x, value.y);
        else
            EXPECT_TRUE(value.x == 100 && value.y == 100) << c.name << ": Value written before the failure";
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(int(Warnings(Game::kVector2PreferenceWarning)), c.warnings) << c.name;
    }
}

TEST_F(PreferenceNodesTest, EachCompoundTypeWarnsWithItsOwnTextAndARectFailsOnAnEmptyPiece)
{
    LogLines().clear();
    // Starts different from the default passed below, so the check proves that the node wrote the
    // default.
    Vector3 v{1, 1, 1};
    qv::New<Game::GetPreferenceKeyVector3Node>()->In(Text("missing"), Vector3{4, 5, 6}, v);
    EXPECT_TRUE(v.x == 4 && v.y == 5 && v.z == 6);
    Vector4 w{};
    qv::New<Game::GetPreferenceKeyVector4Node>()->In(Text("missing"), Vector4{1, 2, 3, 4}, w);
    Rect r{};
    qv::New<Game::GetPreferenceKeyRectNode>()->In(Text("missing"), Rect{1, 2, 3, 4}, r);
    // One line for each text, together with the total of three below, shows that no type borrows
    // another's warning and that the float read adds none.
    EXPECT_EQ(Warnings(Game::kVector3PreferenceWarning), 1u);
    EXPECT_EQ(Warnings(Game::kVector4PreferenceWarning), 1u);
    EXPECT_EQ(Warnings(Game::kRectPreferenceWarning), 1u);
    float f = 0;
    qv::New<Game::GetPreferenceKeyFloatNode>()->In(Text("missing"), 2.5f, f);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(WarningLines().size(), 3u) << "a missing float takes its default silently";

    // Four pieces with the third one empty: the count is right, so the node goes on to parse and
    // fails there instead of falling back to the default.
    PlayerPrefs::SetString(Text("r"), Text("1|2||4"));
    Rect kept{9, 9, 9, 9};
    EXPECT_EQ(FailureOf([&] { qv::New<Game::GetPreferenceKeyRectNode>()->In(Text("r"), Rect{}, kept); }),
              "FormatException");
    // The first piece, 1, is readable on its own, yet x is still 9: nothing is written until the
    // whole text has been parsed.
    EXPECT_EQ(kept.get_x(), 9.0f);
}

TEST_F(PreferenceNodesTest, BoolsAreIntsAndThePlainKindsKeepTheirDefaults)
{
    qv::New<Game::SetPreferenceKeyBoolNode>()->In(Text("b"), true);
    int32_t i = 0;
    // Reading the bool's key with the int node shows how it is stored: true becomes 1.
    qv::New<Game::GetPreferenceKeyIntNode>()->In(Text("b"), 0, i);
    EXPECT_EQ(i, 1);
    bool b = true;
    qv::New<Game::SetPreferenceKeyBoolNode>()->In(Text("b"), false);
    // The default is the opposite of the stored value, so false can only have come from the store.
    qv::New<Game::GetPreferenceKeyBoolNode>()->In(Text("b"), true, b);
    EXPECT_FALSE(b);
    PlayerPrefs::SetInt(Text("b"), -3);
    qv::New<Game::GetPreferenceKeyBoolNode>()->In(Text("b"), false, b);
    EXPECT_TRUE(b) << "any non-zero int";
    // `b` is already true from the read above, and the default asks for true as well.
    qv::New<Game::GetPreferenceKeyBoolNode>()->In(Text("none"), true, b);
    EXPECT_TRUE(b) << "the default of a missing key";

    qv::New<Game::SetPreferenceKeyStringNode>()->In(Text("s"), Text("abc"));
    qv::Ref<System::String> s;
    qv::New<Game::GetPreferenceKeyStringNode>()->In(Text("s"), Text(Game::kPreferenceStringDefault), s);
    EXPECT_EQ(s->ToUtf8(), "abc");
    // `s` holds "abc" from the read before, so the new text shows that the default was written
    // over it.
    qv::New<Game::GetPreferenceKeyStringNode>()->In(Text("none"), Text(Game::kPreferenceStringDefault), s);
    EXPECT_EQ(s->ToUtf8(), "NOTFOUND");
    // The key held a string until now; the float takes its place instead of being kept beside it.
    qv::New<Game::SetPreferenceKeyFloatNode>()->In(Text("s"), 0.5f);
    float f = 0;
    qv::New<Game::GetPreferenceKeyFloatNode>()->In(Text("s"), 1.0f, f);
    EXPECT_EQ(f, 0.5f) << "a write replaces the key's value whatever its kind";
    // The stored 0.5 is not converted to an int. `i` was 1 before this, so 4 is the default that
    // was passed.
    qv::New<Game::GetPreferenceKeyIntNode>()->In(Text("s"), 4, i);
    EXPECT_EQ(i, 4) << "another kind reads as missing";
}

TEST_F(PreferenceNodesTest, TheKeyTestDeletesAndSave)
{
    qv::Ref<Game::DoesPreferenceKeyExistNode> exists = qv::New<Game::DoesPreferenceKeyExistNode>();
    // Both outputs are false until a key has been tested, so "not found" means tested and missing,
    // not merely untested.
    EXPECT_TRUE(!exists->get_Found() && exists->get_NotFound()) << "before the first In";
    qv::New<Game::SetPreferenceKeyIntNode>()->In(Text("k"), 3);
    exists->In(Text("k"));
    EXPECT_TRUE(exists->get_Found() && !exists->get_NotFound());
    qv::New<Game::DeletePreferenceKeyNode>()->In(Text("k"));
    // The outputs hold the result of the last In and don't follow the store, so deleting the key
    // changes nothing until the node runs again.
    EXPECT_TRUE(exists->get_Found()) << "kept until the next In";
    exists->In(Text("k"));
    EXPECT_TRUE(!exists->get_Found() && exists->get_NotFound());
    // The key is already gone: deleting it a second time must pass without an exception.
    qv::New<Game::DeletePreferenceKeyNode>()->In(Text("k"));

    qv::New<Game::SetPreferenceKeyIntNode>()->In(Text("a"), 1);
    // Stored as text, next to an int under the other key, so the delete below has to clear more
    // than one kind.
    qv::New<Game::SetPreferenceKeyVector2Node>()->In(Text("b"), Vector2{1, 2});
    qv::New<Game::SavePreferencesNode>()->In();
    qv::New<Game::DeleteAllPreferenceKeysNode>()->In();
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("a")) || PlayerPrefs::HasKey(Text("b")));
}

TEST_F(PreferenceNodesTest, TheNodesCarryTheirNamesAndPath)
{
    const struct
    {
        const qv::TypeInfo* type;
        const char* friendly;
    } cases[] = {
        {&Game::DeleteAllPreferenceKeysNode::s_Type, "Delete All Preference Keys"},
        {&Game::DeletePreferenceKeyNode::s_Type, "Delete Preference Key"},
        {&Game::DoesPreferenceKeyExistNode::s_Type, "Does Preference Key Exist"},
        {&Game::GetPreferenceKeyBoolNode::s_Type, "Get Preference Key (Bool)"},
        {&Game::GetPreferenceKeyVector4Node::s_Type, "Get Preference Key (Vector4)"},
        {&Game::SavePreferencesNode::s_Type, "Save Preferences"},
        {&Game::SetPreferenceKeyRectNode::s_Type, "Set Preference Key (Rect)"},
        {&Game::SetPreferenceKeyStringNode::s_Type, "Set Preference Key (String)"},
    };
    // The rows are a sample of the family. Their names differ, but the path is the same for each,
    // so it is written once in the check instead of in the table.
    for (const auto& c : cases)
    {
        EXPECT_EQ(DescribedClassAttribute(*c.type, Game::MetaFriendlyName::s_Type), c.friendly);
        EXPECT_EQ(DescribedClassAttribute(*c.type, Game::MetaNodePath::s_Type), "Actions/Application/Preferences");
    }
}
} // namespace
} // namespace GameTest
