#pragma once
// A list of shader variants to create ahead of use: per shader, {keyword set, pass type} pairs.
// Warming a collection up applies every matching pass of each variant once with its keywords
// and draws one degenerate triangle with it, so that programs and states exist before the first
// frame needs them. Main thread.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ShaderData/ShaderKeywords.h"

#include <cstdint>
#include <map>
#include <vector>

class DynamicVBO;
class Shader;
struct DynamicVBOChunk;

// Stored as one entry per shader, each variant with its keyword names (space-separated, as
// materials store theirs) and its pass type; keywords past the registry's capacity are dropped.
class ShaderVariantCollection : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    // Persistent class ID of the stored record.
    static constexpr int32_t kClassID = 312;

    explicit ShaderVariantCollection(MemLabel label = kMemShader);
    ~ShaderVariantCollection() override;

    static const char* GetTypeString() { return "ShaderVariantCollection"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    struct Variant
    {
        ShaderKeywordSet keywords;
        int32_t passType = 0;
    };
    struct ShaderReferenceLess
    {
        bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const
        {
            return a.GetInstanceID() < b.GetInstanceID();
        }
    };
    using VariantMap = std::map<PPtr<Shader>, std::vector<Variant>, ShaderReferenceLess>;

    void AddVariant(Shader* shader, const ShaderKeywordSet& keywords, int32_t passType);
    const VariantMap& GetVariants() const { return m_Shaders; }
    // At most once: applies each collected pass (normal passes of sub-shaders within the maximum
    // LOD, the variant's pass type at most 13) with the variant's keywords and draws a triangle of
    // the warm-up format with it. On the null device nothing is drawn.
    void WarmUp();
    bool IsWarmedUp() const { return m_WarmedUp; }

  private:
    void WarmUpEntries(DynamicVBO& vbo, const DynamicVBOChunk& chunk);

    VariantMap m_Shaders;
    bool m_WarmedUp = false;
};

void RegisterShaderVariantCollectionClass();
