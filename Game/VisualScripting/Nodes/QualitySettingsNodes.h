/*
 * Declares the quality nodes from two tables, one row per setting, plus two classes written out in
 * full. A row holds the class name, the label, the socket type and the expression that touches the
 * engine. The class macros here use just the name and type, and the implementation file expands
 * the same rows again for descriptions and bodies. Adding a setting of the same shape therefore
 * takes a single row. The nodes declare no fields, so the engine's settings are the only state
 * they work on.
 */
#pragma once
// Nodes that read and change the quality settings: a getter copies one setting into its out
// variable, a setter passes its value on (anti-aliasing only as 0, 2, 4 or 8 samples, vertical sync
// only as 1 or 2, a level only inside the list of names); enumerations travel as integers.
#include "Game/VisualScripting/Nodes/SetterNodes.h"

namespace Game
{
// Shared by the row nodes and the two handwritten ones, so changing it moves the whole family to
// another menu path.
inline constexpr const char kQualityNodePath[] = "Actions/Application/Quality Settings";
// Logged by SetQualityLevelNode in place of the engine call, so the current level stays in force
// when this appears.
inline constexpr const char kQualityLevelOutOfRange[] = "Set Quality Level: the level is out of range";
// Logged for a name of length zero. A null name or one that is not in the list gives -1 without
// this message.
inline constexpr const char kQualityNameNeeded[] = "Get Index From Quality Name: a name is needed";

// Name, friendly name, the out variable's type, the read (of TarvoEngine::QualitySettings as QS).
#define GAME_QUALITY_GETTER_ROWS(X)                                                                                    \
    X(GetActiveColorSpaceNode, "Get Active Color Space", int32_t, int32_t(QS::get_activeColorSpace()))                 \
    X(GetAnisotropicFilteringModeNode, "Get Anisotropic Filtering Mode", int32_t,                                      \
      int32_t(QS::get_anisotropicFiltering()))                                                                         \
    X(GetAntiAliasingNode, "Get Anti-aliasing", int32_t, QS::get_antiAliasing())                                       \
    X(GetBlendWeightsNode, "Get Blend Weights", int32_t, int32_t(QS::get_blendWeights()))                              \
    X(GetDesiredColorSpaceNode, "Get Desired Color Space", int32_t, int32_t(QS::get_desiredColorSpace()))              \
    X(GetQualityLevelNode, "Get Quality Level", int32_t, QS::GetQualityLevel())                                        \
    X(GetLODBiasNode, "Get LOD Bias", float, QS::get_lodBias())                                                        \
    X(GetMasterTextureLimitNode, "Get Master Texture Limit", int32_t, QS::get_masterTextureLimit())                    \
    X(GetMaxLODLevelNode, "Get Max LOD Level", int32_t, QS::get_maximumLODLevel())                                     \
    X(GetMaxQueuedFramesNode, "Get Max Queued Frames", int32_t, QS::get_maxQueuedFrames())                             \
    X(GetQualityNamesNode, "Get Quality Names", qv::Ref<qv::Array<qv::Ref<System::String>>>, QS::get_names())          \
    X(GetPixelLightCountNode, "Get Pixel Light Count", int32_t, QS::get_pixelLightCount())                             \
    X(GetShadowCascadesNode, "Get Shadow Cascades", int32_t, QS::get_shadowCascades())                                 \
    X(GetShadowDistanceNode, "Get Shadow Distance", float, QS::get_shadowDistance())                                   \
    X(GetShadowProjectionNode, "Get Shadow Projection", int32_t, int32_t(QS::get_shadowProjection()))                  \
    X(GetSoftVegetationNode, "Get Soft Vegetation", bool, QS::get_softVegetation())                                    \
    X(GetVSyncCountNode, "Get VSync Count", int32_t, QS::get_vSyncCount())

// Name, friendly name, the value's type, the write of `value`.
#define GAME_QUALITY_SETTER_ROWS(X)                                                                                    \
    X(SetAnisotropicFilteringNode, "Set Anisotropic Filtering", int32_t,                                               \
      QS::set_anisotropicFiltering(TarvoEngine::AnisotropicFiltering(value)))                                          \
    X(SetAntiAliasingNode, "Set Anti-aliasing", int32_t,                                                               \
      if (value == 0 || value == 2 || value == 4 || value == 8) QS::set_antiAliasing(value))                           \
    X(SetBlendWeightsNode, "Set Blend Weights", int32_t, QS::set_blendWeights(TarvoEngine::BlendWeights(value)))       \
    X(SetLODBiasNode, "Set LOD Bias", float, QS::set_lodBias(value))                                                   \
    X(SetMasterTextureLimitNode, "Set Master Texture Limit", int32_t, QS::set_masterTextureLimit(value))               \
    X(SetMaxLODLevelNode, "Set Max LOD Level", int32_t, QS::set_maximumLODLevel(value))                                \
    X(SetPixelLightCountNode, "Set Pixel Light Count", int32_t, QS::set_pixelLightCount(value))                        \
    X(SetSoftVegetationNode, "Set Soft Vegetation", bool, QS::set_softVegetation(value))                               \
    X(SetVSyncCountNode, "Set VSync Count", int32_t, if (value == 1 || value == 2) QS::set_vSyncCount(value))          \
    X(DecreaseQualityLevelNode, "Decrease Quality Level", bool, QS::DecreaseLevel(value))                              \
    X(IncreaseQualityLevelNode, "Increase Quality Level", bool, QS::IncreaseLevel(value))

// Turns a getter row into a class whose In writes through a reference: the LOD bias row becomes
// In(float& value). Friendly and Read are dropped, so QS and the QualitySettings header are needed
// only where the bodies are expanded. A row's type must hold no comma outside parentheses, or the
// preprocessor would split it into two columns.
#define GAME_QUALITY_GETTER_CLASS_(Name, Friendly, Type, Read)                                                         \
    class Name final : public OutNode                                                                                  \
    {                                                                                                                  \
        QV_CLASS(Name, OutNode)                                                                                        \
      public:                                                                                                          \
        Name() = default;                                                                                              \
        void In(Type& value);                                                                                          \
    };
// Differs from the getter class in taking the value by copy, so a setter has no output to report
// whether the write took place. With anti-aliasing, 4 reaches the engine and 3 is dropped, and the
// caller sees no difference. The parameter's name matters in the implementation file, where the
// row's expression refers to it as value.
#define GAME_QUALITY_SETTER_CLASS_(Name, Friendly, Type, Write)                                                        \
    class Name final : public OutNode                                                                                  \
    {                                                                                                                  \
        QV_CLASS(Name, OutNode)                                                                                        \
      public:                                                                                                          \
        Name() = default;                                                                                              \
        void In(Type value);                                                                                           \
    };
// Only the class macros are undefined after use. The row tables stay defined because the
// implementation file expands them again after including this header.
GAME_QUALITY_GETTER_ROWS(GAME_QUALITY_GETTER_CLASS_)
GAME_QUALITY_SETTER_ROWS(GAME_QUALITY_SETTER_CLASS_)
#undef GAME_QUALITY_SETTER_CLASS_
#undef GAME_QUALITY_GETTER_CLASS_

// A level outside 0 .. n - 1 (n names) logs an information line and is not applied.
class SetQualityLevelNode final : public OutNode
{
    // Written by hand because a row provides for a single value, while this node takes two and
    // logs a refused level.
    QV_CLASS(SetQualityLevelNode, OutNode)
  public:
    SetQualityLevelNode() = default;
    // Applying the expensive changes is left to the caller's flag, which is handed to the engine
    // unchanged. The range is checked against the names present at the call, so a level is valid
    // only relative to the current list: with four names, 3 is applied, while 4 and -1 are logged.
    void In(int32_t qualityLevel, bool applyExpensiveChanges);
};

// The first name equal to Name (ordinal, case-sensitive), or -1; an empty Name logs.
class GetIndexFromQualityNameNode final : public OutNode
{
    // Kept out of the getter rows because it needs an input besides its output and runs a search
    // instead of one read.
    QV_CLASS(GetIndexFromQualityNameNode, OutNode)
  public:
    GetIndexFromQualityNameNode() = default;
    // The index is written on the empty-name path as well, so a caller can test for -1 instead of
    // relying on the variable's earlier content. With the names "Low" and "High", "High" gives 1
    // and "high" gives -1. If a name occurs twice, the lower index is returned. A found index lies
    // inside the range that SetQualityLevelNode accepts as long as the list has not changed in
    // between; -1 is refused there with a log line.
    void In(qv::Ref<System::String> name, int32_t& index);
};

// Besides the rows' classes.
#define GAME_QUALITY_SETTINGS_NODE_CLASSES(X) X(SetQualityLevelNode) X(GetIndexFromQualityNameNode)
} // namespace Game
