/*
 * Turns language files into case-folded hash tables and caches them per path behind one mutex.
 * Open stats the file and returns the cached table while the stamp (device, inode, size and both
 * times) matches and the entry has settled. Otherwise it reads, stats again, parses and stores the
 * file. Bytes are first turned into UTF-8 by their byte-order mark, so one INI parser serves every
 * encoding. The same file holds the item splitters that drop-down, radio and list boxes use for
 * their text.
 */
#include "settings/LangFile.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>
// The parser is compiled in here rather than loaded as one more library at every start.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <atomic>
#include <sys/stat.h>
#include <time.h>

QByteArray DecodeLanguageFileBytes(const QByteArray& raw)
{
    // UTF-8 mark: only the three mark bytes are dropped, the rest is already UTF-8.
    if (raw.startsWith("\xEF\xBB\xBF"))
        return raw.mid(3);
    const bool le = raw.startsWith("\xFF\xFE"), be = raw.startsWith("\xFE\xFF");
    if (le || be) {
        // The mark picks the byte order; decoding starts after its two bytes.
        QStringDecoder dec(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        const QString text = dec.decode(raw.mid(2));
        return text.toUtf8();
    }
    // No mark: each byte is read as Windows-1252.
    return DecodeWindows1252(raw).toUtf8();
}

class LangFileData {
public:
    // Both levels are case-folded when parsed, so Value folds its arguments and finds "Messages"
    // and "MESSAGES" alike.
    QHash<QString, QHash<QString, QString>> sections;  // folded section -> folded key -> value
};

namespace {

// Device and inode notice a file replaced by a rename; size and the two nanosecond times notice
// edits in place.
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    qint64 size = -1;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

struct CacheEntry {
    FileStamp stamp;
    bool trusted = false;  // false while the file is so new that a rewrite could keep its stamp
    std::shared_ptr<const LangFileData> data;
};

QMutex g_mutex;
QHash<QString, CacheEntry> g_cache;
std::atomic<qint64> g_reads{0};
// When the cache is full and a new path arrives, the whole cache is emptied rather than one entry
// evicted.
constexpr int kMaxCachedFiles = 8;
// File times tick coarsely (a second on some file systems); a file changed this recently may
// change again without a new stamp, so it is not trusted yet.
std::atomic<qint64> g_settleNs{2'000'000'000};

bool StatFile(const QString& path, FileStamp* s)
{
    struct stat st {};
    // Folders and other non-regular files count as missing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    s->dev = st.st_dev;
    s->ino = st.st_ino;
    s->size = st.st_size;
    // Nanoseconds since the epoch, e.g. 5 s and 250 ns become 5000000250.
    s->mtimeNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    s->ctimeNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return true;
}

std::shared_ptr<const LangFileData> ParseBytes(const QByteArray& raw)
{
    const QByteArray utf8 = DecodeLanguageFileBytes(raw);
    // The same settings as IniFile: UTF-8, one value per key, no multi-line values.
    CSimpleIniA ini(true, false, false);
    if (ini.LoadData(utf8.constData(), static_cast<size_t>(utf8.size())) < 0)
        return nullptr;
    auto data = std::make_shared<LangFileData>();
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto& sec : sections) {
        auto& target = data->sections[QString::fromUtf8(sec.pItem).toCaseFolded()];
        CSimpleIniA::TNamesDepend keys;
        ini.GetAllKeys(sec.pItem, keys);
        for (const auto& key : keys) {
            const char* v = ini.GetValue(sec.pItem, key.pItem, nullptr);
            // A missing value is stored as empty text, which TranslateText treats like an absent
            // key.
            target.insert(QString::fromUtf8(key.pItem).toCaseFolded(), v ? QString::fromUtf8(v) : QString());
        }
    }
    return data;
}

}  // namespace

namespace LangFiles {

std::shared_ptr<const LangFileData> Parse(const QByteArray& raw) { return ParseBytes(raw); }

std::shared_ptr<const LangFileData> Open(const QString& path)
{
    // An empty path returns before the lock is taken and never touches the cache.
    if (path.isEmpty())
        return nullptr;
    FileStamp stamp;
    // The lock covers stat, read and parse, so concurrent callers wait instead of reading the same
    // file twice.
    QMutexLocker lock(&g_mutex);
    // A vanished file drops its entry, so a later file at the same path is read fresh.
    if (!StatFile(path, &stamp)) {
        g_cache.remove(path);
        return nullptr;
    }
    auto it = g_cache.find(path);
    // An untrusted entry is never served; it is read again on every call until it settles.
    if (it != g_cache.end() && it->trusted && it->stamp == stamp)
        return it->data;

    QFile f(path);
    // An unreadable file returns null but leaves any older entry in place.
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray raw = f.readAll();
    f.close();
    ++g_reads;
    FileStamp after;
    // Stated again after the read, so a change made during the read shows up as a different stamp.
    if (!StatFile(path, &after))
        return nullptr;
    CacheEntry e;
    e.stamp = after;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nowNs = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    // Trusted only if the file did not change while it was read and is not brand new.
    const qint64 settle = g_settleNs.load();
    // With the 2 s default, a file written 0.5 s before the read is cached untrusted; the first
    // Open 2 s after its last change reads it again and marks it trusted. A stamp that differs
    // before and after the read also stays untrusted.
    e.trusted = after == stamp && nowNs - after.mtimeNs >= settle && nowNs - after.ctimeNs >= settle;
    // A file that does not parse is cached with null data, so callers get null until it changes.
    e.data = Parse(raw);
    // Only a new path can empty the cache; replacing the entry of a path already cached never
    // does.
    if (g_cache.size() >= kMaxCachedFiles && !g_cache.contains(path))
        g_cache.clear();
    g_cache.insert(path, e);
    return e.data;
}

std::optional<QString> Value(const LangFileData& file, const QString& section, const QString& key)
{
    // Folded the same way as the names ParseBytes stored.
    const auto sec = file.sections.constFind(section.toCaseFolded());
    if (sec == file.sections.constEnd())
        return std::nullopt;
    const auto v = sec->constFind(key.toCaseFolded());
    if (v == sec->constEnd())
        return std::nullopt;
    return *v;
}

std::optional<QString> Value(const QString& path, const QString& section, const QString& key)
{
    // Each lookup goes through Open, so the file is stated on every call even when cached.
    const auto file = Open(path);
    if (!file)
        return std::nullopt;
    return Value(*file, section, key);
}

qint64 ReadCount() { return g_reads.load(); }

// Milliseconds to nanoseconds; 0 trusts a file as soon as its stamp holds still across one read.
void SetSettleTimeMs(qint64 ms) { g_settleNs = ms * 1'000'000; }

void Clear()
{
    QMutexLocker lock(&g_mutex);
    // Drops every entry; the read counter keeps its count.
    g_cache.clear();
}

}  // namespace LangFiles

// Example: ` a; "b c" ;"x""y";` gives "a", "b c", `x"y` and a final empty item. Unquoted "a b"
// gives two items. Empty text gives an empty list, while ";" alone gives two empty items.
QStringList SplitDelimitedItems(const QString& text)
{
    QStringList out;
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    // Control characters count as blanks, NUL included: every character is then consumed by
    // one of the branches below, so the split always moves on.
    auto blank = [&](const QChar* q) { return q < end && q->unicode() <= 32; };
    while (blank(p))
        ++p;
    while (p < end) {
        QString item;
        if (*p == QLatin1Char('"')) {
            ++p;
            while (p < end) {
                if (*p == QLatin1Char('"')) {
                    // A doubled quote inside quotes is one literal quote; a quote left open takes
                    // the rest of the text.
                    if (p + 1 < end && p[1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += *p++;
            }
        } else {
            const QChar* start = p;
            // Stops at a blank or ";", so an unquoted item never holds either.
            while (p < end && p->unicode() > 32 && *p != QLatin1Char(';'))
                ++p;
            item = QString(start, p - start);
        }
        out << item;
        while (blank(p))
            ++p;
        if (p < end && *p == QLatin1Char(';')) {
            // Only a ";" that is the very last character adds an empty last item: "a;" gives "a"
            // and "", but "a; " gives just "a".
            if (p + 1 == end)
                out << QString();
            do
                ++p;
            while (blank(p));
        }
    }
    return out;
}

QStringList SplitListBoxItems(const QString& text)
{
    // Text that already holds `";"` is split as quoted items, as it stands.
    if (text.contains(QLatin1String("\";\"")))
        return SplitDelimitedItems(text);
    QString quoted = text;
    // Example: `a b;c` becomes `"a b";"c"`, which splits into "a b" and "c", keeping the inner
    // blank.
    quoted.replace(QLatin1Char(';'), QLatin1String("\";\""));
    return SplitDelimitedItems(QLatin1Char('"') + quoted + QLatin1Char('"'));
}
