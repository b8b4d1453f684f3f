// What the live frame path needs of a decode manager.
#pragma once

#include "p2p_dev_types.h"

// p2p_dev_decode_reset_audio for a caller that holds the manager's device lock (the live
// frame path replacing the audio ring).
void p2p_dev_decode_reset_audio_locked(tP2pDevDecodeMng *mng, int ms);
