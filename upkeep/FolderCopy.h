#pragma once
#include <QString>

// Copies every file of a data folder into another folder (made when missing), the first file
// that fails ending the copy. Each file is written under a temporary name and renamed into place
// only when whole, so a failure never leaves a half database where a later look would take it for
// one. The folder's SQLite database is copied as it stands under one read transaction (others may
// go on writing); its journal files are not copied. Empty error on success, else it names the file.
QString CopyDataFolder(const QString& from, const QString& to);
