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
    delete static_cast<korv::KorvMPlayer *>(player);
    return 0;
}

KORVMPLAYER_API int UninitKorvMPlayer()
{
    return 0;
}
