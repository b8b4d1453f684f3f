#include "vs_x11_window_image.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <new>

#include "vs_x11_screen_saver.h"

namespace {

const int kBytesPerPixel = 4;
// How often and how long the fence pixel is watched before asking the server directly.
const long kFencePollNs = 50 * 1000;
const long kFenceWaitNs = 50 * 1000 * 1000;
// xcb hands out replies, events and errors in malloc'ed blocks the caller frees.
template <typename T>
struct Reply {
    T *p = nullptr;
    explicit Reply(T *reply) : p(reply) {}
    ~Reply() { free(p); }
    Reply(const Reply &) = delete;
    Reply &operator=(const Reply &) = delete;
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

bool HostIsLittleEndian() { return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__; }

// Tokens are kept to 24 bits so a depth-24 pixel holds them; 0 means "none asked".
uint32_t NextToken(uint32_t token) { return token % 0xFFFFFFu + 1; }

}  // namespace

X11WindowImage::~X11WindowImage() { Release(); }

bool X11WindowImage::Fail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(m_error, sizeof m_error, format, args);
    va_end(args);
    return false;
}

bool X11WindowImage::Connect() {
    if (m_conn && !xcb_connection_has_error(m_conn)) return true;
    Release();
    m_conn = xcb_connect(nullptr, &m_screen);
    if (xcb_connection_has_error(m_conn)) {
        xcb_disconnect(m_conn);
        m_conn = nullptr;
        return Fail("cannot connect to the X display");
    }
    QuerySharedMemory();
    m_maxRequestBytes = static_cast<size_t>(xcb_get_maximum_request_length(m_conn)) * 4;
    return true;
}

void X11WindowImage::QuerySharedMemory() {
    m_shmCapable = false;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(m_conn, &xcb_shm_id);
    if (!ext || !ext->present) return;
    Reply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(m_conn, xcb_shm_query_version(m_conn), nullptr));
    m_shmCapable = version && version->shared_pixmaps && version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
}

bool X11WindowImage::ScreenSaverActive() { return m_conn && vs_x11_screen_saver_active(m_conn, m_screen); }

bool X11WindowImage::Attach(uint32_t window) {
    Detach();
    if (!Connect()) return false;
    // Structure events first, then the size: a resize between the two arrives as an event.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_void_cookie_t select = xcb_change_window_attributes_checked(m_conn, window, XCB_CW_EVENT_MASK, &mask);
    xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(m_conn, window);
    xcb_get_window_attributes_cookie_t attributesCookie = xcb_get_window_attributes(m_conn, window);
    Reply<xcb_generic_error_t> selectError(xcb_request_check(m_conn, select));
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(m_conn, geometryCookie, nullptr));
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(m_conn, attributesCookie, nullptr));
    if (selectError || !geometry || !attributes) return Fail("window 0x%x does not exist", window);
    // Events queued so far are older than the size just read.
    while (xcb_generic_event_t *old = xcb_poll_for_queued_event(m_conn)) free(old);
    if (attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) return Fail("window 0x%x cannot be drawn", window);
    if (!CheckPixelFormat(geometry->depth, attributes->visual)) return false;

    m_gc = xcb_generate_id(m_conn);
    const uint32_t noExposures = 0;
    Reply<xcb_generic_error_t> gcError(
        xcb_request_check(m_conn, xcb_create_gc_checked(m_conn, m_gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures)));
    if (gcError) {
        m_gc = 0;
        return Fail("no graphics context for window 0x%x", window);
    }
    m_window = window;
    m_depth = geometry->depth;
    m_windowWidth = geometry->width;
    m_windowHeight = geometry->height;
    m_broken = false;
    m_shmUsable = m_shmCapable;
    return true;
}

// The picture is written as 32-bit 0xAARRGGBB words in host order, so the window must
// take exactly that: 32 bits per pixel, 8-bit red, green and blue at those places, and
// the server reading the words in our byte order.
bool X11WindowImage::CheckPixelFormat(uint8_t depth, uint32_t visual) {
    const xcb_setup_t *setup = xcb_get_setup(m_conn);
    bool lsb = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    if (lsb != HostIsLittleEndian()) return Fail("server byte order differs from ours");
    bool bits32 = false;
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) bits32 = f.data->bits_per_pixel == 32;
    if (!bits32) return Fail("depth %d is not stored as 32 bits per pixel", depth);
    for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return (v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                            v.data->blue_mask == 0xFF) ||
                           Fail("visual 0x%x is not 8-bit RGB", visual);
    return Fail("visual 0x%x unknown", visual);
}

