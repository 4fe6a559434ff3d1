#pragma once
#include <QString>
#include <functional>

#include "data/Engine.h"

// One table's figures after a copy: both sides counted and summed, read back from each.
struct CopiedTable {
    QString table;
    qint64 sourceRows = 0, targetRows = 0;
    QString sourceChecksum, targetChecksum;
};

// Called after each batch: the table, rows copied of it so far, and its row count.
using CopyProgress = std::function<void(const QString& table, qint64 done, qint64 total)>;

// Copies every table from one database to another, on either engine, in one transaction on
// the target: the schema is made there when missing, a target holding rows is refused, and
// the row count and checksum of each table are compared before the commit. Throws DbError
// (or std::runtime_error when the target holds data or the figures differ); the target is
// then left as it was.
std::vector<CopiedTable> CopyDatabase(const Engine::Target& from, const Engine::Target& to, const CopyProgress& progress);
