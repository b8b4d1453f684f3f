// Precompiled for the program's QtCore libraries: the Qt containers and objects nearly
// every source includes. Each source still includes what it uses.
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <string>
#include <vector>
