// The audio test of one camera: the program's sample sound (raw 16 kHz PCM, sent as it is)
// streamed over TCP to the camera's talk-back port, paced at about 8 times real time, so
// the installer hears the camera's speaker. It runs on the caller's thread and holds it
// for the transfer and the final pause.
#pragma once

#include <QString>

#include "devicerecord.h"

class DeviceSdk;

enum eAudioTestResult {
    AUDIO_TEST_SENT,             // every byte went out
    AUDIO_TEST_OFFLINE,          // the camera did not answer "sysctrl -act list"
    AUDIO_TEST_NOT_CONNECTED,    // no socket, or no connection within the time-out
    AUDIO_TEST_FILE_UNREADABLE,  // missing, empty or not read whole: nothing was sent
    AUDIO_TEST_SEND_FAILED,      // the camera stopped taking the sound part way
};

struct tAudioTestOptions {
    int port = 8004;
    int connectTimeoutMs = 3000;
    int chunkBytes = 640;
    // Tries per chunk before the transfer is given up; each waits at most sendWaitMs for
    // room in the socket.
    int sendTries = 3;
    int sendWaitMs = 2000;
    // The pause after the last chunk, so the camera plays the tail before the close.
    int lingerMs = 1500;
};

// Probe, connect, read the whole file, stream it chunk by chunk. The socket is closed on
// every path; a closed or reset connection never raises a signal.
eAudioTestResult SendAudioFile(DeviceSdk *sdk, const tVBatchInformation &device, const QString &path,
                               const tAudioTestOptions &options = tAudioTestOptions());

// The pause after a chunk: (bytes * 1000 / 16000) / 8 ms, integer divisions (5 ms for 640
// bytes, 0 below 128).
int AudioChunkPauseMs(int bytes);
