/*
 * Walks a form's widget tree and collects one line of text per visible layout fault. LayoutFaults
 * starts Visit at the form; Visit checks the widget's own text through CheckText, then its
 * children's geometry against the parent's edge and against each other, and then calls itself for
 * each child. The text checks compare the width a text needs with the room the widget's style
 * leaves for it, so style sheets and fonts count. All of them append to the same fault list, which
 * CheckLayout turns into warnings and one test failure.
 */
#include "layout_check.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>

namespace vs::test {

namespace {

// The gap the item views keep between a cell's edge and its text, on each side.
int CellTextMargin(const QWidget *view) { return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1; }

// A widget without an object name appears as its class, for example <QLabel>, so that a path has
// no empty steps.
QString NameOf(const QWidget *w) {
    return w->objectName().isEmpty() ? QString("<%1>").arg(w->metaObject()->className()) : w->objectName();
}

QString Rect(const QRect &r) { return QString("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

QString Too(const QString &path, const QString &text, int needed, int room) {
    return QString("%1: \"%2\" needs %3 px, has %4").arg(path, text).arg(needed).arg(room);
}

// The ink of one line of text must fit the height of the room a widget gives it.
void CheckInkHeight(const QFontMetrics &fm, const QString &text, int room, const QString &path,
                    QStringList &faults) {
    // The tight rectangle covers only the pixels these characters draw, not the font's full line
    // height, so a low widget passes as long as its actual text fits.
    const int ink = fm.tightBoundingRect(text).height();
    if (ink > room)
        faults << QString("%1: \"%2\" is %3 px high, has %4").arg(path, text).arg(ink).arg(room);
}

void CheckLabel(const QLabel *label, const QString &path, QStringList &faults) {
    // A label that shows a pixmap has no text to measure.
    if (label->text().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull())
        return;
    const QRect room = label->contentsRect();
    if (label->wordWrap()) {
        // The height for the label's present width covers all wrapped lines: if they need 30 px
        // and the label is 20 px high, the last line is cut.
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height())
            faults << QString("%1: wrapped \"%2\" needs %3 px of height, has %4")
                          .arg(path, label->text())
                          .arg(needed)
                          .arg(label->height());
        return;
    }
    // The size hint includes the label's margins and frame, so it is compared with the full width
    // and not with the contents rectangle.
    const int needed = label->sizeHint().width();
    if (needed > label->width())
        faults << Too(path, label->text(), needed, label->width());
    // Markup would be measured as if its tags were drawn, and the ink check is for a single line,
    // so rich and multi-line texts are left out.
    if (!Qt::mightBeRichText(label->text()) && !label->text().contains('\n'))
        CheckInkHeight(label->fontMetrics(), label->text(), room.height(), path, faults);
}

void CheckButton(const QAbstractButton *button, const QString &path, QStringList &faults) {
    if (button->text().isEmpty())
        return;
    if (qobject_cast<const QCheckBox *>(button) != nullptr || qobject_cast<const QRadioButton *>(button) != nullptr) {
        // the size hint holds the indicator, the spacing and the text
        const int needed = button->sizeHint().width();
        if (needed > button->width())
            faults << Too(path, button->text(), needed, button->width());
        return;
    }
    // The widget's own initStyleOption is protected, so the option is filled by hand. The style
    // computes the room from it, inside the bevel and any style sheet padding.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // With TextShowMnemonic the ampersand that marks a shortcut takes no width: "&Open" is
    // measured as "Open".
    int needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
    // The 4 px stand for the gap between icon and text: a 40 px text with a 16 px icon needs 60
    // px.
    if (!button->icon().isNull())
        needed += button->iconSize().width() + 4;
    if (needed > room.width())
        faults << Too(path, button->text(), needed, room.width());
    CheckInkHeight(button->fontMetrics(), button->text(), room.height(), path, faults);
}

// A line edit scrolls a longer text; what a person reads is the part shown.
void CheckLineEdit(const QLineEdit *edit, const QString &path, QStringList &faults) {
    // displayText is what is drawn, so a password field is measured by its mask characters. An
    // empty field is skipped, whatever its placeholder.
    if (edit->displayText().isEmpty())
        return;
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    room = room.marginsRemoved(edit->textMargins());
    const int kHorizontalMargin = 2;  // the line edit's own inset of its text
    // The inset counts on both sides and the text cursor needs its own width: with 100 px of room
    // and a 1 px cursor, 95 px are left for text.
    const int available = room.width() - 2 * kHorizontalMargin - edit->style()->pixelMetric(QStyle::PM_TextCursorWidth);
    const int needed = edit->fontMetrics().horizontalAdvance(edit->displayText());
    if (needed > available)
        faults << Too(path, edit->displayText(), needed, available);
}

void CheckComboBox(const QComboBox *combo, const QString &path, QStringList &faults) {
    if (combo->currentText().isEmpty() || combo->isEditable())
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.frame = combo->hasFrame();
    option.currentText = combo->currentText();
    option.subControls = QStyle::SC_All;
    // The edit field is the part of the box beside the drop-down arrow, so text running under the
    // arrow counts as a fault.
    const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    int needed = combo->fontMetrics().horizontalAdvance(combo->currentText());
    if (!combo->itemIcon(combo->currentIndex()).isNull())
        needed += combo->iconSize().width() + 4;
    if (needed > room.width())
        faults << Too(path, combo->currentText(), needed, room.width());
}

void CheckTableCells(const QTableWidget *table, const QString &path, QStringList &faults) {
    const int margin = CellTextMargin(table);
    for (int column = 0; column < table->columnCount(); ++column) {
        if (table->isColumnHidden(column))
            continue;
        // The grid line takes one pixel of the column. With an 80 px column, a shown grid and a
        // margin of 3, a 73 px text just fits (73 + 6 = 79) and a 74 px text is a fault.
        const int width = table->columnWidth(column) - (table->showGrid() ? 1 : 0);
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem *item = table->item(row, column);
            // A cell that holds a widget is skipped here, because the widget is a child of the
            // table's viewport and Visit reaches it there.
            if (item == nullptr || item->text().isEmpty() || table->isRowHidden(row) ||
                table->cellWidget(row, column) != nullptr)
                continue;
            // An item's own font, bold for instance, overrides the table's and changes the width.
            const QVariant font = item->data(Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : table->font());
            const int needed = metrics.horizontalAdvance(item->text()) + 2 * margin;
            if (needed > width)
                faults << Too(QString("%1 cell (%2,%3)").arg(path).arg(row).arg(column), item->text(), needed, width);
        }
    }
}

void CheckText(const QWidget *w, const QString &path, QStringList &faults) {
    if (auto *label = qobject_cast<const QLabel *>(w))
        CheckLabel(label, path, faults);
    else if (auto *button = qobject_cast<const QAbstractButton *>(w))
        CheckButton(button, path, faults);
    else if (auto *edit = qobject_cast<const QLineEdit *>(w))
        CheckLineEdit(edit, path, faults);
    else if (auto *combo = qobject_cast<const QComboBox *>(w))
        CheckComboBox(combo, path, faults);
    else if (auto *table = qobject_cast<const QTableWidget *>(w))
        CheckTableCells(table, path, faults);
}

// The content of a scroll area's viewport moves under it by design.
bool Scrolls(const QWidget *parent) {
    return parent->parentWidget() != nullptr && qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) &&
           static_cast<const QAbstractScrollArea *>(parent->parentWidget())->viewport() == parent;
}

// Overlaps made on purpose: a size grip lies in its window's corner over whatever is there,
// and native windows (a video surface and the buttons floating over the picture) are
// stacked by the window system.
bool MayOverlap(const QWidget *a, const QWidget *b) {
    if (qobject_cast<const QSizeGrip *>(a) != nullptr || qobject_cast<const QSizeGrip *>(b) != nullptr)
        return true;
    return a->testAttribute(Qt::WA_NativeWindow) && b->testAttribute(Qt::WA_NativeWindow);
}

void Visit(const QWidget *w, const QString &path, QStringList &faults) {
    CheckText(w, path, faults);
    // a combo box's line edit and a spin box's are the box itself
    if (qobject_cast<const QComboBox *>(w) != nullptr)
        return;
    QList<const QWidget *> shown;
    for (const QObject *object : w->children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        // Child windows such as dialogs have their geometry in screen coordinates, so comparing it
        // with the siblings' would mean nothing. Widgets without an area show nothing.
        if (child == nullptr || child->isWindow() || child->isHidden() || child->width() <= 0 || child->height() <= 0)
            continue;
        shown << child;
    }
    // Scrolling content is excused only from the edge check; siblings inside a viewport must still
    // not overlap.
    const bool scrolls = Scrolls(w);
    for (int i = 0; i < shown.size(); ++i) {
        const QWidget *child = shown[i];
        const QString childPath = path + "/" + NameOf(child);
        // Both rectangles are in the parent's coordinates: a child at x 90 that is 20 px wide
        // sticks out of a parent 100 px wide.
        if (!scrolls && !w->rect().contains(child->geometry()))
            faults << QString("%1 %2 is cut by the edge of %3 %4")
                          .arg(childPath, Rect(child->geometry()), NameOf(w), Rect(w->rect()));
        // Starting at i + 1 reports each overlapping pair once. Widgets that merely touch, one
        // ending where the next begins, do not intersect.
        for (int j = i + 1; j < shown.size(); ++j)
            if (child->geometry().intersects(shown[j]->geometry()) && !MayOverlap(child, shown[j]))
                faults << QString("%1 %2 overlaps %3 %4")
                              .arg(childPath, Rect(child->geometry()), NameOf(shown[j]), Rect(shown[j]->geometry()));
        Visit(child, childPath, faults);
    }
}

}  // namespace

QStringList LayoutFaults(const QWidget *form) {
    QStringList faults;
    Visit(form, NameOf(form), faults);
    return faults;
}

bool CheckLayout(const QWidget *form, const QString &what) {
    const QStringList faults = LayoutFaults(form);
    if (faults.isEmpty())
        return true;
    // one warning a fault: a failure's message is cut short
    for (const QString &fault : faults)
        qWarning("layout fault in %s: %s", qPrintable(what), qPrintable(fault));
    const QString text = QString("%1 layout faults in %2 (warnings above)").arg(faults.size()).arg(what);
    // qVerify is called directly because the QVERIFY macro contains a bare return, which does not
    // compile in a function returning bool. The failure is located in this file, so the text has
    // to name the form's state.
    return QTest::qVerify(false, "LayoutFaults(form).isEmpty()", qPrintable(text), __FILE__, __LINE__);
}

}  // namespace vs::test
