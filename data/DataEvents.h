#pragma once
#include <QList>
#include <QObject>
#include <QString>

// Tells whoever listens that rows were written, once the write is committed (never for a
// write that rolled back). Windows and the clock refresh from it instead of calling each
// other. One object for the whole process: a listener made before the database session is
// opened, or kept across a reconnect, still hears every change.
class TDataEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // table: the table's name as the schema spells it ("TimeHist", "Clients" ...);
    // ids: the changed rows' integer keys where the table has them, empty when not known.
    void DataChanged(const QString& table, const QList<qint64>& ids);
};

TDataEvents& DataEvents();

// Called by the storage files right after a commit.
void NotifyDataChanged(const QString& table, const QList<qint64>& ids = {});
