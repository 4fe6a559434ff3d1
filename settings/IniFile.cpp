/*
 * Wraps one SimpleIni document for a settings file. Load fills it from disk through AtomicFile,
 * the Read and Write methods query or change it in memory, and Save turns it back into text and
 * replaces the file through AtomicFile. m_loaded keeps the bytes last read or written, so Save can
 * leave the disk alone when the new text matches them. Integers and booleans are stored as decimal
 * text and reals in the user's number format. A value that does not parse reads back as the
 * caller's default.
 */
#include "settings/IniFile.h"

#include "base/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
// The parser is compiled in here rather than loaded as one more library at every start.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <stdexcept>

// Lets IniFile.h forward-declare this holder, so the SimpleIni header is included only here.
class CSimpleIniA_Holder {
public:
    // UTF-8 text, one value per key, no multi-line values.
    CSimpleIniA ini{true, false, false};
};

IniFile::IniFile(QString path, AtomicFile::Access access)
    : m_path(std::move(path)), m_ini(std::make_unique<CSimpleIniA_Holder>()), m_access(access)
{
    // Writes "key=value" with no blanks around the equals sign.
    m_ini->ini.SetSpaces(false);
}

IniFile::~IniFile() = default;

bool IniFile::Exists() const { return QFileInfo::exists(m_path); }

void IniFile::Load()
{
    // Cleared first, so a missing file leaves an empty document and no remembered bytes, never the
    // previous contents.
    m_ini->ini.Reset();
    m_loaded.reset();
    QByteArray data;
    QString err;
    bool exists = false;
    // A missing file is not an error here: Read reports it through exists instead.
    if (!AtomicFile::Read(m_path, &data, &err, &exists))
        throw std::runtime_error(err.toStdString());
    if (!exists)
        return;
    // Remembered before parsing, so Save compares against exactly the bytes the disk held.
    m_loaded = data;
    if (!LoadData(data))
        throw std::runtime_error(QStringLiteral("Cannot read file \"%1\".").arg(m_path).toStdString());
}

bool IniFile::LoadData(const QByteArray& data)
{
    m_ini->ini.Reset();
    // The document is reset first so old keys never mix with the new data; SimpleIni reports
    // failure as a negative code.
    return m_ini->ini.LoadData(data.constData(), static_cast<size_t>(data.size())) >= 0;
}

void IniFile::Save()
{
    std::string out;
    // false: the text gets no UTF-8 byte-order mark.
    if (m_ini->ini.Save(out, false) < 0)
        throw std::runtime_error(QStringLiteral("Cannot write file \"%1\".").arg(m_path).toStdString());
    const QByteArray bytes(out.data(), static_cast<qsizetype>(out.size()));
    // Nothing changed since the file was read: leave it (and the disk) alone.
    if (m_loaded && *m_loaded == bytes && Exists())
        return;
    // Two copies saving at once each write their own temporary file, the last rename wins.
    if (const auto r = AtomicFile::Write(m_path, bytes, m_access); !r)
        throw std::runtime_error(r.error.toStdString());
    // After a successful write the new bytes become the baseline, so a second Save with no changes
    // does not touch the file.
    m_loaded = bytes;
}

bool IniFile::HasKey(const QString& section, const QString& key) const
{
    // The nullptr default tells an absent key apart from a key whose value is empty.
    return m_ini->ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr) != nullptr;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const char* v = m_ini->ini.GetValue(section.toUtf8().constData(), key.toUtf8().constData(), nullptr);
    // A key that is present with an empty value returns empty text, not def.
    return v ? QString::fromUtf8(v) : def;
}

bool TextToInteger(const QString& text, int* out)
{
    bool ok = false;
    // Blanks around the number are allowed; "1.5", "abc", empty text or a number outside int all
    // fail and leave *out unchanged.
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        *out = v;
    return ok;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    int v = 0;
    if (!HasKey(section, key) || !TextToInteger(ReadString(section, key, {}), &v))
        return def;
    // Any nonzero integer is true, e.g. "2" or "-1"; text such as "true" does not parse and gives
    // def.
    return v != 0;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    int v = 0;
    if (!HasKey(section, key) || !TextToInteger(ReadString(section, key, {}), &v))
        return def;
    return v;
}

QString FloatToLocaleText(double v)
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    // No group separator and the fewest digits that read back as the same double, e.g. 1234.5
    // becomes "1234,5" under a comma-decimal locale, never "1.234,5".
    return loc.toString(v, 'g', QLocale::FloatingPointShortest);
}

bool LocaleTextToFloat(const QString& text, double* out)
{
    QLocale loc;
    bool ok = false;
    // Parsed with the current default locale, the same one FloatToLocaleText writes with.
    const double v = loc.toDouble(text.trimmed(), &ok);
    if (ok)
        *out = v;
    return ok;
}

double IniFile::ReadFloat(const QString& section, const QString& key, double def) const
{
    double v = 0;
    if (!HasKey(section, key) || !LocaleTextToFloat(ReadString(section, key, {}), &v))
        return def;
    return v;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    m_ini->ini.SetValue(section.toUtf8().constData(), key.toUtf8().constData(), value.toUtf8().constData());
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    // Stored as "1" or "0", which ReadBool reads back through TextToInteger.
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    WriteString(section, key, FloatToLocaleText(value));
}

void IniFile::DeleteKey(const QString& section, const QString& key)
{
    // Removes only this key; the section itself stays.
    m_ini->ini.Delete(section.toUtf8().constData(), key.toUtf8().constData());
}
