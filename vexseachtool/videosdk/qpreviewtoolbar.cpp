/*
 * Builds its buttons from a table and swaps the two halves of a pair on a click. InitUI puts both
 * buttons of a pair in the same rectangle and adds them to one group, whose id signal leads to
 * OnButtonClicked. That slot shows the partner, hides the button named by the id and then emits
 * the id. The bar switches no sound itself.
 */
#include "qpreviewtoolbar.h"

#include <QButtonGroup>
#include <QPushButton>

#include "resourcesdir.h"

namespace {

const char kButtonStyle[] =
    "QPushButton{border-image: url(%1);}QPushButton:hover{border-image: url(%2);}"
    "QPushButton:pressed{border-image: url(%3);}";

struct ToolButtonEntry {
    eToolButtonType id;
    const char *normal;
    const char *hover;
    QRect geometry;
    bool shown;
};

// The order must match the members array in InitUI, which stores button i in the i-th pointer. The
// bar starts with the two close buttons showing.
const ToolButtonEntry kButtons[] = {
    {TOOL_BUTTON_OPEN_AUDIO, "/Logo/openaudio_normal.png", "/Logo/openaudio_hover.png", QRect(8, 2, 20, 20), false},
    {TOOL_BUTTON_CLOSE_AUDIO, "/Logo/closeaudio_normal.png", "/Logo/closeaudio_hover.png", QRect(8, 2, 20, 20), true},
    {TOOL_BUTTON_OPEN_TALK, "/Logo/opentalk_normal.png", "/Logo/opentalk_hover.png", QRect(36, 2, 20, 20), false},
    {TOOL_BUTTON_CLOSE_TALK, "/Logo/closetalk_normal.png", "/Logo/closetalk_hover.png", QRect(36, 2, 20, 20), true},
};

}  // namespace

QPreviewToolBar::QPreviewToolBar(QWidget *parent) : QWidget(parent, Qt::WindowFlags()) { InitUI(); }

void QPreviewToolBar::InitUI() {
    m_pGroup = new QButtonGroup(this);
    m_pGroup->setExclusive(true);
    connect(m_pGroup, &QButtonGroup::idClicked, this, &QPreviewToolBar::OnButtonClicked);
    QPushButton **members[] = {&m_pOpenAudio, &m_pCloseAudio, &m_pOpenTalk, &m_pCloseTalk};
    const QString dir = GetResourcesDirectory();
    for (int i = 0; i < 4; ++i) {
        const ToolButtonEntry &entry = kButtons[i];
        auto *button = new QPushButton(this);
        // Pressed reuses the hover picture. Passing the three paths in one arg call keeps a
        // percent sign in the directory from being taken for a marker.
        button->setStyleSheet(
            QString(kButtonStyle).arg(dir + entry.normal, dir + entry.hover, dir + entry.hover));
        button->setGeometry(entry.geometry);
        button->setVisible(entry.shown);
        m_pGroup->addButton(button, entry.id);
        *members[i] = button;
    }
}

// Gives null for an id that is not in the group.
QPushButton *QPreviewToolBar::Button(eToolButtonType type) const {
    return qobject_cast<QPushButton *>(m_pGroup->button(type));
}

void QPreviewToolBar::OnButtonClicked(int type) {
    switch (type) {
    case TOOL_BUTTON_OPEN_AUDIO:
        m_pCloseAudio->show();
        m_pOpenAudio->hide();
        break;
    case TOOL_BUTTON_CLOSE_AUDIO:
        m_pOpenAudio->show();
        m_pCloseAudio->hide();
        break;
    case TOOL_BUTTON_OPEN_TALK:
        m_pCloseTalk->show();
        m_pOpenTalk->hide();
        break;
    case TOOL_BUTTON_CLOSE_TALK:
        m_pOpenTalk->show();
        m_pCloseTalk->hide();
        break;
    default:
        break;
    }
    // Sent after the swap, so a directly connected slot already finds the partner button showing.
    emit SendButtonClicked(static_cast<eToolButtonType>(type));
}
