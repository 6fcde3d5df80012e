#pragma once
// The connect settings (manager slot 22): whether the analytics client talks to test addresses, and
// the advertising section's switch. Data without this manager keeps the client in its first state.
// The cached cloud user id is the client's, never stored in the data.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>

class TarvoConnectSettings : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(TarvoConnectSettings, GlobalGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    // Persistent class ID of the stored record.
    static constexpr int32_t kClassID = 310;

    explicit TarvoConnectSettings(MemLabel label);
    ~TarvoConnectSettings() override;

    static const char* GetTypeString() { return "TarvoConnectSettings"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    struct AdsSection
    {
        bool enabled = false;
        static const char* GetTypeString() { return "AdsSection"; }
        template <typename TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(enabled, "enabled");
            transfer.Align();
        }
    };

    bool testMode = false;
    core::string testEventUrl;
    core::string testConfigUrl;
    // 0..2: the analytics handler's folder flags in test mode; other values count as 0.
    int32_t testInitMode = 0;
    AdsSection ads;
    core::string cloudUserIdCache;
};

template <typename TransferFunction> void TarvoConnectSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(testMode, "testMode");
    transfer.Align();
    transfer.Transfer(testEventUrl, "testEventUrl");
    transfer.Transfer(testConfigUrl, "testConfigUrl");
    transfer.Transfer(testInitMode, "testInitMode");
    transfer.Transfer(ads, "adsSettings");
}

// Null while the data carries no connect settings.
TarvoConnectSettings* GetTarvoConnectSettings();
// Registers the class outside the engine's fixed class table (its indices are pinned); the player
// start-up calls it after the engine's class lists.
void RegisterClass_TarvoConnectSettings();
