// Pictures shown in one X11 window through a private XCB connection: our stand-in for the
// Direct3D and DirectDraw surfaces of the system this was designed against. The window
// belongs to someone else (the toolkit, on its own connection); its size and its
// destruction are followed through its structure events, and an X error on this
// connection (a destroyed window, a lost segment) makes the next call fail instead of
// ending the process. Pixels are 32-bit 0xFFRRGGBB, written by the caller straight into
// an MIT-SHM segment, or into a buffer sent with the request when the server has no
// shared memory. One thread at a time.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct xcb_connection_t;

class X11WindowImage {
public:
    struct Pixels {
        uint32_t *data = nullptr;
        int width = 0, height = 0;
        int strideBytes = 0;
    };

    X11WindowImage() = default;
    ~X11WindowImage();
    X11WindowImage(const X11WindowImage &) = delete;
    X11WindowImage &operator=(const X11WindowImage &) = delete;

    // Opens the connection to $DISPLAY unless a working one is open (a broken one is
    // replaced). False when the display cannot be reached.
    bool Connect();
    // True while the screen saver of the connection's screen is on (an unknown state,
    // without the XScreenSaver extension, counts as off). Needs the connection.
    bool ScreenSaverActive();
    // Sets up for a window: follows its size and checks that its pixels are 32-bit RGB.
    // False for a missing window, an unsupported visual or a broken connection.
    bool Attach(uint32_t window);
    // The pixels of the next picture at the window's current size. False when the window
    // is gone, an X error was reported or the connection broke; then only Release helps.
    bool BeginPicture(Pixels *pixels);
    // Shows the pixels written since BeginPicture. False when the connection broke.
    bool ShowPicture();
    // Lets go of the window and its buffers; the connection stays.
    void Detach();
    // Releases buffers, window and connection.
    void Release();

    // What went wrong last, for the caller's log.
    const char *LastError() const { return m_error; }
    // Whether pictures travel through shared memory (else inside the requests); settled
    // when the first picture's buffers are made.
    bool UsesSharedMemory() const { return m_shmUsable; }
    // Times the server was so far behind that waiting for a segment took a round trip
    // (whose reply libxcb allocates); pictures otherwise allocate nothing.
    long SlowServerWaits() const { return m_slowServerWaits; }

private:
    // One MIT-SHM segment holding a picture and, behind it, a one-pixel pixmap: the server
    // fills that pixel with a token after it has put the picture, so reading the token
    // tells that the segment may be written again, with no round trip and no event.
    struct Segment {
        int shmid = -1;
        uint8_t *memory = nullptr;
        size_t fenceOffset = 0;  // the fence pixel, behind the picture
        uint32_t seg = 0;
        uint32_t fencePixmap = 0;
        uint32_t token = 0;  // last token asked for; 0 when none is outstanding
    };

    bool Fail(const char *format, ...) __attribute__((format(printf, 2, 3)));
    bool CheckPixelFormat(uint8_t depth, uint32_t visual);
    void QuerySharedMemory();
    void DrainEvents();
    bool AllocateBuffers(int width, int height);
    bool AllocateSegment(Segment *segment, size_t imageBytes);
    bool FenceWorks(Segment *segment);
    bool WaitUntilFree(Segment *segment);
    uint32_t ReadFence(const Segment &segment) const;
    void AskForFence(Segment *segment);
    void PutPlain();
    void ReleaseSegment(Segment *segment);
    void ReleaseBuffers();

    xcb_connection_t *m_conn = nullptr;
    int m_screen = 0;
    bool m_shmCapable = false;   // the server offers segments and pixmaps in them
    bool m_shmUsable = false;    // ... and they worked for this window
    size_t m_maxRequestBytes = 0;

    uint32_t m_window = 0;
    uint32_t m_gc = 0;
    uint8_t m_depth = 0;
    int m_windowWidth = 0, m_windowHeight = 0;  // as the last structure event said
    bool m_broken = false;                      // window gone or an X error seen

    int m_bufferWidth = 0, m_bufferHeight = 0;
    Segment m_segments[2];  // written in turn
    int m_current = 0;
    std::vector<uint32_t> m_plain;
    uint32_t m_lastToken = 0;
    long m_slowServerWaits = 0;
    char m_error[160] = "";
};
