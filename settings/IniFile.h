#pragma once
#include <QString>
#include <QByteArray>
#include <memory>
#include <optional>

#include "base/AtomicFile.h"

class CSimpleIniA_Holder;

// One INI file read whole and written whole, so that keys kept by other code survive a save.
// Section and key names compare without letter case.
class IniFile {
public:
    explicit IniFile(QString path, AtomicFile::Access access = AtomicFile::Access::FromFolder);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Throws std::runtime_error when the file exists but cannot be read.
    void Load();
    // Reads settings from bytes instead of the file; false when they do not parse.
    bool LoadData(const QByteArray& data);
    // Throws std::runtime_error naming the file when it cannot be written; the old file stays.
    void Save();
    bool Exists() const;
    const QString& Path() const { return m_path; }

    bool HasKey(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    double ReadFloat(const QString& section, const QString& key, double def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteFloat(const QString& section, const QString& key, double value);
    void DeleteKey(const QString& section, const QString& key);

private:
    QString m_path;
    std::unique_ptr<CSimpleIniA_Holder> m_ini;
    AtomicFile::Access m_access;
    std::optional<QByteArray> m_loaded;  // the file's bytes as last read
};

// Reals in the user's number format, shortest text that reads back the same.
QString FloatToLocaleText(double v);
bool LocaleTextToFloat(const QString& text, double* out);
// Whole decimal text only ("12", "-3"); anything else fails.
bool TextToInteger(const QString& text, int* out);
