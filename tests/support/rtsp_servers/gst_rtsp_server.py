#!/usr/bin/python3
"""GStreamer RTSP server on a free loopback port, for the RTSP protocol tests.

Usage: gst_rtsp_server.py [open|digest|basic|both] [session timeout in seconds]
                          [--address A] [--port P] [--clip MOUNT FILE]...
                          [--audio-clip MOUNT FILE]...
                          [--key-interval N] [--main-size WxH] [--request-log FILE]
                          [--udp-only]
Prints "PORT <n>" once it listens, then serves until its standard input closes.
The credentials of the protected modes are admin / "pass word". A clip is an MP4 file of
H.264 video served from its start to each client, seekable, as recorded files are. An audio clip is a QuickTime file of H.264 video and G.711
A-law audio, served with both.
--main-size changes the picture size of the camera's main stream (/stream1, 1280x720).
--udp-only serves media over RTP on UDP alone: a SETUP asking for RTP inside the RTSP
connection is answered 461 Unsupported Transport.
--request-log appends "<method> <address>" for every request to FILE as it arrives, before
it is answered.
"""
import ctypes
import sys
import threading

import gi
gi.require_version("Gst", "1.0")
gi.require_version("GstRtsp", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402

VIDEO = "videotestsrc is-live=true num-buffers=100000 ! video/x-raw,width=320,height=240,framerate=25/1"
MOUNTS = {
    "/h264_pcma": VIDEO + " ! x264enc tune=zerolatency ! rtph264pay name=pay0 pt=96 "
                 "audiotestsrc is-live=true ! audio/x-raw,rate=8000,channels=1 ! alawenc ! rtppcmapay name=pay1",
    "/h264_pcmu": VIDEO + " ! x264enc tune=zerolatency ! rtph264pay name=pay0 pt=96 "
                 "audiotestsrc is-live=true ! audio/x-raw,rate=8000,channels=1 ! mulawenc ! rtppcmupay name=pay1",
    "/h265": VIDEO + " ! x265enc tune=zerolatency speed-preset=ultrafast ! rtph265pay name=pay0 pt=96",
    # Open GOPs at 50 fps, 8-bit 4:2:0 as cameras send: after the first IDR every key frame
    # is a CRA picture, once a second, each behind its VPS, SPS and PPS.
    "/h265_cra": VIDEO.replace("video/x-raw,", "video/x-raw,format=I420,").replace("framerate=25/1", "framerate=50/1")
                 + " ! x265enc tune=zerolatency "
                 "speed-preset=ultrafast key-int-max=50 option-string=open-gop=1:scenecut=0"
                 " ! rtph265pay name=pay0 pt=96 config-interval=-1",
    "/mjpeg": VIDEO.replace("video/x-raw,", "video/x-raw,format=I420,") + " ! jpegenc ! rtpjpegpay name=pay0 pt=26",
    "/h264_aac": VIDEO + " ! x264enc tune=zerolatency ! rtph264pay name=pay0 pt=96 "
                "audiotestsrc is-live=true ! audio/x-raw,rate=16000,channels=1 ! avenc_aac ! rtpmp4gpay name=pay1 pt=97",
    # Incompressible picture at about 6 Mbit/s, for load measurements.
    "/h264_6m": "videotestsrc is-live=true pattern=snow ! video/x-raw,width=1280,height=720,framerate=25/1"
                " ! x264enc tune=zerolatency speed-preset=ultrafast bitrate=6000 key-int-max=50"
                " ! rtph264pay name=pay0 pt=96",
    "/h264_amr": VIDEO + " ! x264enc tune=zerolatency ! rtph264pay name=pay0 pt=96 "
                "audiotestsrc is-live=true ! audio/x-raw,rate=8000,channels=1 ! amrnbenc ! rtpamrpay name=pay1 pt=98",
    # A camera's own addresses: main stream with G.711 audio (its bit rate announced, as
    # cameras do), sub stream video only.
    "/stream1": VIDEO.replace("320,height=240", "1280,height=720") + " ! x264enc tune=zerolatency speed-preset=ultrafast ! "
                "rtph264pay name=pay0 pt=96 "
                "audiotestsrc is-live=true ! audio/x-raw,rate=8000,channels=1 ! alawenc ! "
                "taginject tags=\"bitrate=(uint)64000\" ! rtppcmapay name=pay1",
    "/stream2": VIDEO + " ! x264enc tune=zerolatency ! rtph264pay name=pay0 pt=96",
}


def set_methods(auth, methods):
    """Offers several schemes at once (the binding takes only one enum value)."""
    ctypes.pythonapi.PyCapsule_GetPointer.restype = ctypes.c_void_p
    ctypes.pythonapi.PyCapsule_GetPointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
    ptr = ctypes.pythonapi.PyCapsule_GetPointer(auth.__gpointer__, None)
    lib = ctypes.CDLL("libgstrtspserver-1.0.so.0")
    lib.gst_rtsp_auth_set_supported_methods.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.gst_rtsp_auth_set_supported_methods(ptr, methods)


def refuse_seeking(_factory, media):
    """A live mount is shared, yet GStreamer 1.22 takes it as seekable: a
    PLAY whose Range lies behind the stream (any "npt=0.000-" once it has run a
    moment) flushes the pipeline every client shares, and when the next segment has
    not arrived by the time the reply is built, an assertion in
    gst_rtsp_media_get_rates aborts the server. A live camera does not seek for a
    PLAY's Range: every payloader here answers that its stream cannot seek."""

    def answer(_pad, info):
        # Answered as it was made: a new seeking query reads "not seekable" (the
        # binding's reference leaves the query read-only here anyway).
        if info.get_query().type != Gst.QueryType.SEEKING:
            return Gst.PadProbeReturn.OK
        return Gst.PadProbeReturn.HANDLED

    bin_ = media.get_element()
    for i in range(media.n_streams()):
        pay = bin_.get_by_name("pay%d" % i)
        if pay:
            pay.get_static_pad("src").add_probe(Gst.PadProbeType.QUERY_UPSTREAM, answer)


def parse_args(argv):
    positional, clips, udp_only = [], {}, False
    options = {"--address": "127.0.0.1", "--port": "0", "--key-interval": "0", "--main-size": "1280x720",
               "--request-log": ""}
    i = 1
    while i < len(argv):
        if argv[i] in ("--clip", "--audio-clip"):  # mounts of NVRs hold "=" and "&": two arguments
            clips[argv[i + 1]] = (argv[i + 2], argv[i] == "--audio-clip")
            i += 3
        elif argv[i] == "--udp-only":
            udp_only = True
            i += 1
        elif argv[i] in options:
            options[argv[i]] = argv[i + 1]
            i += 2
        else:
            positional.append(argv[i])
            i += 1
    mode = positional[0] if positional else "open"
    session_timeout = int(positional[1]) if len(positional) > 1 else 0
    return (mode, session_timeout, options["--address"], options["--port"], clips,
            int(options["--key-interval"]), options["--main-size"], options["--request-log"], udp_only)


REQUESTS = ("options", "describe", "setup", "play", "pause", "teardown", "get-parameter", "set-parameter")


def log_requests(server, path):
    """Notes each request before it is answered: a client that has its answer finds its
    request in the file."""
    log = open(path, "a")
    lock = threading.Lock()

    def noter(method):
        def note(_client, ctx):
            with lock:
                log.write("%s %s\n" % (method, ctx.uri.get_request_uri() if ctx.uri else "*"))
                log.flush()
            return GstRtsp.RTSPStatusCode.OK
        return note

    def on_client(_server, client):
        for request in REQUESTS:
            client.connect("pre-%s-request" % request, noter(request.upper().replace("-", "_")))
    server.connect("client-connected", on_client)


def clip_launch(path, audio):
    location = path.replace("\"", "\\\"")
    if not audio:
        return ("filesrc location=\"%s\" ! qtdemux ! h264parse config-interval=-1 ! rtph264pay name=pay0 pt=96"
                % location)
    return ("filesrc location=\"%s\" ! qtdemux name=demux demux.video_0 ! queue ! h264parse config-interval=-1"
            " ! rtph264pay name=pay0 pt=96 demux.audio_0 ! queue ! rtppcmapay name=pay1" % location)


def few_threads(launch):
    """A camera's encoder has a thread or two, not one per core of a machine that runs
    many servers and tests at once."""
    x265 = "pools=2:frame-threads=1"
    launch = launch.replace("x264enc", "x264enc threads=2")
    if "option-string=" in launch:
        return launch.replace("option-string=", "option-string=%s:" % x265)
    return launch.replace("x265enc", "x265enc option-string=%s" % x265)


def main():
    mode, session_timeout, address, port, clips, key_interval, main_size, request_log, udp_only = parse_args(sys.argv)
    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address(address)
    server.set_service(port)
    # GStreamer's backlog of 5 drops the connects of many clients that open at
    # once, and they wait a second for the retry.
    server.set_backlog(128)
    mounts = server.get_mount_points()
    launches = {mount: few_threads(launch) for mount, launch in MOUNTS.items()}
    if key_interval > 0:
        # A camera's key frames come every second or two, not x264's default 250 frames.
        for mount in ("/stream1", "/stream2"):
            launches[mount] = launches[mount].replace("x264enc", "x264enc key-int-max=%d" % key_interval)
    width, height = main_size.split("x")
    launches["/stream1"] = launches["/stream1"].replace("1280,height=720", "%s,height=%s" % (width, height))
    for mount, (path, audio) in clips.items():
        launches[mount] = clip_launch(path, audio)
    for path, launch in launches.items():
        factory = GstRtspServer.RTSPMediaFactory()
        factory.set_launch("( " + launch + " )")
        # A recording plays from its start for every client; live mounts are shared
        # and, as a camera's, do not seek.
        live = path not in clips
        factory.set_shared(live)
        if udp_only:
            factory.set_protocols(GstRtsp.RTSPLowerTrans.UDP)
        if live:
            factory.connect("media-configure", refuse_seeking)
        if mode != "open":
            factory.add_role_from_structure(Gst.Structure.from_string(
                "user, media.factory.access=(boolean)true, media.factory.construct=(boolean)true")[0])
        mounts.add_factory(path, factory)
    if mode != "open":
        auth = GstRtspServer.RTSPAuth()
        token = GstRtspServer.RTSPToken()
        token.set_string("media.factory.role", "user")
        methods = 0
        if mode in ("digest", "both"):
            auth.add_digest("admin", "pass word", token)
            methods |= int(GstRtsp.RTSPAuthMethod.DIGEST)
        if mode in ("basic", "both"):
            basic = GstRtspServer.RTSPAuth.make_basic("admin", "pass word")
            auth.add_basic(basic, token)
            methods |= int(GstRtsp.RTSPAuthMethod.BASIC)
        set_methods(auth, methods)
        server.set_auth(auth)
    if request_log:
        log_requests(server, request_log)
    if session_timeout > 0:
        def on_client(_server, client):
            client.connect("new-session", lambda _c, session: session.set_timeout(session_timeout))
        server.connect("client-connected", on_client)
    server.attach(None)
    print("PORT %d" % server.get_bound_port(), flush=True)
    loop = GLib.MainLoop()

    def wait_stdin():
        sys.stdin.read()
        GLib.idle_add(loop.quit)

    threading.Thread(target=wait_stdin, daemon=True).start()
    loop.run()


if __name__ == "__main__":
    main()
