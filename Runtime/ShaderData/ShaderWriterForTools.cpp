/*
 * Builds complete shader assets in memory from GLSL and Metal source texts and appends the
 * serialized bytes to the caller's buffer. The public writers mainly choose texts, properties,
 * pass counts and a render-state callback, then hand them to one shared routine that turns each
 * text and keyword set into a program entry and lists those entries in the passes. A sub-program
 * names its entry by position, so entries may be appended but not reordered once passes refer to
 * them. The finished entries are packed into a blob per platform, compressed and written next to
 * the parsed shader description. Failure is reported as false, and the output is appended to at
 * the very end, after everything that can fail.
 */
#include "Runtime/ShaderData/ShaderWriterForTools.h"

#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/ShaderData/ShaderAssetRecord.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/ShaderData/TextureDimension.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

// Packs one GLSL text, holding both stages, into a program entry. The text must not be null, as
// its length is measured here. The keywords are what the entry is filed under; defining them in
// the text is the caller's work, which the variant code further down does before calling this.
std::vector<uint8_t> MakeGlslProgramEntry(int32_t programType, const char* glslText,
                                          const std::vector<const char*>& keywords,
                                          const std::vector<std::pair<int32_t, int32_t>>& channels)
{
    ProgramBlobEntryDesc desc;
    desc.programType = programType;
    desc.keywords = keywords;
    desc.code = glslText;
    // The terminating zero is not counted, so the stored code is the text's characters alone.
    desc.codeLength = static_cast<uint32_t>(strlen(glslText));
    desc.channels = channels;
    // One bit per channel source: sources 0 to 3 give 1 + 2 + 4 + 8 = 15, and a further source 4
    // gives 31. The range test keeps the shift within 32 bits; a source outside it stays in the
    // channel list but has no bit in the map.
    for (const auto& c : channels)
        if (c.first >= 0 && c.first < 32)
            desc.sourceMap |= 1 << c.first;
    // The first constant-buffer record holds the loose parameters: none, reflection finds them.
    desc.constantBuffers.push_back(ProgramBlobConstantBuffer{"", 0, {}});
    std::vector<uint8_t> out;
    WriteProgramBlobEntry(desc, out);
    return out;
}

namespace
{
// Strips blanks and tabs from both ends, nothing else: a carriage return would stay. The directive
// and struct parsing below compare whole lines and line ends, so they depend on this having run
// first.
std::string Trimmed(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t");
    // A line of blanks alone ends here. Without this exit, substr would be asked to start at npos
    // and would throw.
    if (first == std::string::npos)
        return std::string();
    // Both positions are inclusive, hence the + 1: with the first character at 4 and the last at
    // 9, the length is 9 - 4 + 1 = 6.
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// The lines of the source's "struct <name>" body; false when it has none.
bool StructBody(const std::string& source, const char* name, std::vector<std::string>& lines)
{
    // The layout is matched as text, not parsed: the name ends its line and the brace stands alone
    // on the next. A brace on the name's line, or a blank after the name, makes the struct count
    // as absent. Lines are appended to the caller's vector, which is left untouched when the
    // result is false.
    const std::string head = std::string("struct ") + name + "\n{\n";
    const size_t at = source.find(head);
    if (at == std::string::npos)
        return false;
    // The search starts at the head rather than behind it, so the newline that ends the head can
    // also be the one before the closing brace. An empty body then gives an end one before the
    // first body position, the loop below does not run, and the result is true with no lines.
    const size_t end = source.find("\n};", at);
    if (end == std::string::npos)
        return false;
    size_t from = at + head.size();
    while (from < end)
    {
        const size_t next = std::min(source.find('\n', from), end);
        lines.push_back(Trimmed(source.substr(from, next - from)));
        from = next + 1;
    }
    return true;
}

// The numbers n of every "[[<attribute>(n)]]" in [from, to) with the word before each.
std::vector<std::pair<std::string, int32_t>> AttributeUses(const std::string& source, const char* attribute,
                                                           size_t from, size_t to)
{
    // Works on the plain text: a use is found by its marker with one blank in front, and the name
    // is read backwards from there. For "sampler cookie [[sampler(0)]]" and the attribute
    // "sampler" the result is {"cookie", 0}. Uses come out in text order, which the pairing of
    // textures with samplers relies on. The end bound applies to where a marker starts.
    std::vector<std::pair<std::string, int32_t>> uses;
    const std::string marker = std::string(" [[") + attribute + "(";
    for (size_t at = source.find(marker, from); at != std::string::npos && at < to; at = source.find(marker, at + 1))
    {
        // The separators include "(", "*" and "&" so that a reference or pointer declarator does
        // not become part of the name. When no separator is found, npos + 1 wraps to 0 and the
        // name starts with the text.
        const size_t nameStart = source.find_last_of(" \t\n(*&", at - 1) + 1;
        // atoi stops at the closing parenthesis, so no end has to be searched for; something other
        // than a number there reads as 0.
        uses.emplace_back(source.substr(nameStart, at - nameStart),
                          static_cast<int32_t>(std::atoi(source.c_str() + at + marker.size())));
    }
    return uses;
}
} // namespace

// Runs the conditional directives of a Metal source ahead of time, so that the struct and
// attribute scans see one variant's text. It understands #ifdef, #ifndef, #else, #endif, and #if
// and #elif on a single defined(X) or !defined(X). Other lines, #include among them, pass through
// unchanged when their branch is kept. A null source counts as empty and succeeds. On false the
// output may already hold the lines before the failing one, so it should not be used.
bool ResolveMetalConditionalsForTools(const char* source, const std::vector<const char*>& defined, std::string& out)
{
    // Names are compared by their characters, not by pointer, so the list may hold strings from
    // different places.
    auto isDefined = [&](const std::string& name)
    { return std::any_of(defined.begin(), defined.end(), [&](const char* d) { return name == d; }); };
    // Per open conditional: whether its enclosing text is kept, whether a branch was taken, whether
    // the current branch is kept.
    struct Open
    {
        // The outer flag is stored when the conditional opens because #elif and #else must not
        // bring text to life inside a dropped region. A conditional nested in such a region is
        // still pushed, so that its #endif closes itself and not the one around it.
        bool outer, taken, keep;
    };
    std::vector<Open> open;
    out.clear();
    const std::string text = source != nullptr ? source : "";
    size_t from = 0;
    while (from < text.size())
    {
        // The last line may lack a newline; it then runs to the end of the text, and the next
        // start lies beyond the size, which ends the loop. Kept lines are written back with a
        // newline, so the result ends in one even if the source did not.
        size_t next = text.find('\n', from);
        if (next == std::string::npos)
            next = text.size();
        const std::string line = text.substr(from, next - from);
        // Directives are recognised on the trimmed copy and may therefore be indented, while the
        // untrimmed line is what gets written out.
        const std::string trimmed = Trimmed(line);
        from = next + 1;
        const bool kept = open.empty() || open.back().keep;
        auto condition = [&](const std::string& rest, bool& value)
        {
            // A rfind with position 0 is a prefix test. The negation is peeled off first, so both
            // forms share the code after it and differ just in the final comparison.
            const bool negated = rest.rfind("!defined(", 0) == 0;
            const std::string body = negated ? rest.substr(1) : rest;
            if (body.rfind("defined(", 0) != 0 || body.back() != ')')
                return false;
            // "defined(" has 8 characters and the closing parenthesis is one more, so the name has
            // size - 9 of them: for "defined(POINT)", 14 long, that is substr(8, 5), "POINT".
            // Comparing with the negation flag flips the answer for "!defined(POINT)".
            value = isDefined(body.substr(8, body.size() - 9)) != negated;
            return true;
        };
        bool value = false;
        if (trimmed.rfind("#ifdef ", 0) == 0 || trimmed.rfind("#ifndef ", 0) == 0)
        {
            // The fourth character tells the two apart, "#ifdef" having a d there and "#ifndef" an
            // n. It also decides whether 7 or 8 characters, blank included, come before the name.
            const bool negated = trimmed[3] == 'n';
            value = isDefined(Trimmed(trimmed.substr(negated ? 8 : 7))) != negated;
            open.push_back({kept, value, kept && value});
        }
        else if (trimmed.rfind("#if ", 0) == 0)
        {
            // The condition is checked even in a dropped region, so an expression this code cannot
            // read fails the whole text and not just the variants that reach it.
            if (!condition(Trimmed(trimmed.substr(4)), value))
                return false;
            open.push_back({kept, value, kept && value});
        }
        else if (trimmed.rfind("#elif ", 0) == 0)
        {
            if (open.empty() || !condition(Trimmed(trimmed.substr(6)), value))
                return false;
            Open& o = open.back();
            // keep has to be worked out before taken is updated, or a matching branch would shut
            // itself off. With SPOT alone defined, the chain POINT, SPOT, !DIRECTIONAL goes: first
            // false; second true and kept, taken set; third true as well, but dropped because a
            // branch was taken already.
            o.keep = o.outer && !o.taken && value;
            o.taken = o.taken || value;
        }
        else if (trimmed == "#else")
        {
            if (open.empty())
                return false;
            Open& o = open.back();
            o.keep = o.outer && !o.taken;
            // Marking the branch as taken means that an #elif following the #else cannot be kept.
            o.taken = true;
        }
        else if (trimmed == "#endif")
        {
            if (open.empty())
                return false;
            open.pop_back();
        }
        else if (trimmed.rfind("#if", 0) == 0 || trimmed.rfind("#el", 0) == 0)
            return false;
        else if (kept)
            out += line + "\n";
    }
    // A conditional still open at the end of the text is an error, just as an #endif without an
    // opener is.
    return open.empty();
}

// Turns a Metal source into the program entry of one stage; stage 1 is the vertex program and
// other values give the fragment program. There is no compiler reflection to ask, so parameters,
// inputs, textures and samplers are read from the text itself, which must follow the layout these
// scans expect and have its conditionals resolved. On false nothing has been written to the
// output. A non-zero blobBytes caps the stored code and leaves the reflected data whole.
bool MakeMetalProgramEntryForTools(const std::string& source, int stage, const std::vector<const char*>& keywords,
                                   std::vector<uint8_t>& out, uint32_t blobBytes)
{
    const bool vertex = stage == 1;
    // The entry functions must carry these names and the uniform structs the two below, since the
    // scans and the stored entry point use them literally.
    const char* entryPoint = vertex ? "vert" : "frag";
    const char* bufferName = vertex ? "VGlobals" : "FGlobals";
    // The blob: the source offset, the entry point, the source.
    std::vector<uint8_t> code(4);
    // The source begins after the 4 offset bytes, the name and the name's terminating zero: 4 + 4
    // + 1 = 9 for both "vert" and "frag". The source itself is appended without a terminating
    // zero.
    const uint32_t offset = static_cast<uint32_t>(4 + std::strlen(entryPoint) + 1);
    std::memcpy(code.data(), &offset, 4);
    code.insert(code.end(), entryPoint, entryPoint + std::strlen(entryPoint) + 1);
    code.insert(code.end(), source.begin(), source.end());
    // This happens before the descriptor takes the data pointer, because a later change of size
    // could move the bytes. A limit of 0, or one at or above the full size, leaves the code as it
    // is.
    if (blobBytes != 0 && blobBytes < code.size())
        code.resize(blobBytes);

    ProgramBlobEntryDesc desc;
    desc.programType = vertex ? 23 : 24;
    desc.keywords = keywords;
    desc.code = code.data();
    desc.codeLength = static_cast<uint32_t>(code.size());
    desc.constantBuffers.push_back(ProgramBlobConstantBuffer{"", 0, {}});
    // The first occurrence in the whole text counts, so the stage's keyword followed by a blank
    // must not appear earlier, for instance in a comment. A text without the stage's function is
    // refused.
    const size_t function = source.find(vertex ? "vertex " : "fragment ");
    if (function == std::string::npos)
        return false;
    // The signature ends where a brace opens a line. Limiting the attribute scans to this stretch
    // keeps the other stage's buffers, textures and samplers out of this entry. Should there be no
    // such brace, npos makes the scans run to the end of the text.
    const size_t functionEnd = source.find("\n{", function);
    // Names outlive the entry's writing: the parameters point into these.
    std::vector<std::string> names;
    std::vector<std::string> body;
    // A stage without a uniform struct is fine: the entry then has the loose-parameter record
    // alone and no buffer binding.
    if (StructBody(source, bufferName, body))
    {
        // The parameters will hold pointers to the characters of these strings. Short strings keep
        // their characters inside the string object, so a growing vector would move them.
        names.reserve(body.size());
        ProgramBlobConstantBuffer buffer{bufferName, 0, {}};
        const std::string matrix = "float4 hlslcc_mtx4x4";
        for (const std::string& line : body)
        {
            // Matrices are recognised by the hlslcc_mtx4x4 prefix and the [4] suffix. The length
            // test demands at least one character between the two, so the name cannot be empty. A
            // prefixed array of another length matches none of the three forms and is refused
            // further down.
            const bool isMatrix = line.rfind(matrix, 0) == 0 && line.size() > matrix.size() + 4 &&
                                  line.compare(line.size() - 4, 4, "[4];") == 0;
            // The search from position 7, just behind "float4 ", turns away arrays and
            // declarations with a blank in the name part, such as two members on one line.
            const bool isVector = !isMatrix && line.rfind("float4 ", 0) == 0 && line.back() == ';' &&
                                  line.find_first_of("[ ", 7) == std::string::npos;
            const bool isScalar = !isMatrix && line.rfind("float ", 0) == 0 && line.back() == ';' &&
                                  line.find_first_of("[ ", 6) == std::string::npos;
            // Refusing the whole entry is deliberate strictness: the offsets of the members that
            // follow depend on the size of this one. A blank line, a comment or a float3 inside
            // the struct therefore makes the writing fail.
            if (!isMatrix && !isVector && !isScalar)
                return false;
            // The type and the tail are cut off by length. "float4
            // hlslcc_mtx4x4tarvo_MatrixVP[4];" has 38 characters, 20 in front and 4 behind, which
            // leaves the 14 of "tarvo_MatrixVP"; "float4 _Color;" loses 7 in front and 1 behind
            // and leaves "_Color".
            names.push_back(isMatrix   ? line.substr(matrix.size(), line.size() - matrix.size() - 4)
                            : isScalar ? line.substr(6, line.size() - 7)
                                       : line.substr(7, line.size() - 8));
            // Metal's layout: vectors and matrices 16-byte aligned, scalars 4.
            if (!isScalar)
                buffer.size = (buffer.size + 15) & ~15;
            // The name stays null until the loop is over. The running buffer size serves as the
            // member's offset, so the alignment step above has to come first. In the lit fragment
            // program ten vectors take bytes 0 to 159, the light matrix follows at 160, and the
            // next vector lies at 224.
            buffer.parameters.push_back(
                ProgramBlobParameter{nullptr, 0, isMatrix ? 4 : 1, isScalar ? 1 : 4, isMatrix ? 1 : 0, 0, buffer.size});
            buffer.size += isMatrix ? 64 : isScalar ? 4 : 16;
        }
        // The total is padded as well: a vector followed by one scalar takes 20 bytes, and (20 +
        // 15) & ~15 makes that 32. Without the padding the size would fall short of the struct's
        // own 16-byte alignment.
        buffer.size = (buffer.size + 15) & ~15;
        // By now the name list has stopped growing, so the pointers stay valid until the entry is
        // written. Names and parameters were pushed in step, which makes one index serve both.
        for (size_t i = 0; i < names.size(); ++i)
            buffer.parameters[i].name = names[i].c_str();
        desc.constantBuffers.push_back(std::move(buffer));
        // The slot is that of the first buffer attribute in the signature, so the uniform struct
        // should come before other buffers there. A signature without one falls back to slot 0.
        const auto buffers = AttributeUses(source, "buffer", function, functionEnd);
        desc.bindings.push_back(ProgramBlobBinding{bufferName, 1, buffers.empty() ? 0 : buffers[0].second, 0});
    }
    if (vertex)
    {
        std::vector<std::string> inputs;
        // A vertex program must declare its inputs in VIn, even if the struct is empty; without it
        // the entry is refused.
        if (!StructBody(source, "VIn", inputs))
            return false;
        const size_t at = source.find("struct VIn\n{\n");
        // Attribute n becomes the channel pair {n, 12 + n}, the numbering the GLSL entries use:
        // position at attribute 0 gives {0, 12} and normal at 1 gives {1, 13}. Numbers from 8 up
        // get no channel. The struct is known to exist at this point, so the start position is
        // valid.
        for (const auto& [name, attribute] : AttributeUses(source, "attribute", at, source.find("\n};", at)))
            if (attribute >= 0 && attribute < 8)
                desc.channels.push_back({attribute, 12 + attribute});
        for (const auto& c : desc.channels)
            desc.sourceMap |= 1 << c.first;
    }
    const auto textures = AttributeUses(source, "texture", function, functionEnd);
    const auto samplers = AttributeUses(source, "sampler", function, functionEnd);
    // Textures and samplers are paired by their order in the signature, not by name or slot, so
    // the counts must agree. A sampler shared by two textures has to be listed twice or the entry
    // is refused.
    if (textures.size() != samplers.size())
        return false;
    // The last field packs two values, the sampler slot from bit 8 up and the dimension below it:
    // sampler 1 gives 256 | kTexDim2D. Every texture is described as 2D, so a cube texture cannot
    // be expressed here. The names point into the list above, which lives until the entry is
    // written.
    for (size_t t = 0; t < textures.size(); ++t)
        desc.bindings.push_back(ProgramBlobBinding{textures[t].first.c_str(), 0, textures[t].second,
                                                   (samplers[t].second << 8) | kTexDim2D});
    WriteProgramBlobEntry(desc, out);
    return true;
}

// Compresses the ready-made platform blobs and serializes them together with the record. The four
// number lists run in parallel: index i in each describes the i-th blob. The bytes are appended to
// the output, and not before the last step that can fail, so a false result leaves the output
// unchanged.
bool WriteShaderAssetWithBlobsForTools(ShaderAssetRecord& record,
                                       const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& blobs,
                                       std::vector<uint8_t>& out)
{
    std::vector<uint32_t> platformNumbers, offsets, compressedLengths, decompressedLengths;
    std::vector<uint8_t> compressed;
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemDefault);
    if (compressor == nullptr)
        return false;
    bool ok = true;
    for (const auto& [platform, blob] : blobs)
    {
        // The worst-case size is reserved first and trimmed afterwards. If the bound is 120 and
        // 100 bytes come out, the buffer grows by 120, shrinks to 100, and the next blob starts at
        // offset 100 with no gap.
        const uint32_t bound = compressor->GetMaxCompressedSize(static_cast<uint32_t>(blob.size()));
        const size_t at = compressed.size();
        compressed.resize(at + bound);
        // Goes in as the room available and comes back as the bytes used. The target pointer is
        // formed anew for each blob, since the resize just before may have moved the buffer.
        uint64_t written = bound;
        if (bound == 0 || !compressor->Compress(blob.data(), blob.size(), compressed.data() + at, &written, 0))
        {
            // Leaves the loop instead of the function so that the compressor is still destroyed
            // below.
            ok = false;
            break;
        }
        compressed.resize(at + written);
        platformNumbers.push_back(platform);
        offsets.push_back(static_cast<uint32_t>(at));
        compressedLengths.push_back(static_cast<uint32_t>(written));
        decompressedLengths.push_back(static_cast<uint32_t>(blob.size()));
    }
    DestroyCompressor(compressor, kMemDefault);
    if (!ok)
        return false;

