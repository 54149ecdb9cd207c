/*
 * Plain functions through which a host makes, uses and frees a player; init and uninit do nothing
 * but return 0.
 */
#include "KorvMPlayer.h"

KORVMPLAYER_API int InitKorvMPlayer()
{
    return 0;
}

KORVMPLAYER_API IKorvMPlayer *CreateKorvMPlayer()
{
    return new korv::KorvMPlayer;
}

KORVMPLAYER_API int DestroyKorvMPlayer(IKorvMPlayer *player)
{
    // Unchecked cast: the player must come from CreateKorvMPlayer; null is a no-op.
    delete static_cast<korv::KorvMPlayer *>(player);
    return 0;
}

KORVMPLAYER_API int KorvMPlayer_SetShownNotice(IKorvMPlayer *player, int port,
                                               KorvShownCallback callback, void *user)
{
    auto *ours = dynamic_cast<korv::KorvMPlayer *>(player);
    // Null or another implementation fails the cast and gets KORV_NOTICE_NONE.
    return ours ? ours->setShownNotice(port, callback, user) : KORV_NOTICE_NONE;
}

KORVMPLAYER_API int UninitKorvMPlayer()
{
    return 0;
}
