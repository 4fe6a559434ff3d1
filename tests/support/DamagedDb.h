#pragma once
#include <QFile>
#include <QSqlDatabase>
#include <QUuid>
#include <gtest/gtest.h>

#include "data/Sql.h"

inline quint32 BigEndian32(const uchar* p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }

// Wipes the header of the second child page below a b-tree's root (or its right-most child,
// where new rows go), by plain file writes, so that SQLite reports the page as damaged.
// Returns the page number wiped.
inline quint32 DamageSecondChild(const QString& dbFile, const QString& btreeName, bool rightMost = false)
{
    quint32 root = 0, pageSize = 0;
    const QString conn = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(dbFile);
        EXPECT_TRUE(db.open());
        root = ScalarSql(db, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {btreeName}).toUInt();
        pageSize = ScalarSql(db, QStringLiteral("PRAGMA page_size")).toUInt();
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    QFile f(dbFile);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(qint64(root - 1) * pageSize);
    const QByteArray page = f.read(pageSize);
    const auto* p = reinterpret_cast<const uchar*>(page.constData());
    EXPECT_TRUE(p[0] == 0x05 || p[0] == 0x02) << "root must be an interior page";
    const quint32 cell = (quint32(p[12 + 2]) << 8) | p[12 + 3];  // second cell pointer
    const quint32 child = rightMost ? BigEndian32(p + 8)        // the right-most pointer
                                    : BigEndian32(p + cell);    // its left child page
    f.seek(qint64(child - 1) * pageSize);
    f.write(QByteArray(16, char(0xFF)));
    f.close();
    return child;
}