    // The calls that follow put the fields into the stream in this order, with the alignment flags
    // given, so the sequence is part of the format and must match what reads the asset. The
    // offsets and both length lists have to precede or follow their neighbours exactly as they
    // stand.
    LabelVector<uint8_t> bytes{LabelAllocator<uint8_t>(kMemDefault)};
    BinaryStreamWriter writer(0, bytes);
    writer.Transfer(record.m_Name, "m_Name", kAlignBytesFlag);
    writer.Transfer(record.m_ParsedForm, "m_ParsedForm");
    writer.Transfer(platformNumbers, "platforms");
    writer.Transfer(offsets, "offsets");
    writer.Transfer(compressedLengths, "compressedLengths");
    writer.Transfer(decompressedLengths, "decompressedLengths");
    writer.Transfer(compressed, "compressedBlob", kAlignBytesFlag);
    writer.Transfer(record.m_Dependencies, "m_Dependencies");
    // The flag is written as true whatever the record holds.
    bool baked = true;
    writer.Transfer(baked, "m_ShaderIsBaked", kAlignBytesFlag);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
}

// Packs the program entries of each platform into one blob and passes the blobs on. The platform
// order is kept, and a platform listed with the same entries as another still gets a compressed
// copy of its own. Sub-programs index the entries, so platforms of one record must agree on the
// entry order.
bool WriteShaderAssetForTools(ShaderAssetRecord& record, const std::vector<ShaderToolPlatform>& platforms,
                              std::vector<uint8_t>& out)
{
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> blobs;
    for (const ShaderToolPlatform& p : platforms)
    {
        blobs.emplace_back(p.platform, std::vector<uint8_t>());
        WriteProgramBlob(p.entries, blobs.back().second);
    }
    return WriteShaderAssetWithBlobsForTools(record, blobs, out);
}

