// What the stream layer's callbacks need of playbacks and downloads.
#pragma once

#include <stdint.h>

#include "linkv_stream.h"
#include "p2p_dev_playback.h"

// The owner's library handle, read and written atomically.
int32_t *p2p_playback_handle_field(tP2pPlaybackMng *playback);
int32_t *p2p_download_handle_field(tP2pDownload *download);

// A frame of the handle (on the library's thread).
void p2p_stream_playback_frame(tP2pPlaybackMng *playback, const LinkV_Frame *frame);
void p2p_stream_download_frame(tP2pDownload *download, const LinkV_Frame *frame);
// An event of the handle: LINKV_EVENT_STREAM_ERROR or LINKV_EVENT_STREAM_FINISHED.
void p2p_playback_on_event(tP2pPlaybackMng *playback, int type);
void p2p_download_on_event(tP2pDownload *download, int type);
// The node is gone: what the owner holds for its handle goes (rings, the file).
void p2p_playback_release(tP2pPlaybackMng *playback);
void p2p_download_release(tP2pDownload *download);
