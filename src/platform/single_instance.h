// One copy of the program per user: a second launch asks the running copy to
// come forward and ends.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace platform {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString key, QObject *parent = nullptr);
    // True when this is the only running copy (it then listens for later ones);
    // false when another copy answered and was asked to come forward.
    bool claim();

signals:
    void raiseRequested();

private:
    QString key_;
    QLocalServer server_;
};

// The key for this user's copies of the program.
QString instanceKey();

}  // namespace platform
