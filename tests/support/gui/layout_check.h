// What a person sees wrong in a form without reading the pixels: visible sibling widgets
// that lie over each other, a widget cut by the edge of its parent, and a text that needs
// more room than its widget gives it (labels, buttons, check and radio boxes, line edits,
// combo boxes, table cells), in the fonts and style sheets the form runs with.
#pragma once

#include <QStringList>

class QWidget;

namespace vs::test {

// One line per fault found in form and the widgets below it (other windows excluded),
// naming the widgets by their object path; empty when none. Only what is shown counts:
// hidden widgets and the parts of a scroll area's content scrolled out of view are left
// alone.
QStringList LayoutFaults(const QWidget *form);

// Fails the running test function (without leaving it) when form has layout faults,
// naming each; returns whether it had none. what names the state (a screenshot's name).
bool CheckLayout(const QWidget *form, const QString &what);

}  // namespace vs::test
