#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "base/TextFileCodec.h"  // DecodeWindows1252

// A language file's bytes as UTF-8: a byte-order mark picks UTF-8 or UTF-16 LE/BE,
// anything else is Windows-1252.
QByteArray DecodeLanguageFileBytes(const QByteArray& raw);

// One parsed language file; keys compare without letter case.
class LangFileData;

// Reads language files and keeps each parsed file while its size and modification time
// stay the same, so every lookup sees the file as it is on disk without re-reading it.
namespace LangFiles {
// The value of key in section, or nothing when the file, the section or the key is missing.
std::optional<QString> Value(const QString& path, const QString& section, const QString& key);
// The parsed file, or null when it does not exist or cannot be read.
std::shared_ptr<const LangFileData> Open(const QString& path);
// A file's bytes parsed; null when they are not a language file.
std::shared_ptr<const LangFileData> Parse(const QByteArray& raw);
std::optional<QString> Value(const LangFileData& file, const QString& section, const QString& key);
// How many times a file was actually read and parsed (tests and benchmarks watch this).
qint64 ReadCount();
// How long a file must stay unchanged before its cached copy is trusted (default 2 s).
void SetSettleTimeMs(qint64 ms);
void Clear();
}  // namespace LangFiles

// Splits text at ";" the way drop-down boxes and radio groups take their items: double quotes
// group an item ("" is a quote inside), and blanks outside quotes also separate items.
QStringList SplitDelimitedItems(const QString& text);
// List boxes keep blanks inside items: each item is quoted first, unless the text already
// holds quoted items.
QStringList SplitListBoxItems(const QString& text);
