/*
 * Expands the header's table of settings twice: once at global scope to register each getter and
 * setter type with its menu name and path, and once inside the namespace to define their In
 * methods. A new row in the table therefore needs no edit here, as long as its read and write
 * compile against the headers included above.
 */
#include "Game/VisualScripting/Nodes/RenderSettingsNodes.h"

#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Reflection.h"

// Friendly must be a string literal, since it is joined to "Get " and "Set " at compile time. The
// trailing dots take the row's type, read and write, which registration does not need.
#define GAME_DEFINE_RENDER_SETTING_NODES_(Getter, Setter, Friendly, ...)                                               \
    QV_DEFINE_TYPE(Game::Getter, "", #Getter)                                                                          \
    {                                                                                                                  \
        DescribeNode(t, "Get " Friendly, Game::kRenderSettingsNodePath);                                               \
    }                                                                                                                  \
    QV_DEFINE_TYPE(Game::Setter, "", #Setter)                                                                          \
    {                                                                                                                  \
        DescribeNode(t, "Set " Friendly, Game::kRenderSettingsNodePath);                                               \
    }
GAME_RENDER_SETTING_ROWS(GAME_DEFINE_RENDER_SETTING_NODES_)
#undef GAME_DEFINE_RENDER_SETTING_NODES_

namespace Game
{
using RS = TarvoEngine::RenderSettings;

// Read and Write are pasted in as expressions, so they rely on the RS alias above and on the
// parameter being called value; renaming either breaks the rows that use it.
#define GAME_RENDER_SETTING_INS_(Getter, Setter, Friendly, Type, Read, Write)                                          \
    void Getter::In(Type& value)                                                                                       \
    {                                                                                                                  \
        value = Read;                                                                                                  \
    }                                                                                                                  \
    void Setter::In(Type value)                                                                                        \
    {                                                                                                                  \
        Write;                                                                                                         \
    }
GAME_RENDER_SETTING_ROWS(GAME_RENDER_SETTING_INS_)
#undef GAME_RENDER_SETTING_INS_
} // namespace Game
