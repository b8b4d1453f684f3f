// Code 128 bar codes in code set B (printable ASCII), drawn one pixel per module. Each step
// is a function of its own: the symbol's module string, one symbol value's modules, and
// the picture of a module string.
#pragma once

#include <QString>

class QImage;
class QPixmap;

// Fills *pixmap with the Code 128 B bar code of text, 30 pixels high with a one-pixel white
// margin left and right. Returns false and leaves *pixmap untouched when text holds a
// character that code set B cannot carry (anything outside codes 32 to 127).
bool GenerateCode128Image(const QString &text, QPixmap *pixmap);

// The whole symbol as modules, 'b' for a bar module and 's' for a space module: Start B,
// one symbol per character, the modulo-103 check symbol, Stop. 11 * (length + 2) + 13
// modules; an empty string when a character lies outside codes 32 to 127.
QString EncodeCode128B(const QString &text);

// The 11 modules of symbol value 0 to 105 (Stop is not a value); empty for any other value.
QString Code128SymbolModules(int value);

// A module string drawn 1 pixel per module and 30 pixels high, with a 1-pixel white margin
// on each side: black columns for 'b', white for anything else.
QImage DrawCode128Image(const QString &modules);
