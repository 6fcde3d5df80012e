#pragma once
// Cultures: a small built-in table (invariant, en-US, en-GB, de-DE, fr-FR, es-ES, sv-SE, ja-JP).
// The current culture behaves as en-US.
#include "Platform/Qorvex/Runtime.h"

namespace qv
{
struct CultureData
{
    const char* name;
    const char16_t* decimalSeparator;
    const char16_t* groupSeparator;
    const char16_t* negativeSign;
    const char16_t* positiveSign;
    const char16_t* currencySymbol;
    const char16_t* percentSymbol;
    const char16_t* nanSymbol;
    const char16_t* positiveInfinity;
    const char16_t* negativeInfinity;
    int32_t currencyPositivePattern;
    int32_t currencyNegativePattern;
    int32_t numberNegativePattern;
    int32_t percentPositivePattern;
    int32_t percentNegativePattern;
    int32_t currencyDecimalDigits;
    int32_t numberDecimalDigits;
};
const CultureData& InvariantCultureData();
const CultureData* FindCultureData(const char* name);
} // namespace qv

namespace System::Globalization
{
class CultureInfo final : public Object
{
    QV_CLASS(CultureInfo, Object)
  public:
    static qv::Ref<CultureInfo> get_InvariantCulture();
    static qv::Ref<CultureInfo> get_CurrentCulture();
    // CultureNotFoundException for a name outside the table.
    static qv::Ref<CultureInfo> GetCultureInfo(qv::Ref<String> name);
    qv::Ref<String> get_Name();
    const qv::CultureData& Data() const { return *m_Data; }

  private:
    static qv::Ref<CultureInfo> ForData(const qv::CultureData* data);
    const qv::CultureData* m_Data;
};
} // namespace System::Globalization

namespace qv
{
// Culture of an IFormatProvider argument (null: the current culture).
const CultureData& CultureOf(qv::Ref<System::Object> provider);
} // namespace qv
