#include "shown_text.h"

#include <QLabel>
#include <QTextDocument>

namespace vs::test {

QString DisplayedText(const QLabel *label) {
    // QLabel's own decision: rich text when told so, or when told nothing and the text looks
    // like markup.
    const Qt::TextFormat format = label->textFormat();
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich)
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

QStringList MarkupSamples() {
    return {"<b>Gate</b>", "<font color=red size=7>Gate</font>", "<img src=\"Gate.png\">Gate",
            "<a href=\"http://192.168.1.99/\">Gate</a>"};
}

}  // namespace vs::test
