#pragma once
// A link a coupling lever connects by its notch: one candidate partner per notch. Connected in a
// notch, it points at that notch's candidate as its next and becomes the candidate's previous;
// outside a notch (or for a notch without a candidate) it holds neither.
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace Game
{
class NotchLink;
using NotchLinkList = System::Collections::Generic::List<qv::Ref<NotchLink>>;

#define GAME_NOTCH_LINK_FIELDS(F)                                                                                      \
    F(public, qv::Ref<NotchLink>, next, )                                                                              \
    F(public, qv::Ref<NotchLink>, previous, )                                                                          \
    F(public, qv::Ref<NotchLinkList>, candidates, qv::New<NotchLinkList>())                                            \
    F(private_nonserialized, bool, reported, )
class NotchLink final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(NotchLink, TarvoEngine::GameBehaviour)
    QV_FIELDS(NotchLink, GAME_NOTCH_LINK_FIELDS)
  public:
    // A notch outside the candidates, or a null candidate, clears both ends like a move out of a
    // notch; the link reports it once (assertion and warning naming its object).
    void Connect(bool inNotch, int32_t notch);
    // next and previous cleared (the partners keep theirs).
    void Disconnect();
};
#undef GAME_NOTCH_LINK_FIELDS
} // namespace Game
