#pragma once
// Every text the UI library logs, throws or shows in one place: the library's later parts add theirs
// here.
namespace TarvoEngine::UI::Literals
{
// Pools.
inline constexpr char kDoubleRelease[] =
    "Internal error. Trying to release an object that is already released to the pool; it is not pooled again.";
inline constexpr char kIndexedListInsert[] = "An indexed list keeps no order to insert into: use Add.";
inline constexpr char kIndexedListEnumerate[] = "An indexed list is not enumerable: iterate by index.";

// Dispatch.
inline constexpr char kReceiverListName[] = "results";
inline constexpr char kReceiverListMissing[] = "A receiver list to fill is required.";
// "Type <record> can not be used as <expected> in this event."
inline constexpr char kRecordTypePrefix[] = "Type ";
inline constexpr char kRecordTypeMiddle[] = " can not be used as ";
inline constexpr char kRecordTypeSuffix[] = " in this event.";
// "Type <component> does not implement <receiver>."
inline constexpr char kReceiverCastPrefix[] = "Type ";
inline constexpr char kReceiverCastMiddle[] = " does not implement ";
inline constexpr char kReceiverCastSuffix[] = ".";

// Text forms of the records.
inline constexpr char16_t kNone[] = u"null";
inline constexpr char16_t kPositionLabel[] = u"position: ";
inline constexpr char16_t kDeltaLabel[] = u"delta: ";
inline constexpr char16_t kEligibleLabel[] = u"click eligible: ";
inline constexpr char16_t kEnteredLabel[] = u"entered: ";
inline constexpr char16_t kPressedLabel[] = u"pressed: ";
inline constexpr char16_t kLastPressedLabel[] = u"last pressed: ";
inline constexpr char16_t kDraggedLabel[] = u"dragged: ";
inline constexpr char16_t kUseThresholdLabel[] = u"drag threshold: ";
inline constexpr char16_t kCurrentRaycastHeading[] = u"current hit:";
inline constexpr char16_t kPressRaycastHeading[] = u"press hit:";
inline constexpr char16_t kHitObjectLabel[] = u"object: ";
inline constexpr char16_t kHitRaycasterLabel[] = u"\nraycaster: ";
inline constexpr char16_t kHitDistanceLabel[] = u"\ndistance: ";
inline constexpr char16_t kHitIndexLabel[] = u"\nindex: ";
inline constexpr char16_t kHitDepthLabel[] = u"\ndepth: ";
inline constexpr char16_t kHitNormalLabel[] = u"\nworld normal: ";
inline constexpr char16_t kHitPositionLabel[] = u"\nworld position: ";
inline constexpr char16_t kHitScreenLabel[] = u"\nscreen position: ";
inline constexpr char16_t kHitSortPriorityLabel[] = u"\nsort priority: ";
inline constexpr char16_t kHitRenderPriorityLabel[] = u"\nrender priority: ";
inline constexpr char16_t kHitSortingLayerLabel[] = u"\nsorting layer: ";
inline constexpr char16_t kHitSortingOrderLabel[] = u"\nsorting order: ";

// Rebuild registry: "<element><suffix>".
inline constexpr char kGraphicRebuildRefusedSuffix[] =
    " was not queued for a graphic rebuild: the graphic rebuild pass is running. Mark it dirty outside that pass.";
inline constexpr char kRebuildRemovalRefusedSuffix[] =
    " was not removed from its rebuild queue: that queue's pass is running. Remove it outside the pass.";

// Vertex helper.
inline constexpr char kMeshVertexLimit[] =
    "A UI mesh holds at most 64999 vertices: this one has more. Split it or draw less.";

// Layout.
inline constexpr char16_t kLayoutRequestLabel[] = u"layout rebuild request of: ";

// Tweens.
inline constexpr char kTweenRunnerNotAttached[] =
    "The tween runner has no host behaviour to run on: attach one before starting a tween.";

// Selectable state triggers: one fixed name a state.
inline constexpr char16_t kNormalTrigger[] = u"Normal";
inline constexpr char16_t kHighlightedTrigger[] = u"Highlighted";
inline constexpr char16_t kPressedTrigger[] = u"Pressed";
inline constexpr char16_t kDisabledTrigger[] = u"Disabled";
} // namespace TarvoEngine::UI::Literals