void X11WindowImage::DrainEvents() {
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_conn)) {
        switch (event->response_type & 0x7F) {
        case 0: {
            const xcb_generic_error_t *e = reinterpret_cast<xcb_generic_error_t *>(event);
            m_broken = true;
            Fail("X error %d on request %d.%d", e->error_code, e->major_code, e->minor_code);
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const xcb_configure_notify_event_t *c = reinterpret_cast<xcb_configure_notify_event_t *>(event);
            if (c->window == m_window) {
                m_windowWidth = c->width;
                m_windowHeight = c->height;
            }
            break;
        }
        case XCB_DESTROY_NOTIFY:
            // Windows attached before stay selected on this connection; only ours counts.
            if (reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window == m_window) {
                m_broken = true;
                Fail("window 0x%x destroyed", m_window);
            }
            break;
        default:
            break;
        }
        free(event);
    }
    if (xcb_connection_has_error(m_conn)) {
        m_broken = true;
        Fail("X connection broken");
    }
}

bool X11WindowImage::BeginPicture(Pixels *pixels) {
    if (!m_conn || !m_window) return Fail("not attached to a window");
    DrainEvents();
    if (m_broken) return false;
    if ((m_windowWidth != m_bufferWidth || m_windowHeight != m_bufferHeight) &&
        !AllocateBuffers(m_windowWidth, m_windowHeight))
        return false;
    pixels->width = m_bufferWidth;
    pixels->height = m_bufferHeight;
    pixels->strideBytes = m_bufferWidth * kBytesPerPixel;
    if (!m_shmUsable) {
        pixels->data = m_plain.data();
        return true;
    }
    Segment &segment = m_segments[m_current];
    if (!WaitUntilFree(&segment)) return false;
    pixels->data = reinterpret_cast<uint32_t *>(segment.memory);
    return true;
}

bool X11WindowImage::ShowPicture() {
    if (!m_conn || !m_window || m_bufferWidth == 0) return Fail("no picture to show");
    if (m_shmUsable) {
        Segment &segment = m_segments[m_current];
        xcb_shm_put_image(m_conn, m_window, m_gc, static_cast<uint16_t>(m_bufferWidth),
                          static_cast<uint16_t>(m_bufferHeight), 0, 0, static_cast<uint16_t>(m_bufferWidth),
                          static_cast<uint16_t>(m_bufferHeight), 0, 0, m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                          segment.seg, 0);
        AskForFence(&segment);
        m_current ^= 1;
    } else {
        PutPlain();
    }
    if (xcb_flush(m_conn) <= 0) {
        m_broken = true;
        return Fail("X connection broken");
    }
    return true;
}

// A plain request carries the pixels itself; a picture larger than the server takes in
// one request goes in bands of rows.
void X11WindowImage::PutPlain() {
    const size_t rowBytes = static_cast<size_t>(m_bufferWidth) * kBytesPerPixel;
    size_t room = m_maxRequestBytes > sizeof(xcb_put_image_request_t) ? m_maxRequestBytes - sizeof(xcb_put_image_request_t)
                                                                      : rowBytes;
    int bandRows = static_cast<int>(room / rowBytes);
    if (bandRows < 1) bandRows = 1;
    for (int y = 0; y < m_bufferHeight; y += bandRows) {
        int rows = m_bufferHeight - y < bandRows ? m_bufferHeight - y : bandRows;
        xcb_put_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_window, m_gc, static_cast<uint16_t>(m_bufferWidth),
                      static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, m_depth,
                      static_cast<uint32_t>(rowBytes * static_cast<size_t>(rows)),
                      reinterpret_cast<const uint8_t *>(m_plain.data() + static_cast<size_t>(y) * m_bufferWidth));
    }
}

uint32_t X11WindowImage::ReadFence(const Segment &segment) const {
    uint32_t value =
        __atomic_load_n(reinterpret_cast<const uint32_t *>(segment.memory + segment.fenceOffset), __ATOMIC_ACQUIRE);
    return value & 0xFFFFFFu;
}

void X11WindowImage::AskForFence(Segment *segment) {
    m_lastToken = NextToken(m_lastToken);
    segment->token = m_lastToken;
    const xcb_rectangle_t pixel = {0, 0, 1, 1};
    xcb_change_gc(m_conn, m_gc, XCB_GC_FOREGROUND, &segment->token);
    xcb_poly_fill_rectangle(m_conn, segment->fencePixmap, m_gc, 1, &pixel);
}

