// The look and the opening of the program's dialogs.
#pragma once

class QDialog;
class QWidget;

// The standard frame, painted from a dialog's paintEvent: a green (54, 171, 76) band 30
// pixels high and 10-pixel green margins around a near-white (255, 250, 250) client area.
void PaintStandardFrame(QWidget *dialog);

// On an X11 display without a compositing manager the see-through corners of a rounded
// frameless window show black: the window then clips itself to a rectangle with corners of
// the given radius (a mask that follows its size), so its corners show what lies behind
// it. Nothing changes where a compositor draws the transparency, nor on other platforms.
void ClipRoundedCorners(QWidget *window, int radius);
// The corner radius of the confirm and tip boxes' white panel (its style sheet's).
const int kPanelRadius = 20;

// Opens a dialog the way every opener does: centred on the desktop, frameless with the
// dialog flag (which drops the base's stay-on-top), modal through exec(). Returns exec()'s
// result, which openers do not use.
int RunDialog(QDialog *dialog);
// RunDialog for the openers that delete their dialog once exec() has returned. The dialog
// may already have deleted itself by then (its own deferred deletion can run inside a
// nested event loop while it is open), so it is deleted only when it still exists.
int RunAndDeleteDialog(QDialog *dialog);

// The style sheet of the standard action button (OK and similar).
extern const char kActionButtonStyle[];