namespace
{
// A colour property whose default is white with full alpha, so a material that leaves it alone
// does not change a product it takes part in.
SerializedProperty ColorProperty(const char* name, const char* description)
{
    SerializedProperty color;
    color.m_Name = name;
    color.m_Description = description;
    color.m_Type = kSerializedPropColor;
    for (float& v : color.m_DefValue)
        v = 1.0f;
    return color;
}

// A float property, 0 by default.
SerializedProperty FloatProperty(const char* name, float defaultValue = 0.0f)
{
    // The name doubles as the description, and the value goes into the first default component;
    // the other components are left as the property type sets them up.
    SerializedProperty value;
    value.m_Name = name;
    value.m_Description = name;
    value.m_Type = kSerializedPropFloat;
    value.m_DefValue[0] = defaultValue;
    return value;
}

// The default texture is given by name, such as "white" or "grey". The dimension is set for a 2D
// texture, so a caller that needs another kind must overwrite it afterwards, as the cube filters
// do.
SerializedProperty TextureProperty2D(const char* name, const char* description, const char* defaultTexture)
{
    SerializedProperty texture;
    texture.m_Name = name;
    texture.m_Description = description;
    texture.m_Type = kSerializedPropTexture;
    texture.m_DefTexture.m_DefaultName = defaultTexture;
    texture.m_DefTexture.m_TexDim = 2;
    return texture;
}

// The stencil reference, masks, the comparison and pass operation of every face, and the colour
// mask of the first target, read from the named properties.
void BindStencilState(SerializedShaderState& state, const StencilPropertiesForTools& names)
{
    // Attaches property names to the state values, so the numbers come from the material at draw
    // time. Each name must also be declared as a property of the shader; the pass writer adds
    // those with neutral defaults when it is given the same names.
    state.stencilRef.name.Init(names.reference);
    state.stencilReadMask.name.Init(names.readMask);
    state.stencilWriteMask.name.Init(names.writeMask);
    for (SerializedStencilOp* op : {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack})
    {
        op->comp.name.Init(names.compare);
        op->pass.name.Init(names.passOperation);
    }
    state.rtBlend[0].colMask.name.Init(names.colorMask);
}

// A pass's blending: 0 none (as the pass has it), 1 by source alpha (one minus source alpha), 2 added
// (one, one), both keeping the target's alpha, 3 added on every channel.
void SetPassBlend(SerializedShaderState& state, int blend)
{
    // Returning here leaves alone what the state callback set, so 0 does not mean that blending is
    // switched off.
    if (blend == 0)
        return;
    // Factor 1 is one, 5 source alpha and 10 one minus source alpha. With blend 1, a source of 1.0
    // at alpha 0.25 over 0.6 gives 0.25 + 0.75 * 0.6 = 0.7.
    state.rtBlend[0].srcBlend.val = blend == 1 ? 5 : 1;
    state.rtBlend[0].destBlend.val = blend == 1 ? 10 : 1;
    // Factors 0 and 1 on alpha reproduce the target's own value, which is how blends 1 and 2 keep
    // it. Blend 3 uses one and one, adding the alphas as well.
    state.rtBlend[0].srcBlendAlpha.val = blend == 3 ? 1 : 0;
    state.rtBlend[0].destBlendAlpha.val = 1;
}

// The simple shader with `passCount` copies of its pass; `adjustState` (may be null) changes the
// render state of each, then `passBlends` (may be null) pass n's blending by its n-th value. With
// `laterPassDefine` the passes after the first have programs of their own: the every-pass variants
// with that name defined too.
bool WriteGlslShaderWithPasses(const char* shaderName, const char* es3Text, const char* es2Text, const char* lightMode,
                               int passCount, void (*adjustState)(SerializedShaderState& state, int passIndex),
                               std::vector<uint8_t>& out, const char* queue = nullptr, bool vertexLightVariants = false,
                               const char* requireOptions = nullptr, const std::vector<const char*>& keywords = {},
                               const std::vector<const char*>& floats = {}, bool lightTypeVariants = false,
                               const char* laterPassDefine = nullptr, bool shadowCasterPass = false,
                               const char* passTag = nullptr, const std::vector<const char*>& passTagValues = {},
                               bool secondTexCoord = false, const std::vector<SerializedProperty>* properties = nullptr,
                               const StencilPropertiesForTools* stencil = nullptr,
                               const MetalProgramsForTools* metal = nullptr, bool deferredPass = false,
                               const std::vector<const char*>& lightTypeKeywords = {},
                               const char* passIndexDefine = nullptr, const char* renderType = nullptr,
                               const std::vector<int>* passBlends = nullptr)
{
    // Builds one template pass and one list of program entries, then makes the sub-shader's passes
    // as copies of the template, each given a range of that list. The order of work matters: all
    // variants of the ordinary passes are appended first and the range limits are noted on the
    // way, then the passes are filled, and last come the shadow caster and G-buffer passes with
    // entries of their own.
    ShaderAssetRecord record;
    record.m_Name = shaderName;
    SerializedShader& parsed = record.m_ParsedForm;
    parsed.m_Name = shaderName;

    parsed.m_PropInfo.m_Props = {ColorProperty("_Color", "Color"), TextureProperty2D("_MainTex", "Texture", "white")};
    // A caller's list replaces the default colour and texture rather than adding to them. The
    // float and stencil properties below are still appended to it.
    if (properties != nullptr)
        parsed.m_PropInfo.m_Props = *properties;
    for (const char* name : floats)
        parsed.m_PropInfo.m_Props.push_back(FloatProperty(name));
    // A material that sets none of them draws as without stencil: reference 0, compare always, keep,
    // both masks full, every colour written.
    if (stencil != nullptr)
        for (const auto& [name, neutral] :
             {std::pair{stencil->reference, 0.0f}, std::pair{stencil->compare, 8.0f},
              std::pair{stencil->passOperation, 0.0f}, std::pair{stencil->readMask, 255.0f},
              std::pair{stencil->writeMask, 255.0f}, std::pair{stencil->colorMask, 15.0f}})
            parsed.m_PropInfo.m_Props.push_back(FloatProperty(name, neutral));

    // The template: later code copies it and changes the copies. It receives no programs itself,
    // and the caster and G-buffer passes start from it too, which is why they do not inherit what
    // the state callback does.
    SerializedPass pass;
    pass.m_Type = 0;
    SerializedShaderState& state = pass.m_State;
    state.zTest.val = 4;
    state.zWrite.val = 1;
    state.culling.val = 2;
    // Null and empty both mean no tag. Storing the empty text would put a LIGHTMODE tag with ID 0,
    // the invalid one, on the pass.
    if (lightMode && lightMode[0])
        state.m_Tags.tags[ShaderTagRegistry::GetID("LIGHTMODE")] = ShaderTagRegistry::GetID(lightMode);
    if (requireOptions != nullptr)
        state.m_Tags.tags[ShaderTagRegistry::GetID("REQUIREOPTIONS")] = ShaderTagRegistry::GetID(requireOptions);
    // One bit per stage that has programs; stages 1 and 2 are the vertex and fragment lists filled
    // further down.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    // Position, normal, colour and the first texture coordinates.
    std::vector<std::pair<int32_t, int32_t>> channels = {{0, 12}, {1, 13}, {2, 14}, {3, 15}};
    // The fifth channel raises the source map from 15 to 31. The same channel list goes into the
    // GLSL entries and the sub-programs, so the two descriptions cannot drift apart.
    if (secondTexCoord)
        channels.push_back({4, 16});
    uint32_t sourceMap = 0;
    for (const auto& c : channels)
        sourceMap |= 1u << c.first;
    // entryTypes runs parallel to entries: whatever pushes to one must push to the other, since
    // the stage choice looks the type up by entry index. The ES 3 text is entry 0 and the ES 2
    // text, if there is one, entry 1; the variant code relies on these places.
    std::vector<std::vector<uint8_t>> entries = {MakeGlslProgramEntry(4, es3Text, {}, channels)};
    std::vector<int32_t> entryTypes = {4};
    if (es2Text)
    {
        entries.push_back(MakeGlslProgramEntry(5, es2Text, {}, channels));
        entryTypes.push_back(5);
    }
    // Variants: the same texts with their keywords (and a pass's own name) defined in the fragment stage.
    const size_t plainEntries = entries.size();
    // The Metal vertex and fragment programs of a variant, after its GLSL ones.
    auto addMetal = [&](const std::vector<const char*>& defined, const char* passDefine)
    {
        // A shader without Metal sources counts as success, so callers need not ask first.
        if (metal == nullptr)
            return true;
        // The pass's own define takes part in resolving the text but is not among the keywords the
        // entry is stored under. Those describe what a draw can ask for, while the define belongs
        // to the pass that lists the entry.
        std::vector<const char*> names = defined;
        if (passDefine != nullptr)
            names.push_back(passDefine);
        std::string resolved;
        if (!ResolveMetalConditionalsForTools(metal->source, names, resolved))
            return false;
        for (int stage = 1; stage <= 2; ++stage)
        {
            // The entry is made in place and filled by reference. If that fails an empty entry
            // stays behind, which does not matter because the whole writing is given up.
            entries.emplace_back();
            if (!MakeMetalProgramEntryForTools(resolved, stage, defined, entries.back(),
                                               stage == 1 ? metal->vertexBlobBytes : 0))
                return false;
            entryTypes.push_back(stage == 1 ? 23 : 24);
        }
        return true;
    };
    // The plain Metal programs follow the plain GLSL ones. plainEntries was taken before them, so
    // the variant loop below goes over the GLSL texts alone and Metal variants are added
    // separately.
    if (!addMetal({}, nullptr))
        return false;
    auto addVariant = [&](const std::vector<const char*>& defined, const char* passDefine = nullptr,
                          const std::string& passValue = "1")
    {
        for (size_t e = 0; e < plainEntries; ++e)
        {
            // Works on a copy, since the defines of one variant must not show up in the next.
            std::string text = e == 0 ? es3Text : es2Text;
            // GLSL wants #version ahead of other statements, so the defines go right behind it and
            // the marker includes that line for ES 3. A text whose fragment part does not open in
            // exactly this way is refused. The vertex part lies in front of the insertion and does
            // not see the defines.
            const std::string fragment = e == 0 ? "#ifdef FRAGMENT\n#version 300 es\n" : "#ifdef FRAGMENT\n";
            const size_t at = text.find(fragment);
            if (at == std::string::npos)
                return false;
            std::string defines;
            for (const char* keyword : defined)
                defines += std::string("#define ") + keyword + " 1\n";
            if (passDefine != nullptr)
                defines += std::string("#define ") + passDefine + " " + passValue + "\n";
            // For the set SPOT and VERTEXLIGHT_ON in a later pass of a lit shader the inserted
            // lines define SPOT, VERTEXLIGHT_ON and then the pass's name, each on a line of its
            // own and each as 1 unless a pass value is given.
            text.insert(at + fragment.size(), defines);
            entries.push_back(MakeGlslProgramEntry(entryTypes[e], text.c_str(), defined, channels));
            entryTypes.push_back(entryTypes[e]);
        }
        return addMetal(defined, passDefine);
    };
    // Every non-empty set of the keywords, for every pass.
    if (keywords.size() > 8)
        return false;
    // The first set is the empty one and stands for the plain texts. They exist already, so the
    // loop that adds the variants starts at 1, whereas the later passes and the caster need the
    // empty set too, because their define changes the text. With at most 8 keywords there are up
    // to 255 further sets.
    std::vector<std::vector<const char*>> everyPassSets = {{}};
    // The bits of the counter choose the keywords: for A and B, 1 gives {A}, 2 gives {B} and 3
    // gives {A, B}.
    for (uint32_t set = 1; set < (1u << keywords.size()); ++set)
    {
        std::vector<const char*> defined;
        for (size_t k = 0; k < keywords.size(); ++k)
            if ((set & (1u << k)) != 0)
                defined.push_back(keywords[k]);
        everyPassSets.push_back(defined);
    }
    const char* const lightTypes[] = {"DIRECTIONAL", "POINT", "SPOT"};
    // The types exclude each other, so each makes a set alone. They are not combined with the
    // general keywords above.
    if (lightTypeVariants)
        for (const char* type : lightTypes)
            everyPassSets.push_back({type});
    // Each of these keywords is paired with one light type at a time, never with another of its
    // kind. Without light type variants the list has no effect. One keyword adds three sets, so a
    // shader with light types and SHADOWS_DEPTH has 1 + 3 + 3 = 7 in all.
    if (lightTypeVariants)
        for (const char* keyword : lightTypeKeywords)
            for (const char* type : lightTypes)
                everyPassSets.push_back({type, keyword});
    for (size_t v = 1; v < everyPassSets.size(); ++v)
        if (!addVariant(everyPassSets[v]))
            return false;
    // The first pass's variants with vertex lights.
    const size_t everyPassEntries = entries.size();
    // The limit just noted divides what every pass may use from what follows: these entries lie
    // behind it, so later passes cannot pick a vertex-light program.
    if (vertexLightVariants && !addVariant({"VERTEXLIGHT_ON"}))
        return false;
    if (vertexLightVariants && lightTypeVariants)
        for (const char* type : lightTypes)
            if (!addVariant({type, "VERTEXLIGHT_ON"}))
                return false;
    // The later passes' own copies of the every-pass variants.
    const size_t firstPassEntries = entries.size();
    // Here the loop includes the empty set, giving the later passes a complete parallel family
    // with their define in it.
    if (laterPassDefine != nullptr)
        for (const std::vector<const char*>& set : everyPassSets)
            if (!addVariant(set, laterPassDefine))
                return false;
    // With a pass index define, each pass its own copy of the plain texts, the index defined.
    std::vector<size_t> indexedFrom;
    if (passIndexDefine != nullptr)
        for (int p = 0; p < passCount; ++p)
        {
            // The start is noted before the variant is added, so pass p later finds its texts at
            // indexedFrom[p] and the plainEntries places from there.
            indexedFrom.push_back(entries.size());
            if (!addVariant({}, passIndexDefine, std::to_string(p)))
                return false;
        }
    auto programsOf = [&](SerializedPass& to, size_t from, size_t end)
    {
        // A GLSL entry is listed under both stages because its text contains both, chosen by
        // VERTEX and FRAGMENT. Within a stage the sub-programs keep the order of the entries.
        for (int stage = 1; stage <= 2; ++stage)
            for (size_t e = from; e < end; ++e)
            {
                // A Metal program serves its own stage alone; a GLSL text both.
                if (entryTypes[e] == (stage == 1 ? 24 : 23))
                    continue;
                SerializedSubProgram sp;
                // The position in the entry list is the link between the pass and the blob. Taking
                // an entry out or moving one after this point would make sub-programs refer to the
                // wrong code.
                sp.m_BlobIndex = static_cast<uint32_t>(e);
                sp.m_GpuProgramType = entryTypes[e];
                for (const auto& c : channels)
                    sp.AddChannelBinding(c.first, c.second);
                sp.m_Channels.m_SourceMap = sourceMap;
                to.m_Programs[stage].m_SubPrograms.push_back(sp);
            }
    };
    SerializedSubShader sub;
    if (queue != nullptr)
        sub.m_Tags.tags[ShaderTagRegistry::GetID("QUEUE")] = ShaderTagRegistry::GetID(queue);
    if (renderType != nullptr)
        sub.m_Tags.tags[ShaderTagRegistry::GetID("RenderType")] = ShaderTagRegistry::GetID(renderType);
    // Worked through for the forward-lit shader with two GLSL texts and three light types: 2 plain
    // entries and 6 variants end the every-pass range at 8, 8 vertex-light entries end the first
    // pass's range at 16, and 8 copies for the later pass bring the total to 24. Pass 0 lists 0 to
    // 15 and pass 1 lists 16 to 23.
    for (int p = 0; p < passCount; ++p)
    {
        sub.m_Passes.push_back(pass);
        // The steps run from general to specific and a later one overrides an earlier: the
        // callback's state, then the blend choice, then the stencil names, then the pass tag.
        if (adjustState != nullptr)
            adjustState(sub.m_Passes.back().m_State, p);
        if (passBlends != nullptr && static_cast<size_t>(p) < passBlends->size())
            SetPassBlend(sub.m_Passes.back().m_State, (*passBlends)[static_cast<size_t>(p)]);
        if (stencil != nullptr)
            BindStencilState(sub.m_Passes.back().m_State, *stencil);
        // The n-th value goes to the n-th pass; passes beyond the list stay without the tag.
        if (passTag != nullptr && static_cast<size_t>(p) < passTagValues.size())
            sub.m_Passes.back().m_State.m_Tags.tags[ShaderTagRegistry::GetID(passTag)] =
                ShaderTagRegistry::GetID(passTagValues[static_cast<size_t>(p)]);
        // Vertex lights belong to the first pass alone.
        if (passIndexDefine != nullptr)
            programsOf(sub.m_Passes.back(), indexedFrom[static_cast<size_t>(p)],
                       indexedFrom[static_cast<size_t>(p)] + plainEntries);
        else if (p == 0)
            programsOf(sub.m_Passes.back(), 0, firstPassEntries);
        else if (laterPassDefine != nullptr)
            programsOf(sub.m_Passes.back(), firstPassEntries, entries.size());
        else
            programsOf(sub.m_Passes.back(), 0, everyPassEntries);
    }
    // The casters' pass: the every-pass variants with TARVO_SHADOW_CASTER_PASS defined, depth only
    // as far as the texts care, in the default state.
    if (shadowCasterPass)
    {
        const size_t casterEntries = entries.size();
        for (const std::vector<const char*>& set : everyPassSets)
            if (!addVariant(set, "TARVO_SHADOW_CASTER_PASS"))
                return false;
        // Starts from the template, so the callback's blending and the stencil names do not reach
        // the casters. The tags do come along: the light mode is replaced here and the required
        // options are removed, so the pass is not held back by them.
        SerializedPass caster = pass;
        caster.m_State.m_Tags.tags[ShaderTagRegistry::GetID("LIGHTMODE")] = ShaderTagRegistry::GetID("ShadowCaster");
        caster.m_State.m_Tags.tags.erase(ShaderTagRegistry::GetID("REQUIREOPTIONS"));
        for (int stage = 1; stage <= 2; ++stage)
            caster.m_Programs[stage].m_SubPrograms.clear();
        programsOf(caster, casterEntries, entries.size());
        sub.m_Passes.push_back(caster);
    }
    // The G-buffer pass: the plain programs with TARVO_DEFERRED_PASS defined, in the default state.
    if (deferredPass)
    {
        // One variant is enough here, the plain set with the define. The pass goes behind the
        // ordinary ones and the caster: a lit shader with an additive pass and a caster has base
        // 0, additive 1, caster 2 and G-buffer 3. Unlike the caster it keeps a REQUIREOPTIONS tag.
        const size_t deferredEntries = entries.size();
        if (!addVariant({}, "TARVO_DEFERRED_PASS"))
            return false;
        SerializedPass gbuffer = pass;
        gbuffer.m_State.m_Tags.tags[ShaderTagRegistry::GetID("LIGHTMODE")] = ShaderTagRegistry::GetID("Deferred");
        for (int stage = 1; stage <= 2; ++stage)
            gbuffer.m_Programs[stage].m_SubPrograms.clear();
        programsOf(gbuffer, deferredEntries, entries.size());
        sub.m_Passes.push_back(gbuffer);
    }
    parsed.m_SubShaders.push_back(sub);
    // The platforms share one entry list, GLSL and Metal together, because the passes index into
    // it and have no separate lists per platform. With Metal programs one more platform is
    // written.
    if (metal != nullptr)
        return WriteShaderAssetForTools(record, {{9, entries}, {5, entries}, {14, entries}}, out);
    return WriteShaderAssetForTools(record, {{9, entries}, {5, entries}}, out);
}

// Pass n of the clear shader clears what the bits of n say (1 colour, 2 depth, 4 stencil to 0):
// depth test always, no culling, the other writes off.
void SetClearPassState(SerializedShaderState& state, int passIndex)
{
    // The bits combine freely: pass 5 is 1 + 4, so it writes colour and stencil and leaves depth
    // alone. With the depth test always passing, a depth-writing pass replaces what was there by
    // the depth of the geometry drawn.
    state.zTest.val = 8;
    state.zWrite.val = (passIndex & 2) ? 1.0f : 0.0f;
    state.culling.val = 0;
    state.rtBlend[0].colMask.val = (passIndex & 1) ? 15.0f : 0.0f;
    if (passIndex & 4)
    {
        // The stencil is cleared by replacing with reference 0 under a full write mask, for front
        // and back faces alike. In passes without this bit the stencil values stay as the template
        // has them.
        state.stencilRef.val = 0;
        state.stencilReadMask.val = 255;
        state.stencilWriteMask.val = 255;
        for (SerializedStencilOp* op : {&state.stencilOp, &state.stencilOpFront, &state.stencilOpBack})
        {
            op->comp.val = 8;
            op->pass.val = 2; // replace
        }
    }
}
} // namespace

