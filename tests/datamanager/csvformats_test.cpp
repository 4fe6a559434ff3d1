/*
 * Tests the CSV format helpers. DetectFormats narrows candidate date orders and time formats from
 * sample lines. GuessFieldDelimiter names a separator. BuildDateFormat and BuildTimeFormat widen a
 * chosen candidate into a format string, and DateOrderOfFormat reduces a format back to an order.
 * Most tests are table-driven, pairing inputs with expected results. The last test reads fixture
 * files through the text codec, so detection sees the lines as a user's file would give them.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "base/DelimitedText.h"
#include "base/TextFileCodec.h"
#include "datamanager/CsvFormats.h"

namespace {
// The six orderings of D, M and Y, in the order the tests expect DetectFormats to leave them when
// no value rules any out.
const QStringList kAllDates{"MDY", "YMD", "DMY", "DYM", "MYD", "YDM"};
// Taken from a default FormatCandidates, so a case that rules no time format out must compare
// equal to the full starting list, whatever it holds.
const QStringList kAllTimes = FormatCandidates().timeFormats;

// Uses a comma delimiter, so each example value is one line with a single field unless it holds a
// comma itself.
FormatCandidates Detect(const QStringList& values)
{
    return DetectFormats(values, u',');
}

// HOURVANE_TEST_DATA is pasted to the path by literal concatenation. A failed open only records a
// failure and returns lines from empty data, so the caller's ASSERT on a non-empty result is what
// stops that case.
QStringList FixtureLines(const char* name)
{
    QFile f(QStringLiteral(HOURVANE_TEST_DATA "/csv/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    const QByteArray data = f.readAll();
    // The encoding is detected from the raw bytes before decoding, so files in other encodings
    // reach DelimitedTextLines as ordinary text.
    return DelimitedTextLines(DecodeText(data, DetectTextEncoding(data)));
}
}  // namespace

TEST(DetectFormats, ExamplesLeaveTheExpectedOrderAndFormat)
{
    struct Case {
        QStringList values;
        QStringList dates;
        QStringList times;
        QString dateDelimiter;
        bool leadingZeros;
    };
    // Each case gives the values, then the orders, formats, date delimiter and leading-zero flag
    // left after all values are read. For example, "3/4/2020" leaves MDY and DMY, since 2020 can
    // only be the year; "13/4/2020" then drops MDY because 13 is no month. "13/13/2020" fits no
    // order and leaves the list empty.
    const Case cases[] = {
        {{"8:05"}, kAllDates, {"h:m"}, "", false},
        {{"8:05 AM"}, kAllDates, {"h:m ampm"}, "", false},
        {{"08:05:03.120"}, kAllDates, {"h:m:s.z"}, ":", true},
        {{"3/4/2020", "13/4/2020"}, {"DMY"}, kAllTimes, "/", false},
        {{"2020-12-31"}, {"YMD"}, kAllTimes, "-", false},
        {{"125.50"}, kAllDates, kAllTimes, "", false},
        {{"1.5.2"}, kAllDates, {"h:m:s"}, ".", false},
        // A time with seconds reads as a date too: the last one analysed proposes ":".
        {{"2020-12-31", "08:05:03"}, {"YMD"}, {"h:m:s"}, ":", false},
        {{"ann", "P1"}, kAllDates, kAllTimes, "", false},
        {{"12/31/2020 08:00 PM"}, {"MDY"}, {"h:m ampm"}, "/", false},
        {{"13/13/2020"}, {}, kAllTimes, "/", false},
    };
    // Every expectation carries the values joined by '|', so a failure names its case.
    for (const Case& c : cases) {
        const FormatCandidates f = Detect(c.values);
        EXPECT_EQ(f.dateOrders, c.dates) << c.values.join(u'|').toStdString();
        EXPECT_EQ(f.timeFormats, c.times) << c.values.join(u'|').toStdString();
        EXPECT_EQ(f.dateDelimiter, c.dateDelimiter) << c.values.join(u'|').toStdString();
        EXPECT_EQ(f.leadingZerosInTimes, c.leadingZeros) << c.values.join(u'|').toStdString();
    }
}

// After the first line, one order and one format remain, so "x" and the impossible "13/13/2020"
// are never read and cannot empty the lists.
TEST(DetectFormats, StopsOnceOneOrderAndOneFormatRemain)
{
    // The third line would rule out every order; detection has stopped before it.
    const FormatCandidates f = Detect({"12/31/2020 08:00 PM", "x", "13/13/2020"});
    EXPECT_EQ(f.dateOrders, QStringList{"MDY"});
    EXPECT_EQ(f.timeFormats, QStringList{"h:m ampm"});
}

// The first line has one field, so only field 0 of later lines is examined. The date in the second
// field never narrows the orders, which stay at all six.
TEST(DetectFormats, ReadsOnlyAsManyFieldsAsTheFirstLineHas)
{
    const FormatCandidates f = DetectFormats({"a", "b,31/12/2020"}, u',');
    EXPECT_EQ(f.dateOrders, kAllDates);
}

// The cases fix a preference: tab over semicolon, semicolon over comma, comma over space, and
// "Other" when none of these appear.
TEST(GuessFieldDelimiter, TabWinsOverCommas)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a\tb,c;d e", "Tab"}, {"a;b,c", "Semicolon"}, {"a,b c", "Comma"}, {"a b", "Space"}, {"ab", "Other"},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(GuessFieldDelimiter(QString::fromUtf8(text)), QLatin1String(name)) << text;
}

// A lowercase order is accepted too. The zeros flag doubles d and m, the four flag gives yyyy, and
// the delimiter goes between the parts.
TEST(BuildDateFormat, WidensAndPutsTheDelimiter)
{
    struct Case {
        const char* order;
        char delim;
        bool zeros, four;
        const char* expected;
    };
    const Case cases[] = {
        {"MDY", '/', false, false, "m/d/y"},
        {"mdy", '-', true, true, "mm-dd-yyyy"},
        {"DMY", '.', true, false, "dd.mm.y"},
        {"YMD", '-', false, true, "yyyy-m-d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildDateFormat(QLatin1String(c.order), QChar(c.delim), c.zeros, c.four), QLatin1String(c.expected))
            << c.order;
}

// The cases show hours and minutes always widen to two letters, seconds only when zeros is set
// ("h:m:s a.m./p.m." keeps "s"), and milliseconds always become zzz. The delimiter replaces ':'
// between hour, minute and second. The AM/PM markers come back with the case and dots they were
// written with.
TEST(BuildTimeFormat, WidensFindsMarkersAndPutsTheDelimiter)
{
    struct Case {
        const char* chosen;
        char delim;
        bool zeros;
        const char* format;
        const char* am;
        const char* pm;
    };
    const Case cases[] = {
        {"h:m", ':', false, "hh:mm", "", ""},
        {"h:m:s.z", '.', true, "hh.mm.ss.zzz", "", ""},
        {"h:m:s.zz", ':', true, "hh:mm:ss.zzz", "", ""},
        {"h:m ampm", ':', false, "hh:mm ampm", "am", "pm"},
        {"hh:mm AM/PM", ':', false, "hh:mm AM/PM", "AM", "PM"},
        {"h:m:s a.m./p.m.", ':', false, "hh:mm:s a.m./p.m.", "a.m.", "p.m."},
    };
    for (const Case& c : cases) {
        const TimeFormatText t = BuildTimeFormat(QLatin1String(c.chosen), QChar(c.delim), c.zeros);
        EXPECT_EQ(t.format, QLatin1String(c.format)) << c.chosen;
        EXPECT_EQ(t.amLiteral, QLatin1String(c.am)) << c.chosen;
        EXPECT_EQ(t.pmLiteral, QLatin1String(c.pm)) << c.chosen;
    }
}

// Each run of one letter reduces to that letter. A format without all three of day, month and
// year, such as "d MMM" or "dddd", yields an empty order.
TEST(DateOrderOfFormat, ReducesRunsOfLetters)
{
    const std::pair<const char*, const char*> cases[] = {
        {"M/d/yy", "MDY"}, {"dd.MM.yyyy", "DMY"}, {"yyyy-MM-dd", "YMD"}, {"d MMM", ""}, {"dddd", ""},
    };
    for (const auto& [format, order] : cases)
        EXPECT_EQ(DateOrderOfFormat(QLatin1String(format)), QLatin1String(order)) << format;
}

// Only the first remaining candidate is compared, because a real file may leave several in the
// lists.
TEST(DetectFormats, RealFilesAsUsersBringThem)
{
    struct Case {
        const char* file;
        QChar delimiter;
        QString date, time, dateDelimiter;
    };
    const Case cases[] = {
        {"expenses_semicolon_dmy.csv", u';', "DMY", "h:m", "."},  // 89,90 reads as a time
        {"timehist_tab_iso.txt", u'\t', "YMD", "h:m", "-"},
        {"clients_quoted_linebreaks.csv", u',', "MDY", "h:m:s.z ampm", ""},
        {"projects_utf16_bom.csv", u',', "MDY", "h:m", ""},  // so does the rate 45.50
    };
    for (const Case& c : cases) {
        const QStringList lines = FixtureLines(c.file);
        ASSERT_FALSE(lines.isEmpty()) << c.file;
        // The delimiter is guessed over the whole file joined back into one text. The expected
        // name is mapped from the case's QChar.
        EXPECT_EQ(GuessFieldDelimiter(lines.join(u'\n')),
                  c.delimiter == u';' ? "Semicolon" : c.delimiter == u'\t' ? "Tab" : "Comma")
            << c.file;
        const FormatCandidates f = DetectFormats(lines, c.delimiter);
        EXPECT_EQ(f.dateOrders.value(0), c.date) << c.file;
        EXPECT_EQ(f.timeFormats.value(0), c.time) << c.file;
        EXPECT_EQ(f.dateDelimiter, c.dateDelimiter) << c.file;
    }
}
