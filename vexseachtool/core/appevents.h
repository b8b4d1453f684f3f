// The program's event bus and its seven events. The device store, the device list, the
// tables, the dialogs and the main window reach each other through it.
//
// Payloads are (pointer, length): a record event carries the store's live record (valid
// only during the delivery; a subscriber copies it), the others a pointer to a heap
// object with sizeof(void *) as the length. Subscribers of ids 0 to 3, 5 and 6 subscribe
// synchronously and run on the raiser's thread; the device list takes id 4 on the bus's
// worker with its own copy of the 4-byte request.
#pragma once

#include <QMap>
#include <QString>

#include <memory>

#include "tablemessages.h"
#include "vs_event.h"

enum eAppEvent {
    EVENT_DEVICE_ADD = 0,     // a device entered the store: the added record (store thread)
    EVENT_DEVICE_DEL = 1,     // a device is about to leave: the stored record (store thread)
    EVENT_DEVICE_UPDATE = 2,  // a stored device changed: the merged record (store thread)
    EVENT_ADD_LOG = 3,        // a heap QString with one log line; the subscriber takes it
    EVENT_SEARCH = 4,         // a tSearchRequest, 4 bytes
    EVENT_GET_PASSWORD = 5,   // a heap QString the subscriber fills with "user,password"
    EVENT_HEADER_STYLE = 6,   // a heap QMap<eBatchTableType,int>; the subscriber takes it
    EVENT_APP_COUNT = 7,
};

// The one bus; null before CreateAppEventBus and after DeleteAppEventBus. Subscribe and
// unsubscribe on it directly; raise events through the functions below, which keep the bus
// alive while they use it.
extern vs_event_mng_t *g_pEventMng;

// Creates the bus, registers ids 0 to 6 in that order and publishes it. -1 when the bus
// cannot be made or one already exists.
int CreateAppEventBus();
// Unpublishes the bus, waits until no raise through this file uses it, and deletes it;
// deliveries still queued are dropped. -1 without a bus, or from inside a delivery (the
// bus is still in use there).
int DeleteAppEventBus();

// Raises event on the bus; nothing without a bus.
void EmitAppEvent(int event, const void *data, int len);

// Raisers of the events whose heap payload passes to the subscriber. When no subscriber
// takes the payload (no bus, nobody subscribed), the raiser frees it.
void EmitAddLog(const QString &line);
void EmitHeaderStyle(const QMap<eBatchTableType, int> &style);
// Raises EVENT_SEARCH for kind (0 cameras, 1 NVRs, 2 ONVIF devices).
void EmitSearch(int kind);
// Raises EVENT_GET_PASSWORD and returns what the subscriber wrote ("" when nobody did).
// The subscriber must answer from what it already holds, never by waiting for another
// thread: the raiser may be a worker that the GUI thread is waiting for.
QString RequestCredentials();

// For subscribers of EVENT_ADD_LOG and EVENT_HEADER_STYLE: takes the payload. Exactly one
// taker gets it; a later one on the same delivery gets null.
void *TakeEventPayloadData(void *data);
template <class T>
std::unique_ptr<T> TakeEventPayload(void *data) {
    return std::unique_ptr<T>(static_cast<T *>(TakeEventPayloadData(data)));
}
