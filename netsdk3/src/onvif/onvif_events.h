// ONVIF events operations (address capa->events): the push subscription the device layer
// keeps alive, the pull point, the event properties that carry the people-detection
// setting, and the reader of one notification a consumer received. They follow the call
// convention and the results of onvif_dev_client.h.
#pragma once

#include "onvif_dev_client.h"

// Port of the consumer address handed to the device.
#define ONVIF_EVENT_CONSUMER_PORT 8050

// Subscribes "http://<local address of the route to the device>:8050/" for 60 s. On
// success dev->subscribeAddr holds the subscription's address as the device named it and
// dev->subscribed is 1. -1 also when no route leads to the device, or the answer names no
// subscription (or one too long to keep, or one that is no http address).
int onvif_event_subscribe(tOnvifDev *dev);
// Extends the subscription by 60 s: sent to the subscription's address on the device
// (another host's is used on the device's host and port, with its path), naming the
// address as the device gave it as the WS-Addressing destination (the events address when
// there is none).
int onvif_event_renew(tOnvifDev *dev);
// Ends the subscription, addressed as the renewal is.
int onvif_event_unsubscribe(tOnvifDev *dev);
// Creates a pull point for 59 s; dev->subscribeAddr takes its address.
int onvif_event_create_pullpoint(tOnvifDev *dev);
// Reads the people-detection topic of the event properties into enable and the cell grid.
// 0 also when the device lists no such topic (the record is then unchanged).
int onvif_event_get_properties(tOnvifDev *dev, tHumanDetectCfg *human);
// Receives one Notify on an accepted consumer connection and answers it. *result takes
// the first message's code (ONVIF_EVENT_MOTION when its IsMotion item is true, else
// ONVIF_EVENT_PEOPLE when its IsPeople item is true, else ONVIF_EVENT_NONE) and UtcTime;
// *count the number of messages.
int onvif_event_recv_notify(int socket, tOnvifEventResult *result, int *count);

// The local address (dotted IPv4, 16 bytes) from which the system reaches ip. 0, or -1 when
// ip is not an address or no route leads to it.
int onvif_route_local_address(const char *ip, char out[16]);
