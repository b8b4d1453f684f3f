// The whole answer to a request must arrive within the receive time-out, counted from its
// first read: a device that trickles its answer must not stretch the budget. gSOAP's own
// whole-message limit counts in whole seconds and takes a time-out given in microseconds
// as a million times as many seconds, so the context keeps this deadline itself.
#pragma once

struct soap;

// Gives every answer received on the context budgetMs from its first read. SOAP_OK, or
// SOAP_EOM when memory runs out.
int onvif_answer_deadline_register(struct soap *soap, int budgetMs);
