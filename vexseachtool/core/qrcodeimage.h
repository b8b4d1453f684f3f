// The QR code of a text as a picture, one pixel per module, for a phone to scan off the
// screen (the P2P code dialog shows a device's P2P identifier this way).
#pragma once

#include <QString>

class QPixmap;

// Fills *pixmap with the QR code of text: at least version 2, error correction level Q,
// the text's UTF-8 bytes (so the code carries exactly the text that is shown, whatever its
// characters), one opaque pixel per module, dark modules black and light ones white, no
// quiet zone (the caller draws it on a light background and scales it). Returns false and
// leaves *pixmap untouched when text is empty, holds a NUL character (a C-string encoder
// would silently drop everything after it) or is too long for any symbol.
bool GenerateQRCodePixmap(const QString &text, QPixmap *pixmap);
