#pragma once
// Cached text meshes of the immediate-mode GUI. A generator is one text laid out with one font
// and one set of settings: a mesh of glyph quads (one submesh per material), every character's
// cursor position and the text's bounds. The list lives on the main thread, unlocked; a generator
// dies when it was not asked for during more than five frames, on a font texture rebuild, a
// device resource release and after a scene load.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/UTF16String.h"

#include <cstdint>
#include <vector>

class Font;
class Mesh;
class MeshVertexFormat;

constexpr int kTextAnchorNone = 9;
constexpr int kTextAlignmentFromAnchor = 3;
constexpr int kTextGeneratorLifetimeFrames = 5;
// Position, colour and the first texture coordinate.
constexpr uint32_t kTextVertexChannels = 13;

struct TextMeshGenerator
{
    Mesh* mesh = nullptr;
    int32_t meshInstanceID = 0; // the mesh may be destroyed by others first (the player's shutdown)
    int32_t font = 0;
    Rectf bounds;
    int32_t anchor = 0;
    bool pixelCorrect = false;
    float wrapWidth = 0.0f;
    int32_t alignment = 0;
    float lineSpacing = 1.0f;
    float tabSize = 0.0f;
    bool richText = false;
    int32_t fontSize = 0;
    float scale = 1.0f;
    int32_t fontStyle = 0;
    ColorRGBA32 color;
    UTF16String text{kMemUTF16String};
    uint32_t textHash = 0; // of `text`, compared before it
    dynamic_array<Vector2f> cursorPositions{kMemDynamicArray};
    int32_t lastUsedFrame = 0;
};

// Where a generator's text starts in a rectangle: the anchor's column and row, the text bounds'
// height; rounded when the generator is pixel-correct.
Vector2f GetTextOrigin(const TextMeshGenerator& generator, const Rectf& rect);

// The format the GUI draws text meshes with (resolved at graphics start-up; null before).
MeshVertexFormat* GetTextVertexFormat();

// The list in creation order (tests, benchmarks).
const std::vector<TextMeshGenerator*>& GetTextMeshGenerators();
// The module's per-frame step: generators unused for more than five frames go.
void ExpireTextMeshGenerators();
