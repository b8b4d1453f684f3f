// One VXP command to one LAN camera without login or session: the command travels in one
// UDP datagram to port 8002 that names the camera by its device ID, and the camera's
// reply text comes back to the same socket. Synchronous; each call owns its socket, so
// any number of threads may send at once.
#pragma once

#include "socket_tool.h"

#ifdef __cplusplus
extern "C" {
#endif

// Results of Vex_SendVxpcmd, Vex_SendVxpcmdByTcp and Vex_CheckVxpReply.
#define VXP_REPLY_SUCCESS     1    // "[Success]" and no "[Error]"
#define VXP_REPLY_ERROR       255  // "[Error]" anywhere
#define VXP_REPLY_NONE        0    // neither mark, no reply, or a send failed
#define VXP_REPLY_EMPTY       254  // an empty reply
#define VXP_SEND_BAD_PARAM    -1   // a null argument, a text that would break the framing, or a request too long
#define VXP_SEND_TCP_FAILED   -3   // the TCP form could not send its request
#define VXP_SEND_NO_SOCKET    -4   // the socket could not be prepared or bound

// Longest request datagram, and longest reply read.
#define VXP_REQUEST_MAX 1023
#define VXP_REPLY_MAX   2048

// The bind step's record for the adapter walk.
typedef struct tVxpBindRecord {
    int sock;
    char ip[64];  // the camera's address
    int result;   // 0, or -1 after a failed bind
    int bound;    // 1 once the socket is bound
} tVxpBindRecord;

// Sends "VXPMETHOD * HDS/1.0\r\nID=<device_id>#VxpCmd=<command>#" by broadcast, then (when
// nothing came back within 200 ms) to the group 230.230.230.230, and classifies the first
// reply. The reply text is copied into reply (reply_size bytes, always zero-terminated;
// a longer reply is cut). An ID or command holding '#' is refused. Returns VXP_REPLY_* or
// a negative VXP_SEND_* code.
int Vex_SendVxpcmd(const char *device_id, const char *device_ip, const char *command, char *reply,
                   int reply_size);

// Classifies a reply text; label names the request in the log lines, which show it and
// the reply with their secrets masked.
int Vex_CheckVxpReply(const char *label, const char *reply_text);

// Adapter callback of the bind step: binds the socket to the first local address whose
// subnet holds the camera's address.
void Vex_BindSameSubnetAdapter(const tNetInfo *info, void *bind_record);

// The same command through a short TCP exchange with the camera's RTSP server (port 554).
int Vex_SendVxpcmdByTcp(const char *device_ip, const char *command, char *reply, int reply_size);

// Code 90 sends "ethcfg -act set -ethip %s -ethmask %s -ethgw %s" with the address, mask
// and gateway of addresses (three 32-byte text fields in that order; a field holding a
// blank, '#', ';', a quote or a control character is refused); any other code sends an
// empty command. Returns the result of Vex_SendVxpcmd; the reply is dropped.
int Vex_SetIpByBroadcast(const char *device_id, const char *device_ip, int code, const char addresses[3][32]);

// What a result of Vex_SendVxpcmd or Vex_SendVxpcmdByTcp means, in the codes the dialogs
// test. Only VXP_DIALOG_SUCCESS means the camera did what was asked; each other code says
// why not, so a refusal can never read as success:
//
//   send result                 dialog code
//   1   VXP_REPLY_SUCCESS       1   VXP_DIALOG_SUCCESS   "[Success]" and no "[Error]"
//   255 VXP_REPLY_ERROR         -1  VXP_DIALOG_ERROR     the camera refused ("[Error]")
//   254 VXP_REPLY_EMPTY         -2  VXP_DIALOG_EMPTY     an empty reply
//   0   VXP_REPLY_NONE          0   VXP_DIALOG_NONE      no reply, or neither mark
//   -1, -3, -4 (VXP_SEND_*)     -4  VXP_DIALOG_NOT_SENT  nothing went out (bad request,
//                                                        TCP send failed, no socket)
#define VXP_DIALOG_SUCCESS 1
#define VXP_DIALOG_NONE 0
#define VXP_DIALOG_ERROR (-1)
#define VXP_DIALOG_EMPTY (-2)
#define VXP_DIALOG_NOT_SENT (-4)
static inline int Vex_VxpDialogResult(int sendResult)
{
    switch (sendResult) {
    case VXP_REPLY_SUCCESS:
        return VXP_DIALOG_SUCCESS;
    case VXP_REPLY_ERROR:
        return VXP_DIALOG_ERROR;
    case VXP_REPLY_EMPTY:
        return VXP_DIALOG_EMPTY;
    case VXP_REPLY_NONE:
        return VXP_DIALOG_NONE;
    default:
        return VXP_DIALOG_NOT_SENT;
    }
}

#ifdef __cplusplus
}
#endif
