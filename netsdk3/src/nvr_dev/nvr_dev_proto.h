// Framing of the NVR binary command protocol: a 20-byte little-endian header followed by
// its body. Kept free of sockets and threads so the session, the fuzzer and the tests
// share one reading of the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#define NVR_MSG_HEADER_LEN 20
// Largest request body the NVR accepts.
#define NVR_MSG_MAX_REQ_BODY 0x7FFF
// One session's receive buffer; no message longer than this can ever be read.
#define NVR_RECV_BUF_SIZE 65536

#define NVR_CMD_HEARTBEAT_REQ 1
#define NVR_CMD_LOGIN_REQ 3
#define NVR_CMD_LOGIN_EX_REQ 283

// Body sizes of the two login forms.
#define NVR_LOGIN_BODY_LEN 36
#define NVR_LOGIN_EX_BODY_LEN 72

typedef struct tNvrMsgHeader {
    uint32_t flag;        // 1 in requests; replies need byte 0 to be 1
    uint32_t session_id;  // 0 in requests
    uint16_t sequence;    // low 16 bits of the sender's message counter, echoed by the NVR
    uint16_t reserved;
    uint16_t msgcmd;      // replies carry the request's command + 1
    uint16_t result;      // 0 success
    uint32_t datalen;     // body length
} tNvrMsgHeader;

void nvr_msg_header_encode(const tNvrMsgHeader* hdr, uint8_t out[NVR_MSG_HEADER_LEN]);
void nvr_msg_header_decode(const uint8_t in[NVR_MSG_HEADER_LEN], tNvrMsgHeader* hdr);

// Writes a request (header with flag 1 and the given command, sequence and body length,
// then the body) into out. Returns the message length, or -1 when it does not fit or the
// body is longer than a request may be.
int nvr_msg_build_request(uint8_t* out, size_t cap, uint16_t cmd, uint16_t seq, const void* body,
                          uint32_t len);

// Builds the login request for user and password: the short form (command 3, 36-byte body)
// when both have at most 15 characters, else the long form (command 283, 72-byte body).
// out must hold NVR_MSG_HEADER_LEN + NVR_LOGIN_EX_BODY_LEN bytes. Returns the message
// length (56 or 92), or -1 when a text is too long for the long form (31 characters of
// user, 35 of password) and could only be sent cut.
int nvr_msg_build_login(uint8_t* out, uint16_t seq, const char* user, const char* pwd);

// Results of nvr_msg_frame besides a message length.
enum {
    NVR_FRAME_NEED_MORE = 0,
    NVR_FRAME_BAD_FLAG = -1,  // byte 0 of the header is not 1: the stream is out of step
    NVR_FRAME_TOO_LONG = -2,  // 20 + datalen exceeds max_msg: it could never be read whole
};

// Looks at the bytes at data: when a whole message is there, fills hdr and returns its
// length (20 + datalen); otherwise one of the codes above. hdr is filled whenever a whole
// header is present.
long nvr_msg_frame(const uint8_t* data, size_t len, size_t max_msg, tNvrMsgHeader* hdr);

// Receive buffer of a session: bytes are appended behind the unparsed ones, whole messages
// are taken from the front, and what stays unparsed is moved to the front, so the room for
// a pending message never shrinks.
typedef struct tNvrRecvBuf {
    uint8_t data[NVR_RECV_BUF_SIZE];
    size_t off;  // first unparsed byte
    size_t len;  // number of unparsed bytes
} tNvrRecvBuf;

void nvr_recv_buf_reset(tNvrRecvBuf* rb);
// Where to read to and how much room there is (0 only when the buffer holds a whole
// buffer's worth of unparsed bytes).
uint8_t* nvr_recv_buf_tail(tNvrRecvBuf* rb, size_t* room);
void nvr_recv_buf_commit(tNvrRecvBuf* rb, size_t n);
// Takes the next whole message: returns its length and points body at its body (valid
// until the next commit or compact), or an NVR_FRAME_* code. Bad or impossible messages
// are not consumed.
long nvr_recv_buf_next(tNvrRecvBuf* rb, tNvrMsgHeader* hdr, const uint8_t** body);
// Moves the unparsed bytes to the front of the buffer.
void nvr_recv_buf_compact(tNvrRecvBuf* rb);