namespace
{
// Translucent: blend by source alpha, no depth writes.
void SetAlphaBlendState(SerializedShaderState& state, int)
{
    // The alpha channel uses one and one minus source alpha, so coverage builds up: 0.5 drawn over
    // 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. The unnamed pass index is there because the callback type
    // asks for it.
    state.rtBlend[0].srcBlend.val = 5;   // source alpha
    state.rtBlend[0].destBlend.val = 10; // one minus source alpha
    state.rtBlend[0].srcBlendAlpha.val = 1;
    state.rtBlend[0].destBlendAlpha.val = 10;
    state.zWrite.val = 0;
}

// Pass 1 of a lit shader: one light added onto what the base pass drew.
void SetAdditivePassState(SerializedShaderState& state, int passIndex)
{
    // Pass 0 keeps the template's state and the light mode the caller chose.
    if (passIndex != 1)
        return;
    // Replaces the base pass's light mode copied from the template. One and one add the light to
    // the target, and depth is not written again since the base pass has done so for the same
    // surface.
    state.m_Tags.tags[ShaderTagRegistry::GetID("LIGHTMODE")] = ShaderTagRegistry::GetID("ForwardAdd");
    state.rtBlend[0].srcBlend.val = 1;
    state.rtBlend[0].destBlend.val = 1;
    state.rtBlend[0].srcBlendAlpha.val = 1;
    state.rtBlend[0].destBlendAlpha.val = 1;
    state.zWrite.val = 0;
}

// Switches culling off and leaves the rest of the template, depth writing included.
void SetTwoSidedState(SerializedShaderState& state, int)
{
    state.culling.val = 0;
}
} // namespace

// Translates the description into the long argument list of the pass writer. An additive shader
// gets two passes with vertex-light variants in the first, and its state callback is fixed, so the
// alpha-blend and two-sided flags have no effect on it.
bool WriteGlslShaderForTools(const GlslShaderForTools& shader, std::vector<uint8_t>& out)
{
    if (shader.additivePass)
        return WriteGlslShaderWithPasses(
            shader.name, shader.es3Text, shader.es2Text, shader.lightMode, 2, &SetAdditivePassState, out, shader.queue,
            true, shader.requireOptions, shader.keywords, shader.floats, shader.lightTypeVariants,
            "TARVO_ADDITIVE_PASS", shader.shadowCasterPass, nullptr, {}, false, nullptr, shader.stencilProperties,
            shader.metal, shader.deferredPass, shader.lightTypeKeywords, nullptr, shader.renderType);
    // A single pass can have one state callback: when both flags are set, alpha blending wins and
    // the culling stays as in the template.
    return WriteGlslShaderWithPasses(shader.name, shader.es3Text, shader.es2Text, shader.lightMode, 1,
                                     shader.alphaBlend ? &SetAlphaBlendState
                                     : shader.twoSided ? &SetTwoSidedState
                                                       : nullptr,
                                     out, shader.queue, false, shader.requireOptions, shader.keywords, shader.floats,
                                     shader.lightTypeVariants, nullptr, shader.shadowCasterPass, nullptr, {}, false,
                                     nullptr, shader.stencilProperties, shader.metal, shader.deferredPass,
                                     shader.lightTypeKeywords, nullptr, shader.renderType);
}

// One pass in the template's state, with no keywords and no light variants. A null ES 2 text
// leaves just the ES 3 program.
bool WriteSimpleGlslShaderForTools(const char* shaderName, const char* es3Text, const char* es2Text,
                                   const char* lightMode, std::vector<uint8_t>& out)
{
    return WriteGlslShaderWithPasses(shaderName, es3Text, es2Text, lightMode, 1, nullptr, out);
}

namespace
{
// Like all the GLSL here, one text carries both stages, picked by VERTEX or FRAGMENT. The fragment
// part has to open with exactly these two lines, for that is where variant defines are inserted.
// The result is solid magenta whatever the material says.
const char* const kErrorShaderEs3 =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tarvo_ObjectToWorld;\n"
    "uniform highp mat4 tarvo_MatrixVP;\n"
    "in highp vec4 in_POSITION0;\n"
    "void main() { gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "out mediump vec4 SV_Target0;\n"
    "void main() { SV_Target0 = vec4(1.0, 0.0, 1.0, 1.0); }\n"
    "#endif\n";
// The ES 2 form has no #version line, takes its inputs through the _gles attribute names and
// writes gl_FragColor. The variant code looks for a fragment marker without a version line in such
// texts.
const char* const kErrorShaderEs2 =
    "#ifdef VERTEX\n"
    "uniform highp mat4 tarvo_ObjectToWorld;\n"
    "uniform highp mat4 tarvo_MatrixVP;\n"
    "attribute highp vec4 _glesVertex;\n"
    "void main() { gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n"
    "#endif\n";
// The colour comes from the vertices, not from a uniform, so whoever draws the clear puts it into
// the mesh. What is written in the end is decided by the pass state. The colour rectangle shader
// uses the same texts.
const char* const kClearShaderEs3 = "#ifdef VERTEX\n"
                                    "#version 300 es\n"
                                    "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                    "uniform highp mat4 tarvo_MatrixVP;\n"
                                    "in highp vec4 in_POSITION0;\n"
                                    "in lowp vec4 in_COLOR0;\n"
                                    "out lowp vec4 color;\n"
                                    "void main() {\n"
                                    "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
                                    "    color = in_COLOR0;\n"
                                    "}\n"
                                    "#endif\n"
                                    "#ifdef FRAGMENT\n"
                                    "#version 300 es\n"
                                    "in lowp vec4 color;\n"
                                    "out mediump vec4 SV_Target0;\n"
                                    "void main() { SV_Target0 = color; }\n"
                                    "#endif\n";
const char* const kClearShaderEs2 = "#ifdef VERTEX\n"
                                    "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                    "uniform highp mat4 tarvo_MatrixVP;\n"
                                    "attribute highp vec4 _glesVertex;\n"
                                    "attribute lowp vec4 _glesColor;\n"
                                    "varying lowp vec4 color;\n"
                                    "void main() {\n"
                                    "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
                                    "    color = _glesColor;\n"
                                    "}\n"
                                    "#endif\n"
                                    "#ifdef FRAGMENT\n"
                                    "varying lowp vec4 color;\n"
                                    "void main() { gl_FragColor = color; }\n"
                                    "#endif\n";
// The vertex stage is a string literal from elsewhere, joined by the compiler to the fragment
// part. The two meet in the varying uv, so its name, precision and type here must match what that
// stage puts out.
const char* const kBlitCopyShaderEs3 = TARVO_TOOLS_UV_VERTEX_ES3 "#ifdef FRAGMENT\n"
                                                                 "#version 300 es\n"
                                                                 "uniform lowp sampler2D _MainTex;\n"
                                                                 "in highp vec2 uv;\n"
                                                                 "out mediump vec4 SV_Target0;\n"
                                                                 "void main() { SV_Target0 = texture(_MainTex, uv); }\n"
                                                                 "#endif\n";
const char* const kBlitCopyShaderEs2 =
    TARVO_TOOLS_UV_VERTEX_ES2 "#ifdef FRAGMENT\n"
                              "uniform lowp sampler2D _MainTex;\n"
                              "varying highp vec2 uv;\n"
                              "void main() { gl_FragColor = texture2D(_MainTex, uv); }\n"
                              "#endif\n";

// A full-screen copy: whatever the winding and depth, every pixel is written, depth untouched.
void SetBlitPassState(SerializedShaderState& state, int)
{
    // Also the starting point for the GUI, colour rectangle and motion vector states, which call
    // this first and then change single values.
    state.zTest.val = 8;
    state.zWrite.val = 0;
    state.culling.val = 0;
}

// The GUI texture: the texture times the vertex colour, doubled, so the default grey (128) draws
// the texture as it is and half grey halves it.
const char* const kGUITextureShaderEs3 = "#ifdef VERTEX\n"
                                         "#version 300 es\n"
                                         "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                         "uniform highp mat4 tarvo_MatrixVP;\n"
                                         "in highp vec4 in_POSITION0;\n"
                                         "in lowp vec4 in_COLOR0;\n"
                                         "in highp vec2 in_TEXCOORD0;\n"
                                         "out lowp vec4 tint;\n"
                                         "out highp vec2 uv;\n"
                                         "void main() {\n"
                                         "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
                                         "    tint = in_COLOR0;\n"
                                         "    uv = in_TEXCOORD0;\n"
                                         "}\n"
                                         "#endif\n"
                                         "#ifdef FRAGMENT\n"
                                         "#version 300 es\n"
                                         "uniform lowp sampler2D _MainTex;\n"
                                         "in lowp vec4 tint;\n"
                                         "in highp vec2 uv;\n"
                                         "out mediump vec4 SV_Target0;\n"
                                         "void main() { SV_Target0 = texture(_MainTex, uv) * tint * 2.0; }\n"
                                         "#endif\n";
// The varyings and the arithmetic repeat the ES 3 text, so a change to one belongs in the other.
// The factor 2 makes a vertex colour of 0.5 neutral; values above that brighten, up to double at
// 1.0.
const char* const kGUITextureShaderEs2 = "#ifdef VERTEX\n"
                                         "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                         "uniform highp mat4 tarvo_MatrixVP;\n"
                                         "attribute highp vec4 _glesVertex;\n"
                                         "attribute lowp vec4 _glesColor;\n"
                                         "attribute highp vec2 _glesMultiTexCoord0;\n"
                                         "varying lowp vec4 tint;\n"
                                         "varying highp vec2 uv;\n"
                                         "void main() {\n"
                                         "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
                                         "    tint = _glesColor;\n"
                                         "    uv = _glesMultiTexCoord0;\n"
                                         "}\n"
                                         "#endif\n"
                                         "#ifdef FRAGMENT\n"
                                         "uniform lowp sampler2D _MainTex;\n"
                                         "varying lowp vec4 tint;\n"
                                         "varying highp vec2 uv;\n"
                                         "void main() { gl_FragColor = texture2D(_MainTex, uv) * tint * 2.0; }\n"
                                         "#endif\n";

// A screen rectangle over what is drawn: no depth, no culling, blended by source alpha.
void SetGUITexturePassState(SerializedShaderState& state, int passIndex)
{
    // The blit state has to be set first, with the blending laid on top. Blending matches the
    // translucent surfaces: colour by source alpha, alpha accumulating.
    SetBlitPassState(state, passIndex);
    state.rtBlend[0].srcBlend.val = 5;   // source alpha
    state.rtBlend[0].destBlend.val = 10; // one minus source alpha
    state.rtBlend[0].srcBlendAlpha.val = 1;
    state.rtBlend[0].destBlendAlpha.val = 10;
}

// The colour rectangle's passes: 0 blended as the GUI texture, 1 opaque.
void SetColourRectPassState(SerializedShaderState& state, int passIndex)
{
    // Both passes run the same programs and differ in blending alone, so the caller chooses
    // between translucent and opaque by the pass index.
    if (passIndex == 0)
        SetGUITexturePassState(state, passIndex);
    else
        SetBlitPassState(state, passIndex);
}
} // namespace

// Uses the clear shader's texts, which output the vertex colour, under different pass states; a
// change to those texts therefore affects both shaders.
bool WriteColourRectShaderForTools(const char* shaderName, std::vector<uint8_t>& out)
{
    return WriteGlslShaderWithPasses(shaderName, kClearShaderEs3, kClearShaderEs2, "", kColourRectPassCount,
                                     &SetColourRectPassState, out);
}

