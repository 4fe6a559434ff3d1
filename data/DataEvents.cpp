/*
 * Keeps one process-wide event object and emits its change signal.
 */
#include "data/DataEvents.h"

TDataEvents& DataEvents()
{
    static TDataEvents events;
    return events;
}

void NotifyDataChanged(const QString& table, const QList<qint64>& ids) { emit DataEvents().DataChanged(table, ids); }
