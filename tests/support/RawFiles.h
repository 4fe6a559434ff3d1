#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include "base/AtomicFile.h"

// Bytes of a file as the test finds them; "<unreadable>" stands out in a failure message.
inline QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Puts exact bytes in place, damaged ones included.
inline void Put(const QString& file, const QByteArray& bytes)
{
    const AtomicFile::Result r = AtomicFile::Write(file, bytes);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
}
