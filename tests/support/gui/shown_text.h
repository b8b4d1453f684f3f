// What a widget shows of the text it was given, read as its user reads it: a label that
// takes its text for markup shows the rendered document's text, with the tags gone.
#pragma once

#include <QString>
#include <QStringList>

class QLabel;

namespace vs::test {

// The label's text as it appears on the screen.
QString DisplayedText(const QLabel *label);

// Texts that a LAN host might send to be rendered: bold, a large red font, an image and a
// link, each around or beside the plain word "Gate".
QStringList MarkupSamples();

}  // namespace vs::test
