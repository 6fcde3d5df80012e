/*
 * Describes the network value types to the runtime field by field, pairing each managed name with
 * its struct member, and takes their member functions from the generated include at the end.
 */
#include "Managed/TarvoEngine/Network.h"

#include "Platform/Qorvex/Box.h"

QV_DEFINE_STRUCT(TarvoEngine::NetworkPlayer, "TarvoEngine", "NetworkPlayer", qv::kTypeAttrPublic)
{
    t.Field("index", &TarvoEngine::NetworkPlayer::index, qv::kFieldAttrPrivate);
}

QV_DEFINE_STRUCT(TarvoEngine::NetworkViewID, "TarvoEngine", "NetworkViewID", qv::kTypeAttrPublic)
{
    using V = TarvoEngine::NetworkViewID;
    t.Field("m_LevelPrefix", &V::m_LevelPrefix, qv::kFieldAttrPrivate);
    t.Field("m_ID", &V::m_ID, qv::kFieldAttrPrivate).Field("m_Type", &V::m_Type, qv::kFieldAttrPrivate);
}

QV_DEFINE_STRUCT(TarvoEngine::NetworkMessageInfo, "TarvoEngine", "NetworkMessageInfo", qv::kTypeAttrPublic)
{
    using I = TarvoEngine::NetworkMessageInfo;
    // The double leads, so the fields pack without gaps: 8 + 4 + 12 = 24 bytes, the size the
    // header asserts.
    t.Field("m_TimeStamp", &I::m_TimeStamp, qv::kFieldAttrPrivate);
    t.Field("m_Sender", &I::m_Sender, qv::kFieldAttrPrivate).Field("m_ViewID", &I::m_ViewID, qv::kFieldAttrPrivate);
}

// The forwarding methods generated from Network.api.
#include "Managed/TarvoEngine/Network.api.inc"
