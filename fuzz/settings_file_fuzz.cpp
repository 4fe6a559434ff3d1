// libFuzzer target for the settings-file reader and the typed values read from it.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "settings/IniFile.h"

// Runs of the settings reader on arbitrary bytes; only crashes count, since no value read or
// written is checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The contents come from LoadData; bytes it refuses end the run before any value is read.
    IniFile ini(QStringLiteral("/nonexistent/fuzz.ini"));
    if (!ini.LoadData(raw))
        return 0;
    // Each section, the empty name included, is asked for each key through all four typed readers,
    // so the input reaches the integer, boolean and float conversions as well as plain strings.
    for (const char* section : {"Options", "Defaults", "Locks", "MailOptions", ""}) {
        const QString s = QString::fromLatin1(section);
        for (const char* key : {"Config", "DataPath", "Language", "SMTPPort", "a"}) {
            const QString k = QString::fromLatin1(key);
            ini.ReadString(s, k, {});
            ini.ReadInteger(s, k, 0);
            ini.ReadBool(s, k, false);
            ini.ReadFloat(s, k, 0);
        }
    }
    // Writes up to the first 64 input bytes back as a value and then deletes a key.
    ini.WriteString(QStringLiteral("Options"), QStringLiteral("Language"), QString::fromUtf8(raw.left(64)));
    ini.DeleteKey(QStringLiteral("Locks"), QStringLiteral("Config"));
    return 0;
}
