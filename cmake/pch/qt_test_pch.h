// Precompiled for every Qt Test program of the windows: Qt Test (with QtCore) and the
// widgets most tests drive. Each test still includes what it uses.
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>
