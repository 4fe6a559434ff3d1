#pragma once
#include <QString>
#include <QStringList>

#include "data/SqlScriptText.h"

// Runs a file's text as one statement / as a script, in one transaction; missing file: nothing.
// Throws DbError on failure after rolling back; failedStatement then gets the statement that
// failed.
void RunSqlFile(const QString& fileName, QString* failedStatement = nullptr);
void RunSqlScriptFile(const QString& fileName, QString* failedStatement = nullptr);
