#pragma once
#include <QString>
#include <QStringList>

#include "data/SqlScriptText.h"

// Runs a file's text as one statement / as a script, in one transaction; missing file: nothing.
// Throws DbError on failure after rolling back.
void RunSqlFile(const QString& fileName);
void RunSqlScriptFile(const QString& fileName);
