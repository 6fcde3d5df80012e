#pragma once
// Lines of a text asset, and its "key = value" lines as a dictionary (the text manager's tables).
// The bytes are data: anything that is not UTF-8 decodes to U+FFFD and nothing is read past them.
#include "Managed/TarvoEngine/Application.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/Qorvex/Array.h"

namespace Game
{
using TextTable = System::Collections::Generic::Dictionary<qv::Ref<System::String>, qv::Ref<System::String>>;

#define GAME_TEXT_LINE_READER_FIELDS(F)                                                                                \
    F(private_nonserialized, qv::Ref<qv::Array<uint8_t>>, bytes, )                                                     \
    F(private_nonserialized, int32_t, position, )
class TextLineReader final : public System::Object
{
    QV_CLASS(TextLineReader, System::Object)
    QV_FIELDS(TextLineReader, GAME_TEXT_LINE_READER_FIELDS)
  public:
    // The asset's bytes (none for a null asset).
    explicit TextLineReader(qv::Ref<TarvoEngine::TextAsset> asset);
    explicit TextLineReader(qv::Ref<qv::Array<uint8_t>> data) : TextLineReader() { bytes = data; }

    bool get_HasMore() const { return !bytes.IsNull() && position < bytes->Length(); }
    // Control bytes (below 32, line ends included) before the line are skipped; null at the end.
    qv::Ref<System::String> ReadLine();
    // The rest as key/value pairs: comment lines and lines without both a key and a value are
    // skipped, both sides trimmed, the escape replaced in values; a later key wins.
    qv::Ref<TextTable> ReadKeyValues();
    // UTF-8 to text; each ill-formed sequence becomes one U+FFFD. ArgumentOutOfRangeException for a
    // range outside the array.
    static qv::Ref<System::String> Decode(qv::Ref<qv::Array<uint8_t>> data, int32_t start, int32_t count);
};
#undef GAME_TEXT_LINE_READER_FIELDS
} // namespace Game
