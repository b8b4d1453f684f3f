/*
 * Builds one message from a fixed explanation, the lock file's path, a sentence chosen by the
 * folder's fault and a hint about XDG_RUNTIME_DIR, then shows it in a modal box. The texts are
 * looked up in the context "LockFailure", so translations must use that same context.
 */
#include "lockfailure.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// There is no default case, so a compiler that checks enum switches can point out a newly added
// fault. A value outside the enum gives an empty sentence.
QString Reason(PrivateDirFault fault) {
    switch (fault) {
    case PrivateDirFault::NONE:
        return QCoreApplication::translate("LockFailure", "The lock file cannot be written in its folder.");
    case PrivateDirFault::MISSING:
        return QCoreApplication::translate("LockFailure", "Its folder does not exist and cannot be made.");
    case PrivateDirFault::NOT_A_FOLDER:
        return QCoreApplication::translate("LockFailure", "Its folder is a file or a link, not a folder.");
    case PrivateDirFault::OTHER_OWNER:
        return QCoreApplication::translate("LockFailure", "Its folder belongs to another user.");
    case PrivateDirFault::OPEN_TO_OTHERS:
        return QCoreApplication::translate("LockFailure", "Other users can open its folder.");
    case PrivateDirFault::REPLACEABLE:
        return QCoreApplication::translate("LockFailure", "A folder above its folder can be changed by other users.");
    }
    return QString();
}

}  // namespace

void ShowLockFailure(const QString &lockPath, PrivateDirFault fault) {
    // The path is filled into its own line before the pieces are joined, so a "%1" inside the path
    // is not replaced by a later arg().
    const QString text =
        QCoreApplication::translate("LockFailure", "The program cannot start: the lock file that keeps it to one "
                                                   "running copy per user cannot be made.") +
        "\n\n" + QCoreApplication::translate("LockFailure", "Lock file: %1").arg(lockPath) + "\n" + Reason(fault) +
        "\n\n" +
        QCoreApplication::translate("LockFailure", "XDG_RUNTIME_DIR may name another folder that only you can open.");
    QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("LockFailure", "VexSeachTool"), text);
    box.setObjectName("lockFailureBox");
    // The path comes from the environment: shown as it is, never read as markup. (The
    // box's informative text would be read as markup, links opened: it is not used.)
    box.setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(QCoreApplication::translate("LockFailure", "OK"), QMessageBox::AcceptRole);
    ok->setObjectName("pushButton_OK");
    // Makes Enter close the box.
    box.setDefaultButton(ok);
    // Blocks in its own event loop until the box is closed, so a QApplication must already exist.
    // The box and its button are destroyed on return.
    box.exec();
}
