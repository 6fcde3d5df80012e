// A room's check of its graph's literal table, on the kinetic corner's real table: every object and
// clip literal must name exactly one object or clip of the room; other roles are not looked up.
#include "tools/datagen/content/LiteralCheck.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace LiteralCheckTests
{
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role},
const std::vector<ObjectRename::Literal> kKinet = {
#include "Game/Graphs/Lab/LAB_Kinet.literals.inc"
};
#undef GRAPH_LITERAL

std::vector<std::string> Named(const char* role)
{
    std::vector<std::string> names;
    for (const ObjectRename::Literal& l : kKinet)
        if (std::strcmp(l.role, role) == 0)
            names.emplace_back(l.text);
    return names;
}

TEST(LiteralCheckTest, EachObjectAndClipMustBeNamedOnceAndTheFirstFaultIsTheReason)
{
    const std::vector<std::string> objects = Named("object"), clips = Named("clip");
    ASSERT_EQ(objects.size(), 24u);
    ASSERT_EQ(clips.size(), 3u);
    auto without = [](std::vector<std::string> names, const char* name)
    {
        names.erase(std::find(names.begin(), names.end(), name));
        return names;
    };
    auto with = [](std::vector<std::string> names, const char* name)
    {
        names.emplace_back(name);
        return names;
    };
    const struct
    {
        const char* what;
        std::vector<std::string> objects, clips;
        const char* error; // null: the room passes
    } cases[] = {
        {"every name once, and objects no literal names", with(objects, "Lab.Kinet.Face"), clips, nullptr},
        {"an object missing", without(objects, "Lab.Kinet.Prism"), clips, "no object is named Lab.Kinet.Prism"},
        {"an object twice", with(objects, "Lab.Kinet.Gauge"), clips, "two objects are named Lab.Kinet.Gauge"},
        {"a clip missing", objects, without(clips, "KinetCoilHum"), "no clip is named KinetCoilHum"},
        {"a clip twice (one asset found by name)", objects, with(clips, "KinetArmSwing"), nullptr},
        {"no objects: the first object literal", {}, clips, "no object is named Lab.ChargedCell"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_EQ(LiteralCheck::EachNamedOnce(kKinet, c.objects, c.clips, error), c.error == nullptr) << c.what;
        EXPECT_EQ(error, c.error != nullptr ? c.error : "") << c.what;
    }
}
} // namespace LiteralCheckTests