namespace TarvoEngine::UI::Literals
{
// Text form of a raycaster.
inline constexpr char16_t kRaycasterObjectLabel[] = u"object: ";
inline constexpr char16_t kRaycasterCameraLabel[] = u"\neventCamera: ";
inline constexpr char16_t kRaycasterSortLabel[] = u"\nsortOrderPriority: ";
inline constexpr char16_t kRaycasterRenderLabel[] = u"\nrenderOrderPriority: ";
} // namespace TarvoEngine::UI::Literals

namespace TarvoEngine::UI::Literals
{
// Selection and the event system's text form.
inline constexpr char kReentrantSelectionPrefix[] = "Attempting to select ";
inline constexpr char kReentrantSelectionSuffix[] = " while already selecting an object.";
inline constexpr char16_t kSelectedLabel[] = u"Selected: ";
inline constexpr char16_t kNoModule[] = u"No module";
// The pointer modules' text form.
inline constexpr char16_t kModuleLabel[] = u"Pointer input module of type: ";
inline constexpr char16_t kPointerLabel[] = u"Pointer: ";
} // namespace TarvoEngine::UI::Literals

namespace TarvoEngine::UI::Literals
{
// Stencil masks: the shader properties a stencil copy sets (the canvas shader declares them), the
// alpha-clip toggle and keyword, the texts of a mask nested too deep and of a base material lacking
// a property, and the format naming each copy (reference, operation, compare, write mask, read
// mask, colour mask, alpha clip, base name).
// The data generator's canvas shader declares them under the same names (the UTF-8 forms).
#define TARVO_UI_CANVAS_SHADER_NAMES(N)                                                                                \
    N(kStencilRefProperty, "_StencilRef")                                                                              \
    N(kStencilOpProperty, "_StencilPass")                                                                              \
    N(kStencilCompProperty, "_StencilCompare")                                                                         \
    N(kStencilReadMaskProperty, "_StencilReadBits")                                                                    \
    N(kStencilWriteMaskProperty, "_StencilWriteBits")                                                                  \
    N(kColorMaskProperty, "_ColorWriteBits")                                                                           \
    N(kAlphaClipProperty, "_AlphaClipToggle")                                                                          \
    N(kAlphaClipKeyword, "UI_ALPHA_CLIP")
#define TARVO_UI_CANVAS_SHADER_NAME(name, text)                                                                        \
    inline constexpr char16_t name[] = u"" text;                                                                       \
    inline constexpr char name##Utf8[] = text;
TARVO_UI_CANVAS_SHADER_NAMES(TARVO_UI_CANVAS_SHADER_NAME)
#undef TARVO_UI_CANVAS_SHADER_NAME
inline constexpr char kMaskTooDeep[] = "A stencil mask may sit under at most seven others; this one does not mask.";
inline constexpr char kStencilPropertyMissingPrefix[] = "The material cannot take part in stencil masking: ";
inline constexpr char kStencilPropertyMissingMiddle[] = " has no ";
inline constexpr char kStencilPropertyMissingSuffix[] = " property.";
inline constexpr char kStencilCopyFormat[] =
    "Stencil copy id:%d op:%d comp:%d write:%d read:%d colour:%d alphaclip:%s (%s)";
} // namespace TarvoEngine::UI::Literals

namespace TarvoEngine::UI::Literals
{
// Images: the texts around the exception message of an alpha test that cannot read its sprite,
// around the object name of an image with too many tiles, and the obsolete threshold's note.
inline constexpr char kAlphaHitTestFailedPrefix[] = "The image's alpha test cannot read its sprite (";
inline constexpr char kAlphaHitTestFailedSuffix[] = "); the hit is accepted. Make the texture readable and its "
                                                    "sprite rectangle-packed to test transparent pixels.";
inline constexpr char kTooManyTilesPrefix[] = "Too many tiles in the tiled image ";
inline constexpr char kTooManyTilesSuffix[] = "; the tiles are enlarged to keep the mesh within 65000 vertices.";
inline constexpr char kEventAlphaThresholdObsolete[] =
    "eventAlphaThreshold has been deprecated. Use eventMinimumAlphaThreshold instead (TarvoUpgradable) -> "
    "alphaHitTestMinimumThreshold";
} // namespace TarvoEngine::UI::Literals
