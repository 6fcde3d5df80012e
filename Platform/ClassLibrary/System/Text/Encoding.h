#pragma once
// System.Text.Encoding for the two encodings managed code names: UTF-8 (code page 65001; a lone
// conversion as the runtime's strings do it) and ASCII (20127; anything above 127 becomes
// '?' both ways). GetEncoding knows their usual names in any letter case and raises
// ArgumentException for any other.
#include "Platform/Qorvex/Runtime.h"

namespace System::Text
{
class Encoding final : public Object
{
    QV_CLASS(Encoding, Object)
  public:
    explicit Encoding(int32_t codePage) : m_CodePage(codePage) {}
    static qv::Ref<Encoding> get_UTF8();
    static qv::Ref<Encoding> get_ASCII();
    static qv::Ref<Encoding> GetEncoding(qv::Ref<String> name);

    int32_t get_CodePage() const { return m_CodePage; }
    // ArgumentNullException for null.
    qv::Ref<qv::Array<uint8_t>> GetBytes(qv::Ref<String> s);
    qv::Ref<String> GetString(qv::Ref<qv::Array<uint8_t>> bytes);
    // ArgumentOutOfRangeException for a range outside the array.
    qv::Ref<String> GetString(qv::Ref<qv::Array<uint8_t>> bytes, int32_t index, int32_t count);

  private:
    int32_t m_CodePage;
};
} // namespace System::Text