namespace
{
// The surface normal and its SH terms, then the ambient light of the SH at it.
#define TARVO_LIT_NORMAL_SH                                                                                            \
    "    highp vec3 n = normalize(worldNormal);\n"                                                                     \
    "    highp vec4 n1 = vec4(n, 1.0);\n"                                                                              \
    "    highp vec4 nn = n.xyzz * n.yzzx;\n"
// Needs n, n1 and nn from the macro above, which must come before it in main. The first row is the
// constant and linear part against (n, 1), the second uses the products xy, yz, zz and zx, and the
// last adds the x squared minus y squared term. The sum can dip below zero for strongly
// directional input, hence the max.
#define TARVO_LIT_SH_AMBIENT                                                                                           \
    "    highp vec3 ambient = max(vec3(dot(tarvo_SHAr, n1), dot(tarvo_SHAg, n1), dot(tarvo_SHAb, n1)) +\n"             \
    "                             vec3(dot(tarvo_SHBr, nn), dot(tarvo_SHBg, nn), dot(tarvo_SHBb, nn)) +\n"             \
    "                             tarvo_SHC.rgb * (n.x * n.x - n.y * n.y), 0.0);\n"
// The body expects worldPos, worldNormal and the uniforms in scope and leaves lit and n behind for
// the line that follows. With a light keyword the kind of light is fixed at compile time. Without
// one it is decided per draw: w of the light position above 0.5 means a positioned light, and then
// a non-zero fourth row of the light matrix, ignoring its translation entry, means a projecting
// one, a spot; otherwise it is a point light.
#define TARVO_LIT_FRAGMENT_BODY TARVO_LIT_FRAGMENT_BODY_SHADOWED("")
// SHADOW: text multiplying the light's attenuation (empty: unshadowed).
#define TARVO_LIT_FRAGMENT_BODY_SHADOWED(SHADOW)                                                                       \
    TARVO_LIT_NORMAL_SH                                                                                                \
    "#ifdef TARVO_ADDITIVE_PASS\n"                                                                                     \
    "    highp vec3 ambient = vec3(0.0);\n"                                                                            \
    "#else\n" TARVO_LIT_SH_AMBIENT "#endif\n"                                                                          \
    "#ifdef DIRECTIONAL\n"                                                                                             \
    "    highp vec3 toLight = _WorldSpaceLightPos0.xyz;\n"                                                             \
    "#else\n"                                                                                                          \
    "    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w;\n"                         \
    "#endif\n"                                                                                                         \
    "    highp float ndl = 0.0;\n"                                                                                     \
    "    if (dot(toLight, toLight) > 0.0) ndl = max(dot(n, normalize(toLight)), 0.0);\n"                               \
    "    highp float atten = 1.0;\n"                                                                                   \
    "#if defined(POINT)\n"                                                                                             \
    "    highp vec4 lc = tarvo_WorldToLight * vec4(worldPos, 1.0);\n"                                                  \
    "    atten = tarvo_PointAttenuation(dot(lc.xyz, lc.xyz));\n"                                                       \
    "#elif defined(SPOT)\n"                                                                                            \
    "    highp vec4 lc = tarvo_WorldToLight * vec4(worldPos, 1.0);\n"                                                  \
    "    atten = TARVO_LIT_SPOT_ATTENUATION(lc);\n"                                                                    \
    "#elif !defined(DIRECTIONAL)\n"                                                                                    \
    "    if (_WorldSpaceLightPos0.w > 0.5) {\n"                                                                        \
    "        highp vec4 lc = tarvo_WorldToLight * vec4(worldPos, 1.0);\n"                                              \
    "        highp vec4 projective = vec4(tarvo_WorldToLight[0][3], tarvo_WorldToLight[1][3],\n"                       \
    "                                     tarvo_WorldToLight[2][3], 0.0);\n"                                           \
    "        if (dot(projective, projective) > 0.0)\n"                                                                 \
    "            atten = TARVO_LIT_SPOT_ATTENUATION(lc);\n"                                                            \
    "        else\n"                                                                                                   \
    "            atten = tarvo_PointAttenuation(dot(lc.xyz, lc.xyz));\n"                                               \
    "    }\n"                                                                                                          \
    "#endif\n"                                                                                                         \
    "    highp vec3 vertexLight = vec3(0.0);\n"                                                                        \
    "#ifdef VERTEXLIGHT_ON\n"                                                                                          \
    "    highp vec4 dx = tarvo_4LightPosX0 - worldPos.x;\n"                                                            \
    "    highp vec4 dy = tarvo_4LightPosY0 - worldPos.y;\n"                                                            \
    "    highp vec4 dz = tarvo_4LightPosZ0 - worldPos.z;\n"                                                            \
    "    highp vec4 d2 = max(dx * dx + dy * dy + dz * dz, vec4(1e-6));\n"                                              \
    "    highp vec4 diffuse = max((dx * n.x + dy * n.y + dz * n.z) * inversesqrt(d2), 0.0) /\n"                        \
    "                         (1.0 + d2 * tarvo_4LightAtten0);\n"                                                      \
    "    vertexLight = tarvo_LightColor0.rgb * diffuse.x + tarvo_LightColor1.rgb * diffuse.y +\n"                      \
    "                  tarvo_LightColor2.rgb * diffuse.z + tarvo_LightColor3.rgb * diffuse.w;\n"                       \
    "#endif\n"                                                                                                         \
    "    highp vec3 lit = _Color.rgb * (ambient + vertexLight + _LightColor0.rgb * (ndl * atten" SHADOW "));\n"
// A point light's falloff over the squared distance in units of its range, 0 from the range on.
#define TARVO_LIT_POINT_ATTENUATION                                                                                    \
    "highp float tarvo_PointAttenuation(highp float x) {\n"                                                            \
    "    highp float a = 1.0 / (1.0 + 25.0 * x);\n"                                                                    \
    "    return x >= 1.0 ? 0.0 : x >= 0.64 ? a * (1.0 - (x - 0.64) / 0.36) : a;\n"                                     \
    "}\n"
// The spot falloff is a GLSL macro using TARVO_LIT_COOKIE, which each text defines after this
// block with its own texture function; that works because expansion happens at the use. Its w test
// avoids dividing by zero and darkens what lies behind the light. The point falloff fades its last
// stretch: at squared distance 0.82 it is 1 / 21.5 = 0.047 times 1 - 0.18 / 0.36 = 0.5, about
// 0.023, and it reaches 0 at 1.
#define TARVO_LIT_FRAGMENT_UNIFORMS                                                                                    \
    "uniform lowp vec4 _Color;\n"                                                                                      \
    "uniform highp vec4 tarvo_SHAr;\n"                                                                                 \
    "uniform highp vec4 tarvo_SHAg;\n"                                                                                 \
    "uniform highp vec4 tarvo_SHAb;\n"                                                                                 \
    "uniform highp vec4 tarvo_SHBr;\n"                                                                                 \
    "uniform highp vec4 tarvo_SHBg;\n"                                                                                 \
    "uniform highp vec4 tarvo_SHBb;\n"                                                                                 \
    "uniform highp vec4 tarvo_SHC;\n"                                                                                  \
    "uniform highp vec4 _WorldSpaceLightPos0;\n"                                                                       \
    "uniform highp vec4 _LightColor0;\n"                                                                               \
    "uniform highp mat4 tarvo_WorldToLight;\n"                                                                         \
    "uniform lowp sampler2D _LightTexture0;\n"                                                                         \
    "#ifdef VERTEXLIGHT_ON\n"                                                                                          \
    "uniform highp vec4 tarvo_4LightPosX0;\n"                                                                          \
    "uniform highp vec4 tarvo_4LightPosY0;\n"                                                                          \
    "uniform highp vec4 tarvo_4LightPosZ0;\n"                                                                          \
    "uniform highp vec4 tarvo_4LightAtten0;\n"                                                                         \
    "uniform highp vec4 tarvo_LightColor0;\n"                                                                          \
    "uniform highp vec4 tarvo_LightColor1;\n"                                                                          \
    "uniform highp vec4 tarvo_LightColor2;\n"                                                                          \
    "uniform highp vec4 tarvo_LightColor3;\n"                                                                          \
    "#endif\n"                                                                                                         \
    "#define TARVO_LIT_SPOT_ATTENUATION(lc) ((lc).w > 0.0 ? TARVO_LIT_COOKIE((lc).xy / (lc).w + 0.5) / "               \
    "(1.0 + 25.0 * dot((lc).xyz, (lc).xyz)) : 0.0)\n" TARVO_LIT_POINT_ATTENUATION

// The lit surface's OpenGL ES 3 vertex stage: world position and normal for the fragment stage.
#define TARVO_LIT_VERTEX_ES3                                                                                           \
    "#ifdef VERTEX\n"                                                                                                  \
    "#version 300 es\n"                                                                                                \
    "uniform highp mat4 tarvo_ObjectToWorld;\n"                                                                        \
    "uniform highp mat4 tarvo_WorldToObject;\n"                                                                        \
    "uniform highp mat4 tarvo_MatrixVP;\n"                                                                             \
    "in highp vec4 in_POSITION0;\n"                                                                                    \
    "in highp vec3 in_NORMAL0;\n"                                                                                      \
    "out highp vec3 worldPos;\n"                                                                                       \
    "out highp vec3 worldNormal;\n"                                                                                    \
    "void main() {\n"                                                                                                  \
    "    highp vec4 p = tarvo_ObjectToWorld * in_POSITION0;\n"                                                         \
    "    gl_Position = tarvo_MatrixVP * p;\n"                                                                          \
    "    worldPos = p.xyz;\n"                                                                                          \
    "    worldNormal = in_NORMAL0 * mat3(tarvo_WorldToObject);\n"                                                      \
    "}\n"                                                                                                              \
    "#endif\n"

// Put together from the shared vertex stage, uniforms and lighting body. The vertex stage
// multiplies the normal from the left with the world-to-object matrix, which equals using the
// inverse transpose, so normals stay perpendicular under uneven scale. It is not normalized there,
// because interpolation would shorten it again; the body does that per pixel.
const char* const kForwardLitEs3 = TARVO_LIT_VERTEX_ES3
    "#ifdef FRAGMENT\n"
    "#version 300 es\n" TARVO_LIT_FRAGMENT_UNIFORMS "#define TARVO_LIT_COOKIE(uv) texture(_LightTexture0, uv).a\n"
    "in highp vec3 worldPos;\n"
    "in highp vec3 worldNormal;\n"
    "out mediump vec4 SV_Target0;\n"
    "void main() {\n" TARVO_LIT_FRAGMENT_BODY "    SV_Target0 = vec4(lit, _Color.a);\n"
    "}\n"
    "#endif\n";
// The same surface for ES 2: the vertex stage is written out with attributes and varyings, while
// the fragment uniforms and body are the shared macros. What goes into those macros must therefore
// be valid in both GLSL versions.
const char* const kForwardLitEs2 =
    "#ifdef VERTEX\n"
    "uniform highp mat4 tarvo_ObjectToWorld;\n"
    "uniform highp mat4 tarvo_WorldToObject;\n"
    "uniform highp mat4 tarvo_MatrixVP;\n"
    "attribute highp vec4 _glesVertex;\n"
    "attribute highp vec3 _glesNormal;\n"
    "varying highp vec3 worldPos;\n"
    "varying highp vec3 worldNormal;\n"
    "void main() {\n"
    "    highp vec4 p = tarvo_ObjectToWorld * _glesVertex;\n"
    "    gl_Position = tarvo_MatrixVP * p;\n"
    "    worldPos = p.xyz;\n"
    "    worldNormal = _glesNormal * mat3(tarvo_WorldToObject);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n" TARVO_LIT_FRAGMENT_UNIFORMS "#define TARVO_LIT_COOKIE(uv) texture2D(_LightTexture0, uv).a\n"
    "varying highp vec3 worldPos;\n"
    "varying highp vec3 worldNormal;\n"
    "void main() {\n" TARVO_LIT_FRAGMENT_BODY "    gl_FragColor = vec4(lit, _Color.a);\n"
    "}\n"
    "#endif\n";
// The lit surface times its _MainTex, sampled at the world position on the plane the surface faces
// (xy facing z, zy facing x, xz facing y) through _MainTex_ST: a box's pattern keeps one scale
// whatever the box's size, and needs no texture coordinates.
#define TARVO_LIT_PLANAR_TEXTURE                                                                                       \
    "uniform lowp sampler2D _MainTex;\n"                                                                               \
    "uniform highp vec4 _MainTex_ST;\n"                                                                                \
    "highp vec2 tarvo_PlanarUV(highp vec3 p, highp vec3 n) {\n"                                                        \
    "    highp vec3 a = abs(n);\n"                                                                                     \
    "    highp vec2 q = a.z >= max(a.x, a.y) ? p.xy : a.x >= a.y ? p.zy : p.xz;\n"                                     \
    "    return q * _MainTex_ST.xy + _MainTex_ST.zw;\n"                                                                \
    "}\n"
// The body has to come first because the last line uses its lit and n. The plane is chosen by the
// largest component of the normal, with z winning ties. On a floor with normal (0, 1, 0), the
// point (3, 0, 5) with a scale of 0.5 and no offset samples at (1.5, 2.5).
const char* const kForwardLitTexturedEs3 =
    TARVO_LIT_VERTEX_ES3 "#ifdef FRAGMENT\n"
                         "#version 300 es\n" TARVO_LIT_FRAGMENT_UNIFORMS TARVO_LIT_PLANAR_TEXTURE
                         "#define TARVO_LIT_COOKIE(uv) texture(_LightTexture0, uv).a\n"
                         "in highp vec3 worldPos;\n"
                         "in highp vec3 worldNormal;\n"
                         "out mediump vec4 SV_Target0;\n"
                         "void main() {\n" TARVO_LIT_FRAGMENT_BODY
                         "    SV_Target0 = vec4(lit * texture(_MainTex, tarvo_PlanarUV(worldPos, n)).rgb, _Color.a);\n"
                         "}\n"
                         "#endif\n";
// The light's depth-compared shadow at a world position (1 outside its map or unshadowed), no
// darker than the light's strength allows; the forward passes and the deferred light agree on it.
#define TARVO_SHADOW_DEPTH_SAMPLE                                                                                      \
    "#if defined(SHADOWS_DEPTH) && !defined(TARVO_SHADOW_CASTER_PASS) && !defined(TARVO_DEFERRED_PASS)\n"              \
    "uniform highp mat4 tarvo_WorldToShadow0;\n"                                                                       \
    "uniform highp sampler2DShadow _ShadowMapTexture;\n"                                                               \
    "uniform highp vec4 _LightShadowData;\n"                                                                           \
    "highp float tarvo_Shadow(highp vec3 p) {\n"                                                                       \
    "    highp vec4 sc = tarvo_WorldToShadow0 * vec4(p, 1.0);\n"                                                       \
    "    return sc.w > 0.0 ? max(texture(_ShadowMapTexture, sc.xyz / sc.w), _LightShadowData.x) : 1.0;\n"              \
    "}\n"                                                                                                              \
    "#else\n"                                                                                                          \
    "highp float tarvo_Shadow(highp vec3 p) { return 1.0; }\n"                                                         \
    "#endif\n"
// The lit surface with a G-buffer pass: albedo, nothing, the normal and the ambient light
// (exp2(-x): the lights multiply into it) into targets 0-3.
const char* const kDeferredLitEs3 = TARVO_LIT_VERTEX_ES3
    "#ifdef FRAGMENT\n"
    "#version 300 es\n" TARVO_LIT_FRAGMENT_UNIFORMS TARVO_SHADOW_DEPTH_SAMPLE
    "#define TARVO_LIT_COOKIE(uv) texture(_LightTexture0, uv).a\n"
    "in highp vec3 worldPos;\n"
    "in highp vec3 worldNormal;\n"
    "#ifdef TARVO_DEFERRED_PASS\n"
    "layout(location = 0) out mediump vec4 SV_Target0;\n"
    "layout(location = 1) out mediump vec4 SV_Target1;\n"
    "layout(location = 2) out highp vec4 SV_Target2;\n"
    "layout(location = 3) out highp vec4 SV_Target3;\n"
    "void main() {\n" TARVO_LIT_NORMAL_SH TARVO_LIT_SH_AMBIENT "    SV_Target0 = vec4(_Color.rgb, 1.0);\n"
    "    SV_Target1 = vec4(0.0);\n"
    "    SV_Target2 = vec4(n * 0.5 + 0.5, 1.0);\n"
    "    SV_Target3 = vec4(exp2(-(_Color.rgb * ambient)), 1.0);\n"
    "}\n"
    "#else\n"
    "out mediump vec4 SV_Target0;\n"
    "#ifdef TARVO_SHADOW_CASTER_PASS\n"
    "void main() { SV_Target0 = vec4(0.0); }\n"
    "#else\n"
    "void main() {\n" TARVO_LIT_FRAGMENT_BODY_SHADOWED(
        " * tarvo_Shadow(worldPos)") "    SV_Target0 = vec4(lit, _Color.a);\n"
                                     "}\n"
                                     "#endif\n"
                                     "#endif\n"
                                     "#endif\n";

// The deferred shading shader. Both passes draw quads (and the lights their volumes) whose vertex
// normal is the camera-space ray of the quad's corner; volumes take theirs from the position.
#define TARVO_DEFERRED_VERTEX_ES3                                                                                      \
    "#ifdef VERTEX\n"                                                                                                  \
    "#version 300 es\n"                                                                                                \
    "uniform highp mat4 tarvo_ObjectToWorld;\n"                                                                        \
    "uniform highp mat4 tarvo_MatrixVP;\n"                                                                             \
    "uniform highp mat4 tarvo_WorldToCamera;\n"                                                                        \
    "uniform highp float _LightAsQuad;\n"                                                                              \
    "in highp vec4 in_POSITION0;\n"                                                                                    \
    "in highp vec3 in_NORMAL0;\n"                                                                                      \
    "out highp vec3 ray;\n"                                                                                            \
    "void main() {\n"                                                                                                  \
    "    highp vec4 p = tarvo_ObjectToWorld * in_POSITION0;\n"                                                         \
    "    gl_Position = tarvo_MatrixVP * p;\n"                                                                          \
    "    ray = _LightAsQuad > 0.5 ? in_NORMAL0 : (tarvo_WorldToCamera * p).xyz;\n"                                     \
    "}\n"                                                                                                              \
    "#endif\n"
// Pass 0 lights a pixel by the light's type (the same surface as the forward passes: albedo x
// colour x n.l x attenuation); pass 1 decodes the lighting target into the camera's.
const char* const kDeferredShadingEs3 = TARVO_DEFERRED_VERTEX_ES3
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform highp sampler2D _CameraDepthTexture;\n"
    "uniform lowp sampler2D _CameraGBufferTexture0;\n"
    "uniform highp sampler2D _CameraGBufferTexture2;\n"
    "uniform highp sampler2D _LightBuffer;\n"
    "uniform lowp sampler2D _LightTexture0;\n"
    "uniform highp vec4 _ScreenParams;\n"
    "uniform highp vec4 _ZBufferParams;\n"
    "uniform highp mat4 tarvo_CameraToWorld;\n"
    "uniform highp mat4 tarvo_WorldToLight;\n"
    "uniform highp vec4 _LightPos;\n"
    "uniform highp vec4 _LightDir;\n"
    "uniform highp vec4 _LightColor;\n"
    "uniform highp float _SrcBlend;\n" TARVO_LIT_POINT_ATTENUATION TARVO_SHADOW_DEPTH_SAMPLE "in highp vec3 ray;\n"
    "out highp vec4 SV_Target0;\n"
    "void main() {\n"
    "    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;\n"
    "#ifdef TARVO_FINAL_PASS\n"
    "    SV_Target0 = vec4(-log2(texture(_LightBuffer, uv).rgb), 1.0);\n"
    "#else\n"
    "    highp float depth = texture(_CameraDepthTexture, uv).r;\n"
    "    highp float eye = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);\n"
    "    highp vec3 worldPos = (tarvo_CameraToWorld * vec4(ray * (eye / ray.z), 1.0)).xyz;\n"
    "    highp vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;\n"
    "    highp vec3 n = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);\n"
    "#ifdef DIRECTIONAL\n"
    "    highp vec3 toLight = -_LightDir.xyz;\n"
    "    highp float atten = 1.0;\n"
    "#else\n"
    "    highp vec3 toLight = _LightPos.xyz - worldPos;\n"
    "    highp float x = dot(toLight, toLight) * _LightPos.w;\n"
    "#ifdef SPOT\n"
    "    highp vec4 q = tarvo_WorldToLight * vec4(worldPos, 1.0);\n"
    "    highp float atten = q.w < 0.0 ? texture(_LightTexture0, q.xy / q.w).a / (1.0 + 25.0 * x) : 0.0;\n"
    "    atten *= tarvo_Shadow(worldPos);\n"
    "#else\n"
    "    highp float atten = tarvo_PointAttenuation(x);\n"
    "#endif\n"
    "#endif\n"
    "    highp float ndl = 0.0;\n"
    "    if (dot(toLight, toLight) > 0.0) ndl = max(dot(n, normalize(toLight)), 0.0);\n"
    "    highp vec3 light = albedo * _LightColor.rgb * (ndl * atten);\n"
    "    SV_Target0 = _SrcBlend > 1.5 ? vec4(exp2(-light), 1.0) : vec4(light, 1.0);\n"
    "#endif\n"
    "}\n"
    "#endif\n";
// Packs the camera-space normal and the linear depth into one four-channel target. The depth is
// split over two channels: 0.5 gives fract(127.5) = 0.5 in the second and 0.5 - 0.5 / 255 in the
// first, and first plus second / 255 restores 0.5. It is capped just under 1 because fract would
// turn 1 into 0. Pixels at the far end get a fixed value, a normal without sideways part and full
// depth.
const char* const kCombineDepthNormalsEs3 = TARVO_DEFERRED_VERTEX_ES3
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform highp sampler2D _CameraDepthTexture;\n"
    "uniform highp sampler2D _CameraGBufferTexture2;\n"
    "uniform highp vec4 _ScreenParams;\n"
    "uniform highp vec4 _ZBufferParams;\n"
    "uniform highp mat4 tarvo_WorldToCamera;\n"
    "in highp vec3 ray;\n"
    "out highp vec4 SV_Target0;\n"
    "void main() {\n"
    "    highp vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;\n"
    "    highp float depth = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);\n"
    "    highp vec3 world = texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0;\n"
    "    highp vec3 n = normalize(mat3(tarvo_WorldToCamera) * world);\n"
    "    n.z = -n.z;\n"
    "    highp vec2 enc = n.xy / ((n.z + 1.0) * 1.7777) * 0.5 + 0.5;\n"
    "    highp vec2 d = fract(vec2(1.0, 255.0) * min(depth, 0.99999));\n"
    "    d.x -= d.y / 255.0;\n"
    "    SV_Target0 = depth >= 0.99999 ? vec4(0.5, 0.5, 1.0, 1.0) : vec4(enc, d);\n"
    "}\n"
    "#endif\n";
#undef TARVO_DEFERRED_VERTEX_ES3
#undef TARVO_LIT_FRAGMENT_BODY
#undef TARVO_LIT_FRAGMENT_BODY_SHADOWED
#undef TARVO_SHADOW_DEPTH_SAMPLE
#undef TARVO_LIT_FRAGMENT_UNIFORMS
#undef TARVO_LIT_VERTEX_ES3

// The lit surface's GLSL line for line (the stand-in runs no calls of the source's own functions, so
// the attenuations are written in place); the light's position in its space `lc` is computed once.
const char* const kForwardLitMetalSource =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct VGlobals\n{\n"
    "    float4 hlslcc_mtx4x4tarvo_ObjectToWorld[4];\n"
    "    float4 hlslcc_mtx4x4tarvo_WorldToObject[4];\n"
    "    float4 hlslcc_mtx4x4tarvo_MatrixVP[4];\n"
    "};\n"
    "struct VIn\n{\n"
    "    float3 position [[attribute(0)]];\n"
    "    float3 normal [[attribute(1)]];\n"
    "};\n"
    "struct VOut\n{\n"
    "    float4 position [[position]];\n"
    "    float3 worldPos;\n"
    "    float3 worldNormal;\n"
    "};\n"
    "vertex VOut vert(VIn in [[stage_in]], constant VGlobals& g [[buffer(0)]])\n{\n"
    "    VOut o;\n" TARVO_TOOLS_METAL_WORLD_AND_CLIP "    o.worldPos = world.xyz;\n"
    "    o.worldNormal = float3(dot(in.normal, g.hlslcc_mtx4x4tarvo_WorldToObject[0].xyz),\n"
    "                           dot(in.normal, g.hlslcc_mtx4x4tarvo_WorldToObject[1].xyz),\n"
    "                           dot(in.normal, g.hlslcc_mtx4x4tarvo_WorldToObject[2].xyz));\n"
    "    return o;\n"
    "}\n"
    "struct FGlobals\n{\n"
    "    float4 _Color;\n"
    "    float4 tarvo_SHAr;\n"
    "    float4 tarvo_SHAg;\n"
    "    float4 tarvo_SHAb;\n"
    "    float4 tarvo_SHBr;\n"
    "    float4 tarvo_SHBg;\n"
    "    float4 tarvo_SHBb;\n"
    "    float4 tarvo_SHC;\n"
    "    float4 _WorldSpaceLightPos0;\n"
    "    float4 _LightColor0;\n"
    "    float4 hlslcc_mtx4x4tarvo_WorldToLight[4];\n"
    "    float4 tarvo_4LightPosX0;\n"
    "    float4 tarvo_4LightPosY0;\n"
    "    float4 tarvo_4LightPosZ0;\n"
    "    float4 tarvo_4LightAtten0;\n"
    "    float4 tarvo_LightColor0;\n"
    "    float4 tarvo_LightColor1;\n"
    "    float4 tarvo_LightColor2;\n"
    "    float4 tarvo_LightColor3;\n"
    "};\n"
    "fragment float4 frag(VOut in [[stage_in]], constant FGlobals& g [[buffer(0)]],\n"
    "                     texture2d<float> _LightTexture0 [[texture(0)]], sampler cookie [[sampler(0)]])\n{\n"
    "    float3 n = normalize(in.worldNormal);\n"
    "    float4 n1 = float4(n, 1.0);\n"
    "    float4 nn = n.xyzz * n.yzzx;\n"
    "#ifdef TARVO_ADDITIVE_PASS\n"
    "    float3 ambient = float3(0.0);\n"
    "#else\n"
    "    float3 ambient = max(float3(dot(g.tarvo_SHAr, n1), dot(g.tarvo_SHAg, n1), dot(g.tarvo_SHAb, n1)) +\n"
    "                         float3(dot(g.tarvo_SHBr, nn), dot(g.tarvo_SHBg, nn), dot(g.tarvo_SHBb, nn)) +\n"
    "                         g.tarvo_SHC.rgb * (n.x * n.x - n.y * n.y), float3(0.0));\n"
    "#endif\n"
    "#ifdef DIRECTIONAL\n"
    "    float3 toLight = g._WorldSpaceLightPos0.xyz;\n"
    "#else\n"
    "    float3 toLight = g._WorldSpaceLightPos0.xyz - in.worldPos * g._WorldSpaceLightPos0.w;\n"
    "#endif\n"
    "    float ndl = 0.0;\n"
    "    if (dot(toLight, toLight) > 0.0)\n"
    "        ndl = max(dot(n, normalize(toLight)), 0.0);\n"
    "    float atten = 1.0;\n"
    "    float4 lc = g.hlslcc_mtx4x4tarvo_WorldToLight[0] * in.worldPos.x +\n"
    "                g.hlslcc_mtx4x4tarvo_WorldToLight[1] * in.worldPos.y +\n"
    "                g.hlslcc_mtx4x4tarvo_WorldToLight[2] * in.worldPos.z + g.hlslcc_mtx4x4tarvo_WorldToLight[3];\n"
    "    bool spot = false;\n"
    "    bool point = false;\n"
    "#if defined(POINT)\n"
    "    point = true;\n"
    "#elif defined(SPOT)\n"
    "    spot = true;\n"
    "#elif !defined(DIRECTIONAL)\n"
    "    if (g._WorldSpaceLightPos0.w > 0.5)\n"
    "    {\n"
    "        float4 projective = float4(g.hlslcc_mtx4x4tarvo_WorldToLight[0].w, "
    "g.hlslcc_mtx4x4tarvo_WorldToLight[1].w,\n"
    "                                   g.hlslcc_mtx4x4tarvo_WorldToLight[2].w, 0.0);\n"
    "        if (dot(projective, projective) > 0.0)\n"
    "            spot = true;\n"
    "        else\n"
    "            point = true;\n"
    "    }\n"
    "#endif\n"
    "    if (point)\n"
    "    {\n"
    "        float x = dot(lc.xyz, lc.xyz);\n"
    "        float a = 1.0 / (1.0 + 25.0 * x);\n"
    "        atten = x >= 1.0 ? 0.0 : x >= 0.64 ? a * (1.0 - (x - 0.64) / 0.36) : a;\n"
    "    }\n"
    "    if (spot)\n"
    "    {\n"
    "        atten = 0.0;\n"
    "        if (lc.w > 0.0)\n"
    "            atten = _LightTexture0.sample(cookie, lc.xy / lc.w + 0.5).a / (1.0 + 25.0 * dot(lc.xyz, lc.xyz));\n"
    "    }\n"
    "    float3 vertexLight = float3(0.0);\n"
    "#ifdef VERTEXLIGHT_ON\n"
    "    float4 dx = g.tarvo_4LightPosX0 - in.worldPos.x;\n"
    "    float4 dy = g.tarvo_4LightPosY0 - in.worldPos.y;\n"
    "    float4 dz = g.tarvo_4LightPosZ0 - in.worldPos.z;\n"
    "    float4 d2 = max(dx * dx + dy * dy + dz * dz, float4(0.000001));\n"
    "    float4 diffuse = max((dx * n.x + dy * n.y + dz * n.z) * rsqrt(d2), float4(0.0)) /\n"
    "                     (1.0 + d2 * g.tarvo_4LightAtten0);\n"
    "    vertexLight = g.tarvo_LightColor0.rgb * diffuse.x + g.tarvo_LightColor1.rgb * diffuse.y +\n"
    "                  g.tarvo_LightColor2.rgb * diffuse.z + g.tarvo_LightColor3.rgb * diffuse.w;\n"
    "#endif\n"
    "    float3 lit = g._Color.rgb * (ambient + vertexLight + g._LightColor0.rgb * (ndl * atten));\n"
    "    return float4(lit, g._Color.a);\n"
    "}\n";
// Only the source is given here; the remaining members take their defaults. The source keeps its
// conditionals, which are resolved anew for each variant before the structs and attributes are
// read from it.
const MetalProgramsForTools kForwardLitMetal = {kForwardLitMetalSource};
#undef TARVO_LIT_POINT_ATTENUATION
#undef TARVO_LIT_SH_AMBIENT
#undef TARVO_LIT_NORMAL_SH
} // namespace

// Points to a constant that lives as long as the program, so the caller may store the pointer and
// must not free it.
const MetalProgramsForTools* GetForwardLitMetalForTools()
{
    return &kForwardLitMetal;
}

// Gives the text as written, without the defines that the variants receive.
const char* GetForwardLitShaderGlslForTools(bool es3)
{
    return es3 ? kForwardLitEs3 : kForwardLitEs2;
}

// The common start for the lit shaders below, which copy this description and alter it. The light
// mode given is that of the base pass; the additive flag brings a second pass whose state callback
// sets ForwardAdd. The name is kept as a pointer, so the string must live until the shader has
// been written.
GlslShaderForTools ForwardLitShaderForTools(const char* name)
{
    GlslShaderForTools shader;
    shader.name = name;
    shader.es3Text = kForwardLitEs3;
    shader.es2Text = kForwardLitEs2;
    shader.lightMode = "ForwardBase";
    shader.additivePass = true;
    shader.lightTypeVariants = true;
    return shader;
}

// The textured text exists for ES 3 alone. The ES 2 pointer has to be cleared, or the copied
// description would pair it with the untextured surface.
GlslShaderForTools ForwardLitTexturedShaderForTools(const char* name)
{
    GlslShaderForTools shader = ForwardLitShaderForTools(name);
    shader.es3Text = kForwardLitTexturedEs3;
    shader.es2Text = nullptr;
    return shader;
}

// With one shadow keyword there are 7 keyword sets, and with two texts the entries come to 14 for
// every pass, 8 with vertex lights, 14 additive, 14 for the caster and 2 for the G-buffer, 52 in
// all. A further keyword in this list adds to three of those groups at once.
GlslShaderForTools DeferredLitShaderForTools(const char* name)
{
    GlslShaderForTools shader = ForwardLitShaderForTools(name);
    shader.es3Text = kDeferredLitEs3;
    shader.deferredPass = true;
    shader.shadowCasterPass = true;
    shader.lightTypeKeywords = {"SHADOWS_DEPTH"};
    return shader;
}

namespace
{
// Pass 0 adds or multiplies a light into the lighting target by the material's blend factors;
// pass 1 writes where the G-buffer drew (stencil bit 7) and nowhere else.
void SetDeferredShadingPassState(SerializedShaderState& state, int passIndex)
{
    state.zWrite.val = 0;
    state.culling.val = 0;
    if (passIndex == 0)
    {
        // Names instead of values: the factors are read from the material, which is why both names
        // are also declared as float properties. The shader reads _SrcBlend as a uniform too, so
        // the blend factor and the output encoding switch together.
        state.rtBlend[0].srcBlend.name.Init("_SrcBlend");
        state.rtBlend[0].destBlend.name.Init("_DstBlend");
        return;
    }
    state.zTest.val = 8;
    // Reference and read mask are both 128, so the comparison looks at bit 7 and ignores the
    // others. The write mask of 0 leaves the stencil as the G-buffer pass made it.
    state.stencilRef.val = 128;
    state.stencilReadMask.val = 128;
    state.stencilWriteMask.val = 0;
    state.stencilOp.comp.val = 3;
}
} // namespace

// Pass 0 lights, and pass 1, told apart by TARVO_FINAL_PASS, decodes. In the multiplying mode a
// light writes exp2(-light), so products add up the exponents: ambient 0.5 and a light of 0.25 are
// stored as exp2(-0.75), and -log2 gives back 0.75. The light types and the shadow keyword make 7
// variants for each pass.
bool WriteDeferredShadingShaderForTools(std::vector<uint8_t>& out)
{
    return WriteGlslShaderWithPasses(kDeferredShadingShaderNameForTools, kDeferredShadingEs3, nullptr, "", 2,
                                     &SetDeferredShadingPassState, out, nullptr, false, nullptr, {},
                                     {"_SrcBlend", "_DstBlend"}, true, "TARVO_FINAL_PASS", false, nullptr, {}, false,
                                     nullptr, nullptr, nullptr, false, {"SHADOWS_DEPTH"});
}

namespace
{
// Over whatever the target holds, both faces, no depth.
void SetCombineDepthNormalsPassState(SerializedShaderState& state, int)
{
    // Depth is read from a texture and not tested, so the pass must neither reject nor write
    // against whatever depth buffer is bound.
    state.zWrite.val = 0;
    state.zTest.val = 8;
    state.culling.val = 0;
}
} // namespace

// A single ES 3 pass over the depth and G-buffer normal textures. It shares its vertex stage with
// the deferred shading, so the quad drawn with it must carry camera rays as normals, or positions
// that can stand in for them.
bool WriteCombineDepthNormalsShaderForTools(std::vector<uint8_t>& out)
{
    return WriteGlslShaderWithPasses(kCombineDepthNormalsShaderNameForTools, kCombineDepthNormalsEs3, nullptr, "", 1,
                                     &SetCombineDepthNormalsPassState, out);
}

namespace
{
// Pass 0 takes the movement of the object itself, the others rebuild the world position from depth
// and see the camera's movement. The division by w is done per pixel, since divided positions
// would not interpolate correctly. Clip space spans 2 units and a texture 1, hence the factor 0.5:
// from 0.2 to 0.6 is a motion of 0.2. Both positions use matrices other than the one that places
// the vertex, which keeps jitter out of the result.
const char* const kMotionVectorsEs3 =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tarvo_ObjectToWorld;\n"
    "uniform highp mat4 tarvo_MatrixVP;\n"
    "uniform highp mat4 _NonJitteredVP;\n"
    "uniform highp mat4 _PreviousVP;\n"
    "uniform highp mat4 _PreviousM;\n"
    "in highp vec4 in_POSITION0;\n"
    "in highp vec4 in_TEXCOORD0;\n"
    "out highp vec4 current;\n"
    "out highp vec4 previous;\n"
    "out highp vec2 uv;\n"
    "void main() {\n"
    "    highp vec4 world = tarvo_ObjectToWorld * in_POSITION0;\n"
    "    gl_Position = tarvo_MatrixVP * world;\n"
    "    current = _NonJitteredVP * world;\n"
    "    previous = _PreviousVP * (_PreviousM * in_POSITION0);\n"
    "    uv = in_TEXCOORD0.xy;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform highp mat4 _NonJitteredVP;\n"
    "uniform highp mat4 _PreviousVP;\n"
    "uniform highp float _ForceNoMotion;\n"
    "uniform highp sampler2D _CameraDepthTexture;\n"
    "in highp vec4 current;\n"
    "in highp vec4 previous;\n"
    "in highp vec2 uv;\n"
    "out highp vec4 SV_Target0;\n"
    "void main() {\n"
    "#if TARVO_BLIT_PASS == 0\n"
    "    highp vec2 motion = (current.xy / current.w - previous.xy / previous.w) * 0.5;\n"
    "    SV_Target0 = vec4(_ForceNoMotion > 0.5 ? vec2(0.0) : motion, 0.0, 1.0);\n"
    "#else\n"
    "    highp float depth = texture(_CameraDepthTexture, uv).r;\n"
    "    highp vec4 clip = vec4(uv * 2.0 - 1.0, depth, 1.0);\n"
    "    highp vec4 world = inverse(_NonJitteredVP) * clip;\n"
    "    highp vec4 before = _PreviousVP * (world / world.w);\n"
    "    SV_Target0 = vec4((clip.xy - before.xy / before.w) * 0.5, 0.0, 1.0);\n"
    "#if TARVO_BLIT_PASS == 2\n"
    "    gl_FragDepth = depth;\n"
    "#endif\n"
    "#endif\n"
    "}\n"
    "#endif\n";

// Pass 0 draws objects over the depth; passes 1 and 2 cover the viewport, 2 writing depth.
void SetMotionVectorPassState(SerializedShaderState& state, int passIndex)
{
    // Objects are depth tested as the template says, so hidden ones leave no motion, and do not
    // write depth again.
    if (passIndex == 0)
    {
        state.m_Tags.tags[ShaderTagRegistry::GetID("LIGHTMODE")] = ShaderTagRegistry::GetID("MotionVectors");
        state.zWrite.val = 0;
        return;
    }
    // The blit state turns depth writing off, so the line after it has to come second. In pass 2
    // the depth test always passes and the fragment's own depth reaches the target.
    SetBlitPassState(state, passIndex);
    state.zWrite.val = passIndex == 2 ? 1 : 0;
}
} // namespace

// Three passes, each with its own copy of the text in which TARVO_BLIT_PASS is 0, 1 or 2, the
// values the text's #if lines compare with. _ForceNoMotion is declared with default 0, so motion
// is written unless a material asks otherwise.
bool WriteMotionVectorShaderForTools(std::vector<uint8_t>& out)
{
    return WriteGlslShaderWithPasses(kMotionVectorShaderNameForTools, kMotionVectorsEs3, nullptr, "", 3,
                                     &SetMotionVectorPassState, out, nullptr, false, nullptr, {}, {"_ForceNoMotion"},
                                     false, nullptr, false, nullptr, {}, false, nullptr, nullptr, nullptr, false, {},
                                     "TARVO_BLIT_PASS");
}

const char* GetErrorShaderGlslForTools(bool es3)
{
    return es3 ? kErrorShaderEs3 : kErrorShaderEs2;
}

// The Metal programs are optional and, when present, add their platform to the asset. Their
// fragment function reads no uniforms, so its entry carries no buffer binding. The description is
// static and therefore built once, on the first call.
bool WriteErrorShaderForTools(std::vector<uint8_t>& out, bool withMetal)
{
    static const MetalProgramsForTools metal = {
        TARVO_TOOLS_METAL_VERTEX("", "", "") "fragment float4 frag(VOut in "
                                             "[[stage_in]])\n{\n    return "
                                             "float4(1.0, 0.0, 1.0, 1.0);\n}\n"};
    return WriteGlslShaderWithPasses("Hidden/InternalErrorShader", kErrorShaderEs3, kErrorShaderEs2, "", 1, nullptr,
                                     out, nullptr, false, nullptr, {}, {}, false, nullptr, false, nullptr, {}, false,
                                     nullptr, nullptr, withMetal ? &metal : nullptr);
}

// One opaque pass in the blit state with the caller's texts. The default properties include
// _MainTex, so a text can sample it without declaring more.
bool WriteBlitShaderForTools(const char* shaderName, const char* es3Text, const char* es2Text,
                             std::vector<uint8_t>& out)
{
    return WriteGlslShaderWithPasses(shaderName, es3Text, es2Text, "", 1, &SetBlitPassState, out);
}

// The passes are identical in state and programs; the index is not visible to the text. A count
// below 1 is refused, since it would give a shader without passes.
bool WriteMultiPassBlitShaderForTools(const char* shaderName, const char* es3Text, const char* es2Text, int passCount,
                                      std::vector<uint8_t>& out)
{
    return passCount >= 1 &&
           WriteGlslShaderWithPasses(shaderName, es3Text, es2Text, "", passCount, &SetBlitPassState, out);
}

// The number of passes follows from the blend list, and each pass's text sees its index as
// TARVO_BLIT_PASS. The list {0, 2} gives pass 0 without blending and pass 1 adding onto the
// target. All values are checked before anything is built, as an unknown one would otherwise be
// treated as some other blend.
bool WriteIndexedBlitShaderForTools(const char* shaderName, const char* es3Text, const char* es2Text,
                                    const std::vector<int>& passBlends, std::vector<uint8_t>& out, bool secondTexCoord)
{
    for (int blend : passBlends)
        if (blend < 0 || blend > 3)
            return false;
    return !passBlends.empty() &&
           WriteGlslShaderWithPasses(shaderName, es3Text, es2Text, "", static_cast<int>(passBlends.size()),
                                     &SetBlitPassState, out, nullptr, false, nullptr, {}, {}, false, nullptr, false,
                                     nullptr, {}, secondTexCoord, nullptr, nullptr, nullptr, false, {},
                                     "TARVO_BLIT_PASS", nullptr, &passBlends);
}

// One pass per value, told apart by the tag and otherwise equal, so a caller finds the pass by tag
// instead of by index. The programs are ES 3 alone and take a second set of texture coordinates,
// and every non-empty set of the keywords becomes a variant in each pass.
bool WriteTaggedBlitShaderForTools(const char* shaderName, const char* es3Text, const char* tag,
                                   const std::vector<const char*>& values, const std::vector<const char*>& keywords,
                                   std::vector<uint8_t>& out)
{
    return !values.empty() && WriteGlslShaderWithPasses(
                                  shaderName, es3Text, nullptr, "", static_cast<int>(values.size()), &SetBlitPassState,
                                  out, nullptr, false, nullptr, keywords, {}, false, nullptr, false, tag, values, true);
}

bool WriteBlitCopyShaderForTools(std::vector<uint8_t>& out)
{
    return WriteBlitShaderForTools("Hidden/BlitCopy", kBlitCopyShaderEs3, kBlitCopyShaderEs2, out);
}

namespace
{
// The frame shared by the cube filters, with the uniforms and the fragment body given as string
// literals. The direction travels in the xyz of the texture coordinates and is used unnormalized,
// as cube lookups need just its direction. The body has dir and _Level to work with and must set
// SV_Target0.
#define TARVO_CUBE_FILTER_GLSL(UNIFORMS, BODY)                                                                         \
    "#ifdef VERTEX\n"                                                                                                  \
    "#version 300 es\n"                                                                                                \
    "uniform highp mat4 tarvo_ObjectToWorld;\n"                                                                        \
    "uniform highp mat4 tarvo_MatrixVP;\n"                                                                             \
    "in highp vec4 in_POSITION0;\n"                                                                                    \
    "in highp vec4 in_TEXCOORD0;\n"                                                                                    \
    "out highp vec3 dir;\n"                                                                                            \
    "void main() {\n"                                                                                                  \
    "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"                                       \
    "    dir = in_TEXCOORD0.xyz;\n"                                                                                    \
    "}\n"                                                                                                              \
    "#endif\n"                                                                                                         \
    "#ifdef FRAGMENT\n"                                                                                                \
    "#version 300 es\n" UNIFORMS "uniform highp float _Level;\n"                                                       \
    "in highp vec3 dir;\n"                                                                                             \
    "out mediump vec4 SV_Target0;\n"                                                                                   \
    "void main() {\n" BODY "}\n"                                                                                       \
    "#endif\n"

// Between the ends the weight goes to the second texture: a value of 0.25 takes three quarters of
// _TexA and one quarter of _TexB. Values outside 0 to 1 fall into the single-texture branches, so
// the mix does not extrapolate.
const char* const kCubeBlendEs3 = TARVO_CUBE_FILTER_GLSL(
    "uniform highp samplerCube _TexA;\nuniform highp samplerCube _TexB;\nuniform highp float _value;\n",
    // A whole weight reads one texture (a probe's finish copies its cube with t = 1).
    "    if (_value <= 0.0) SV_Target0 = textureLod(_TexA, dir, _Level);\n"
    "    else if (_value >= 1.0) SV_Target0 = textureLod(_TexB, dir, _Level);\n"
    "    else SV_Target0 = mix(textureLod(_TexA, dir, _Level), textureLod(_TexB, dir, _Level), _value);\n");
const char* const kCubeCopyEs3 = TARVO_CUBE_FILTER_GLSL("uniform highp samplerCube _MainTex;\n",
                                                        "    SV_Target0 = textureLod(_MainTex, dir, _Level);\n");
// The taps lie on the plane of the face through the pixel's direction: 5 x 5 of them spread evenly
// over `_Radius` texels of the destination face either way (a face spans 2 units, `_Texel` is one
// destination texel), weighted by a Gaussian whose sigma is half the radius. The weights are
// separable, so five exponentials serve the 25 taps; the sampled level is point filtered.
const char* const kCubeBlurEs3 = TARVO_CUBE_FILTER_GLSL(
    "uniform highp samplerCube _MainTex;\nuniform highp float _Texel;\nuniform highp float _Scale;\n"
    "uniform highp float _Radius;\n",
    "    highp vec3 a = abs(dir);\n"
    "    highp vec3 u = a.x >= a.y && a.x >= a.z ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0);\n"
    "    highp vec3 v = a.z >= a.x && a.z >= a.y ? vec3(0.0, 1.0, 0.0) : vec3(0.0, 0.0, 1.0);\n"
    "    highp float spacing = 0.5 * max(_Radius, 0.0);\n"
    "    highp float step = 2.0 * _Texel * _Scale * spacing;\n"
    "    highp float sigma = max(0.5 * _Radius, 0.5);\n"
    "    highp float w[5];\n"
    "    for (int k = 0; k < 5; ++k) {\n"
    "        highp float o = float(k - 2) * spacing;\n"
    "        w[k] = exp(-o * o / (2.0 * sigma * sigma));\n"
    "    }\n"
    "    highp vec4 sum = vec4(0.0);\n"
    "    highp float total = 0.0;\n"
    "    for (int y = 0; y < 5; ++y) {\n"
    "        for (int x = 0; x < 5; ++x) {\n"
    "            highp float weight = w[x] * w[y];\n"
    "            highp vec3 o = float(x - 2) * u + float(y - 2) * v;\n"
    "            sum += weight * textureLod(_MainTex, dir + o * step, _Level);\n"
    "            total += weight;\n"
    "        }\n"
    "    }\n"
    "    SV_Target0 = sum / total;\n");
#undef TARVO_CUBE_FILTER_GLSL
// The names and the texts run in parallel and the kind indexes both: 0 blends, 1 copies, 2 blurs.
// The property choice in the writer below depends on the same numbers.
const char* const kCubeFilterNames[3] = {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"};
const char* const kCubeFilterTexts[3] = {kCubeBlendEs3, kCubeCopyEs3, kCubeBlurEs3};
} // namespace

// Gives null for a kind outside the table, so the result has to be tested before it is used as a
// text.
const char* CubeFilterShaderNameForTools(int kind)
{
    return kind >= 0 && kind < 3 ? kCubeFilterNames[kind] : nullptr;
}

bool WriteCubeFilterShaderForTools(int kind, std::vector<uint8_t>& out)
{
    if (kind < 0 || kind >= 3)
        return false;
    // Cube textures only: a declared 2D default on a cube sampler's unit would make the draw fail.
    auto cube = [](const char* name)
    {
        // The 2D helper does the filling and the dimension is then corrected. The name also serves
        // as the description.
        SerializedProperty texture = TextureProperty2D(name, name, "black");
        texture.m_DefTexture.m_TexDim = kTexDimCube;
        return texture;
    };
    std::vector<SerializedProperty> properties;
    // The blend has two sources and no _MainTex; the other kinds share one list. The level is
    // declared for each kind because the common frame reads it.
    if (kind == 0)
        properties = {cube("_TexA"), cube("_TexB"), FloatProperty("_value"), FloatProperty("_Level")};
    else
        properties = {cube("_MainTex"), FloatProperty("_Level")};
    // The blur's spacing controls. With a radius of 4 the taps are 2 texels apart at -4, -2, 0, 2
    // and 4 and sigma is 2, so the weights along one axis are 0.135, 0.607, 1, 0.607 and 0.135.
    // With the default of 0 all taps fall on one point and the result equals a copy.
    if (kind == 2)
        for (const char* name : {"_Texel", "_Scale", "_Radius"})
            properties.push_back(FloatProperty(name));
    // The list replaces the default properties, among which is a 2D _MainTex. Its address is used
    // during the call alone, so a local vector will do.
    return WriteGlslShaderWithPasses(kCubeFilterNames[kind], kCubeFilterTexts[kind], nullptr, "", 1, &SetBlitPassState,
                                     out, nullptr, false, nullptr, {}, {}, false, nullptr, false, nullptr, {}, false,
                                     &properties);
}

bool WriteGUITextureShaderForTools(std::vector<uint8_t>& out)
{
    return WriteGlslShaderWithPasses("Hidden/Internal-GUITexture", kGUITextureShaderEs3, kGUITextureShaderEs2, "", 1,
                                     &SetGUITexturePassState, out);
}

namespace
{
// The immediate-mode GUI's clipped shaders: the vertex's GUI position (view x world x position)
// through tarvo_GUIClipTextureMatrix gives its place on the 16 x 16 clip mask "_GUIClipTexture",
// whose alpha is 0 outside the visible rectangle. `fragment` computes `c` from `tex`, `tint`.
std::string GUIClipShaderText(bool es3, const char* fragment)
{
    // Builds both GLSL versions from one description, switching the storage words, the input
    // names, the sampling function and the output. The fragment snippet is pasted into main and
    // must assign c.
    const char* in = es3 ? "in" : "attribute";
    const char* vary = es3 ? "out" : "varying";
    // The version line has to follow the #ifdef directly, as elsewhere. The clip coordinates start
    // from the view-space position and not from clip space, so the mask follows GUI coordinates
    // whatever the projection is.
    std::string vertex = std::string("#ifdef VERTEX\n") + (es3 ? "#version 300 es\n" : "") +
                         "uniform highp mat4 tarvo_ObjectToWorld;\nuniform highp mat4 tarvo_MatrixV;\n"
                         "uniform highp mat4 tarvo_MatrixVP;\nuniform highp mat4 tarvo_GUIClipTextureMatrix;\n" +
                         in + " highp vec4 " + (es3 ? "in_POSITION0" : "_glesVertex") + ";\n" + in + " lowp vec4 " +
                         (es3 ? "in_COLOR0" : "_glesColor") + ";\n" + in + " highp vec2 " +
                         (es3 ? "in_TEXCOORD0" : "_glesMultiTexCoord0") + ";\n" + vary + " lowp vec4 tint;\n" + vary +
                         " highp vec2 uv;\n" + vary +
                         " highp vec2 clipUV;\n"
                         "void main() {\n    highp vec4 world = tarvo_ObjectToWorld * " +
                         (es3 ? "in_POSITION0" : "_glesVertex") +
                         ";\n    gl_Position = tarvo_MatrixVP * world;\n"
                         "    clipUV = (tarvo_GUIClipTextureMatrix * (tarvo_MatrixV * world)).xy;\n    tint = " +
                         (es3 ? "in_COLOR0" : "_glesColor") +
                         ";\n    uv = " + (es3 ? "in_TEXCOORD0" : "_glesMultiTexCoord0") + ";\n}\n#endif\n";
    const char* sample = es3 ? "texture" : "texture2D";
    // The clip factor is applied after the snippet and to alpha alone. Where the mask reads 0, a
    // blended shader leaves the target as it was; a colour of alpha 0.8 under a mask of 0.5 is
    // drawn with 0.4.
    std::string frag = std::string("#ifdef FRAGMENT\n") + (es3 ? "#version 300 es\n" : "") +
                       "uniform lowp sampler2D _MainTex;\nuniform lowp sampler2D _GUIClipTexture;\n"
                       "uniform lowp vec4 _Color;\n" +
                       (es3 ? "in" : "varying") + " lowp vec4 tint;\n" + (es3 ? "in" : "varying") +
                       " highp vec2 uv;\n" + (es3 ? "in" : "varying") + " highp vec2 clipUV;\n" +
                       (es3 ? "out mediump vec4 SV_Target0;\n" : "") + "void main() {\n    lowp vec4 tex = " + sample +
                       "(_MainTex, uv);\n    lowp float clip = " + sample +
                       "(_GUIClipTexture, clipUV).a;\n    lowp vec4 c;\n    " + fragment + "\n    c.a *= clip;\n    " +
                       (es3 ? "SV_Target0" : "gl_FragColor") + " = c;\n}\n#endif\n";
    return vertex + frag;
}

// What sets one clipped shader apart from the next: its name and the statement that computes the
// colour. The blending differs too, but is chosen by index in the writer.
struct GUIClipShaderKind
{
    const char* name;
    const char* fragment;
};
// Backgrounds and images are the texture times the vertex colour; text is the glyph coverage
// (alpha) in _Color; the blit writes the texture times the vertex colour without blending.
const GUIClipShaderKind kGUIClipShaderKinds[] = {
    {"Hidden/Internal-GUITextureClip", "c = tex * tint;"},
    {"Hidden/Internal-GUITextureBlit", "c = tex * tint;"},
    {"Hidden/Internal-GUITextureClipText", "c = vec4(_Color.rgb, _Color.a * tex.a);"},
};
} // namespace

// Copies the names in table order, so the index into this list is the kind the functions below
// take. A kind added to the table needs a line here and a larger count.
const char* const kGUIClipShaderNames[kGUIClipShaderCount] = {kGUIClipShaderKinds[0].name, kGUIClipShaderKinds[1].name,
                                                              kGUIClipShaderKinds[2].name};

// A kind outside the table yields an empty text instead of a read past its end. The text is
// assembled on every call and belongs to the caller.
std::string GetGUIClipShaderGlslForTools(int kind, bool es3)
{
    return kind >= 0 && kind < kGUIClipShaderCount ? GUIClipShaderText(es3, kGUIClipShaderKinds[kind].fragment)
                                                   : std::string();
}

bool WriteGUIClipShaderForTools(int kind, std::vector<uint8_t>& out)
{
    if (kind < 0 || kind >= kGUIClipShaderCount)
        return false;
    const GUIClipShaderKind& k = kGUIClipShaderKinds[kind];
    // Both strings are named locals because the pass writer receives bare pointers into them,
    // which must stay valid until it returns.
    const std::string es3 = GUIClipShaderText(true, k.fragment), es2 = GUIClipShaderText(false, k.fragment);
    // Kind 1 is the one that overwrites the target; the other two are blended by source alpha.
    // None of them tests or writes depth.
    return WriteGlslShaderWithPasses(k.name, es3.c_str(), es2.c_str(), "", 1,
                                     kind == 1 ? &SetBlitPassState : &SetGUITexturePassState, out);
}

// The pass index is the set of things to clear, so the count in the header has to cover the
// combinations of bits the callers use.
bool WriteClearShaderForTools(std::vector<uint8_t>& out)
{
    return WriteGlslShaderWithPasses("Hidden/InternalClear", kClearShaderEs3, kClearShaderEs2, "",
                                     kClearShaderPassCount, &SetClearPassState, out);
}

namespace
{
// One face of the six-sided sky: its texture at the first texture coordinates, times _Tint.
std::string SkyFaceFragmentEs3(const char* textureName)
{
    // The sampler's name is part of the text, so six faces need six texts rather than one with a
    // switch. The texture name must be a plain GLSL identifier and the same as the declared
    // property.
    return std::string(TARVO_TOOLS_UV_VERTEX_ES3) + "#ifdef FRAGMENT\n#version 300 es\nuniform lowp sampler2D " +
           textureName +
           ";\nuniform mediump vec4 _Tint;\nin highp vec2 uv;\nout mediump vec4 SV_Target0;\nvoid main() { "
           "SV_Target0 = texture(" +
           textureName + ", uv) * _Tint; }\n#endif\n";
}
} // namespace

// The position in this list is the face number, and with it the pass index and the place of the
// program in the blob. Whoever draws the sky must go through the faces in this order.
const char* const kSixSidedSkyFaceTextures[6] = {"_FrontTex", "_BackTex", "_LeftTex",
                                                 "_RightTex", "_UpTex",   "_DownTex"};

// Assembles the record directly instead of using the shared pass writer, because there the passes
// share their texts while here each has its own. There are no variants: six texts, six entries and
// six passes, all with the same number.
bool WriteSixSidedSkyShaderForTools(const char* shaderName, std::vector<uint8_t>& out)
{
    ShaderAssetRecord record;
    record.m_Name = shaderName;
    SerializedShader& parsed = record.m_ParsedForm;
    parsed.m_Name = shaderName;
    // The tint comes first and the faces follow in list order. The default is white, so an
    // untouched material shows its textures as they are, and a missing face shows grey.
    parsed.m_PropInfo.m_Props.push_back(ColorProperty("_Tint", "Tint"));
    for (const char* name : kSixSidedSkyFaceTextures)
        parsed.m_PropInfo.m_Props.push_back(TextureProperty2D(name, name, "grey"));
    const std::vector<std::pair<int32_t, int32_t>> channels = {{0, 12}, {1, 13}, {2, 14}, {3, 15}};
    std::vector<std::vector<uint8_t>> entries;
    SerializedSubShader sub;
    // The queue is a tag of the sub-shader, so it holds for the six passes together.
    sub.m_Tags.tags[ShaderTagRegistry::GetID("QUEUE")] = ShaderTagRegistry::GetID("Background");
    for (int face = 0; face < 6; ++face)
    {
        const std::string text = SkyFaceFragmentEs3(kSixSidedSkyFaceTextures[face]);
        // The entry is complete when the call returns, so the text may go out of scope at the end
        // of this round. The push comes before the pass refers to it, and the face number equals
        // its position.
        entries.push_back(MakeGlslProgramEntry(4, text.c_str(), {}, channels));
        SerializedPass pass;
        pass.m_Type = 0;
        // Behind everything drawn before it, never writing depth, seen from inside the cube.
        pass.m_State.zTest.val = 4;
        pass.m_State.zWrite.val = 0;
        pass.m_State.culling.val = 0;
        pass.m_ProgramMask = (1u << 1) | (1u << 2);
        // The same entry is listed under both stages, since one GLSL text holds the two.
        for (int stage = 1; stage <= 2; ++stage)
        {
            SerializedSubProgram sp;
            sp.m_BlobIndex = static_cast<uint32_t>(face);
            sp.m_GpuProgramType = 4;
            for (const auto& c : channels)
                sp.AddChannelBinding(c.first, c.second);
            // The map written as a number: sources 0 to 3 of the channel list above give 1 + 2 + 4
            // + 8. If that list changes, this value has to change with it.
            sp.m_Channels.m_SourceMap = 15;
            pass.m_Programs[stage].m_SubPrograms.push_back(sp);
        }
        sub.m_Passes.push_back(pass);
    }
    parsed.m_SubShaders.push_back(sub);
    // A single platform is written here, with ES 3 programs alone.
    return WriteShaderAssetForTools(record, {{9, entries}}, out);
}
