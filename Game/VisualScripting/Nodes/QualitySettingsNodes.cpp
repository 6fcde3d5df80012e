/*
 * Describes the quality nodes for reflection and gives them their In bodies. The header's row
 * tables are expanded twice here, once for the descriptions and once for the bodies, so a
 * setting's name, type and access expression stay in one place. Two nodes are written by hand
 * because they search or check against the list of quality names.
 */
#include "Game/VisualScripting/Nodes/QualitySettingsNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/QualitySettings.h"
#include "Platform/Qorvex/Reflection.h"

// The trailing dots absorb a row's type and expression, so the same macro serves the four-column
// rows and the two handwritten nodes.
#define GAME_DEFINE_QUALITY_NODE_(Name, Friendly, ...)                                                                 \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Game::kQualityNodePath);                                                             \
    }
GAME_QUALITY_GETTER_ROWS(GAME_DEFINE_QUALITY_NODE_)
GAME_QUALITY_SETTER_ROWS(GAME_DEFINE_QUALITY_NODE_)
GAME_DEFINE_QUALITY_NODE_(SetQualityLevelNode, "Set Quality Level")
GAME_DEFINE_QUALITY_NODE_(GetIndexFromQualityNameNode, "Get Index From Quality Name")
#undef GAME_DEFINE_QUALITY_NODE_

namespace Game
{
using QS = TarvoEngine::QualitySettings;
using System::String;

// Read is pasted as it stands in the row and refers to QS, so the alias above must come before the
// expansion.
#define GAME_QUALITY_GETTER_IN_(Name, Friendly, Type, Read)                                                            \
    void Name::In(Type& value)                                                                                         \
    {                                                                                                                  \
        value = Read;                                                                                                  \
    }
// Write is a whole statement that names the parameter value. Where a row begins with an if, a
// refused value falls through silently and the setting stays as it was.
#define GAME_QUALITY_SETTER_IN_(Name, Friendly, Type, Write)                                                           \
    void Name::In(Type value)                                                                                          \
    {                                                                                                                  \
        Write;                                                                                                         \
    }
GAME_QUALITY_GETTER_ROWS(GAME_QUALITY_GETTER_IN_)
GAME_QUALITY_SETTER_ROWS(GAME_QUALITY_SETTER_IN_)
#undef GAME_QUALITY_SETTER_IN_
#undef GAME_QUALITY_GETTER_IN_

void SetQualityLevelNode::In(int32_t qualityLevel, bool applyExpensiveChanges)
{
    // The list is read on each call; with three names, levels 0 to 2 pass and 3 is refused.
    if (qualityLevel < 0 || qualityLevel >= QS::get_names()->Length())
    {
        GraphRuntime::Log(String::FromUtf8(kQualityLevelOutOfRange), 0);
        return;
    }
    QS::SetQualityLevel(qualityLevel, applyExpensiveChanges);
}

void GetIndexFromQualityNameNode::In(qv::Ref<String> name, int32_t& index)
{
    // Set first, so the empty-name return and a search without a match both leave -1.
    index = -1;
    // Only an empty name is logged; a null one skips this branch and goes to the search.
    if (!name.IsNull() && name->Length() == 0)
    {
        GraphRuntime::Log(String::FromUtf8(kQualityNameNeeded), 0);
        return;
    }
    const qv::Ref<qv::Array<qv::Ref<String>>> names = QS::get_names();
    for (int32_t i = 0; i < names->Length(); ++i)
        if (String::Equals(names->Data()[i], name))
        {
            index = i;
            return;
        }
}
} // namespace Game
