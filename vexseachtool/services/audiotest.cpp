#include "audiotest.h"

#include <QFile>
#include <QThread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "devicesdk.h"
#include "socket_tool.h"
#include "vexlog.h"

namespace {

const char kProbeCommand[] = "sysctrl -act list";
const int kBytesPerSecond = 16000;
const int kPaceFactor = 8;

// Whole file or nothing: a short read would play a cut sound and call it a success.
bool ReadWhole(const QString &path, QByteArray *data) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size <= 0)
        return false;
    *data = file.read(size);
    return data->size() == size;
}

// One chunk, resumed after a partial send from where it stopped. A try ends with an
// error, or with no room in the socket within waitMs; false after the last try.
bool SendChunk(int sock, const char *data, int len, const tAudioTestOptions &options) {
    int sent = 0;
    int failures = 0;
    while (sent < len) {
        pollfd ready{sock, POLLOUT, 0};
        const int polled = poll(&ready, 1, options.sendWaitMs);
        if (polled > 0 && (ready.revents & POLLOUT) != 0) {
            const ssize_t n = ::send(sock, data + sent, static_cast<size_t>(len - sent), MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<int>(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
        } else if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (++failures >= options.sendTries)
            return false;
    }
    return true;
}

}  // namespace

int AudioChunkPauseMs(int bytes) { return (bytes * 1000 / kBytesPerSecond) / kPaceFactor; }

eAudioTestResult SendAudioFile(DeviceSdk *sdk, const tVBatchInformation &device, const QString &path,
                               const tAudioTestOptions &options) {
    if (sdk == nullptr || sdk->SendVxpCommand(device.sDeviceID, device.sIP, kProbeCommand, nullptr) != VXP_RESULT_SUCCESS)
        return AUDIO_TEST_OFFLINE;

    const int sock = socket_create(AF_INET, SOCK_STREAM, 0);
    if (sock < 0)
        return AUDIO_TEST_NOT_CONNECTED;
    const QByteArray ip = device.sIP.toLocal8Bit();
    if (socket_connect_within(sock, ip.constData(), options.port, options.connectTimeoutMs) != 0) {
        VEX_LOG_ERR("audio test: no connection to %s:%d\n", ip.constData(), options.port);
        socket_close(sock);
        return AUDIO_TEST_NOT_CONNECTED;
    }

    // Each paced chunk leaves at once, as its own segment, instead of waiting for the
    // acknowledgement of the one before.
    const int noDelay = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);

    QByteArray sound;
    if (!ReadWhole(path, &sound)) {
        VEX_LOG_ERR("audio test: cannot read %s whole\n", qUtf8Printable(path));
        socket_close(sock);
        return AUDIO_TEST_FILE_UNREADABLE;
    }

    for (int offset = 0; offset < sound.size();) {
        const int chunk = qMin(sound.size() - offset, options.chunkBytes);
        if (!SendChunk(sock, sound.constData() + offset, chunk, options)) {
            VEX_LOG_ERR("audio test: %s stopped taking the sound at byte %d\n", ip.constData(), offset);
            socket_close(sock);
            return AUDIO_TEST_SEND_FAILED;
        }
        offset += chunk;
        QThread::msleep(static_cast<unsigned long>(AudioChunkPauseMs(chunk)));
    }
    QThread::msleep(static_cast<unsigned long>(options.lingerMs));
    socket_close(sock);
    return AUDIO_TEST_SENT;
}
