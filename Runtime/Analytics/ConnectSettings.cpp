#include "Runtime/Analytics/ConnectSettings.h"

#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/TypeRegistry.h"

TarvoConnectSettings::TarvoConnectSettings(MemLabel label) : GlobalGameManager(label) {}

TarvoConnectSettings::~TarvoConnectSettings() = default;

TarvoConnectSettings* GetTarvoConnectSettings()
{
    Object* manager = GetManagerByIndex(kTarvoConnectSettings);
    return manager != nullptr && manager->IsDerivedFrom<TarvoConnectSettings>()
               ? static_cast<TarvoConnectSettings*>(manager)
               : nullptr;
}

TARVO_IMPLEMENT_TRANSFERS(TarvoConnectSettings)

void RegisterClass_TarvoConnectSettings()
{
    RegisterNativeClass({&TypeContainer<TarvoConnectSettings>::rtti, TypeOf<GlobalGameManager>(),
                         "TarvoConnectSettings", "", TarvoConnectSettings::kClassID, sizeof(TarvoConnectSettings),
                         &ProduceObjectOfClass<TarvoConnectSettings>, false, false, nullptr, nullptr, nullptr});
}
