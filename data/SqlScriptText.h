#pragma once
#include <QString>
#include <QStringList>

// Splits a script into statements at ";" outside quotes, brackets and comments.
QStringList SplitSqlScript(const QString& script);
