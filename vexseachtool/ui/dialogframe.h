// The look and the opening of the program's dialogs.
#pragma once

class QDialog;
class QWidget;

// The standard frame, painted from a dialog's paintEvent: a green (54, 171, 76) band 30
// pixels high and 10-pixel green margins around a near-white (255, 250, 250) client area.
void PaintStandardFrame(QWidget *dialog);

// Opens a dialog the way every opener does: centred on the desktop, frameless with the
// dialog flag (which drops the base's stay-on-top), modal through exec(). Returns exec()'s
// result, which openers do not use.
int RunDialog(QDialog *dialog);

// The style sheet of the standard action button (OK and similar).
extern const char kActionButtonStyle[];
