#pragma once
#include <QObject>
#include <QString>

// Windows hear here that another window changed a table, instead of reaching into each other.
// It stands in for the data layer's own announcement of its writes: once that exists, the
// listeners connect to it and this goes.
class TChangeNotice : public QObject {
    Q_OBJECT
public:
    static TChangeNotice& Instance();
    void Announce(const QString& table) { emit DataChanged(table); }

signals:
    void DataChanged(const QString& table);
};