// The server runs one client's requests in order, so once the fence pixel holds the
// token asked for after a picture, that picture's put is done with the segment. It
// usually is by the next picture. When pictures come faster than the server copies
// them, watching the pixel waits for it without a round trip (whose reply libxcb would
// allocate); a server still silent after a while gets the round trip that settles it.
bool X11WindowImage::WaitUntilFree(Segment *segment) {
    if (segment->token == 0) return true;
    const struct timespec pause = {0, kFencePollNs};
    for (long waited = 0; waited < kFenceWaitNs; waited += kFencePollNs) {
        if (ReadFence(*segment) == segment->token) return true;
        nanosleep(&pause, nullptr);
    }
    m_slowServerWaits++;
    free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    DrainEvents();
    if (m_broken) return false;
    if (ReadFence(*segment) != segment->token) {
        m_broken = true;
        return Fail("server did not finish with the segment");
    }
    return true;
}

bool X11WindowImage::AllocateBuffers(int width, int height) {
    ReleaseBuffers();
    const size_t imageBytes = static_cast<size_t>(width) * height * kBytesPerPixel;
    if (m_shmUsable) {
        for (Segment &segment : m_segments) {
            if (!AllocateSegment(&segment, imageBytes) || !FenceWorks(&segment)) {
                // A server that cannot attach our memory (another host, another IPC
                // namespace) still takes the pixels inside the requests.
                ReleaseBuffers();
                m_shmUsable = false;
                break;
            }
        }
    }
    if (!m_shmUsable) {
        try {
            m_plain.resize(imageBytes / kBytesPerPixel);
        } catch (const std::bad_alloc &) {
            return Fail("no memory for a %dx%d picture", width, height);
        }
    }
    m_bufferWidth = width;
    m_bufferHeight = height;
    m_current = 0;
    return true;
}

bool X11WindowImage::AllocateSegment(Segment *segment, size_t imageBytes) {
    segment->shmid = shmget(IPC_PRIVATE, imageBytes + kBytesPerPixel, IPC_CREAT | 0600);
    if (segment->shmid < 0) return Fail("no shared memory segment of %zu bytes", imageBytes);
    void *memory = shmat(segment->shmid, nullptr, 0);
    if (memory == reinterpret_cast<void *>(-1)) return Fail("cannot map the shared memory segment");
    segment->memory = static_cast<uint8_t *>(memory);
    segment->fenceOffset = imageBytes;
    uint32_t seg = xcb_generate_id(m_conn);
    Reply<xcb_generic_error_t> attachError(
        xcb_request_check(m_conn, xcb_shm_attach_checked(m_conn, seg, static_cast<uint32_t>(segment->shmid), 0)));
    if (attachError) return Fail("the X server cannot attach our shared memory");
    segment->seg = seg;
    // Gone as soon as both sides have detached, even if we die.
    shmctl(segment->shmid, IPC_RMID, nullptr);
    segment->shmid = -1;
    uint32_t pixmap = xcb_generate_id(m_conn);
    Reply<xcb_generic_error_t> pixmapError(xcb_request_check(
        m_conn, xcb_shm_create_pixmap_checked(m_conn, pixmap, m_window, 1, 1, m_depth, seg,
                                              static_cast<uint32_t>(imageBytes))));
    if (pixmapError) return Fail("no pixmap in the shared memory segment");
    segment->fencePixmap = pixmap;
    return true;
}

// The fence only works where the server draws into the segment itself; try it once.
bool X11WindowImage::FenceWorks(Segment *segment) {
    memset(segment->memory + segment->fenceOffset, 0, kBytesPerPixel);
    AskForFence(segment);
    free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    if (ReadFence(*segment) != segment->token) return Fail("the X server does not draw into shared pixmaps");
    segment->token = 0;
    return true;
}

void X11WindowImage::ReleaseSegment(Segment *segment) {
    bool connected = m_conn && !xcb_connection_has_error(m_conn);
    if (segment->fencePixmap && connected) xcb_free_pixmap(m_conn, segment->fencePixmap);
    if (segment->seg && connected) xcb_shm_detach(m_conn, segment->seg);
    if (segment->memory) shmdt(segment->memory);
    if (segment->shmid >= 0) shmctl(segment->shmid, IPC_RMID, nullptr);
    *segment = Segment();
}

void X11WindowImage::ReleaseBuffers() {
    for (Segment &segment : m_segments) ReleaseSegment(&segment);
    std::vector<uint32_t>().swap(m_plain);
    m_bufferWidth = m_bufferHeight = 0;
}

void X11WindowImage::Detach() {
    ReleaseBuffers();
    if (m_gc && m_conn && !xcb_connection_has_error(m_conn)) xcb_free_gc(m_conn, m_gc);
    m_gc = 0;
    m_window = 0;
    m_windowWidth = m_windowHeight = 0;
    m_broken = false;
}

void X11WindowImage::Release() {
    Detach();
    if (m_conn) {
        // Detaches and frees reach the server before the connection closes.
        xcb_flush(m_conn);
        xcb_disconnect(m_conn);
    }
    m_conn = nullptr;
    m_shmCapable = m_shmUsable = false;
}
