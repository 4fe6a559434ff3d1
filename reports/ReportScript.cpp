/*
 * Runs a template's body as a script. The body is literal text with <% %> code; it is compiled
 * into one JavaScript function that collects output pieces, and evaluated in a bare QJSEngine
 * after a prelude of helpers. PackedRows packs each dataset in C++ into cell kinds, numbers and
 * one text, and the prelude's __rows rebuilds row objects as the globals frxDBDataset1 and
 * frxDBDataset2. The report functions reach C++ through the __hv object, with the prelude keeping
 * their results so a row costs few calls. A Watchdog thread interrupts a run that takes too long,
 * and errors come back with the template line.
 */
#include "reports/ReportScript.h"

#include <QJSEngine>
#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "data/store/TimeRecords.h"
#include "reports/ReportFunctions.h"
#include "settings/Config.h"

namespace {

// Quotes a text as a JavaScript string literal. U+2028 and U+2029 are escaped because older script
// parsers take them as line ends inside a literal; other control characters pass through as they
// are.
QString JsString(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (const QChar ch : s) {
        switch (ch.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default: out += ch;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Literal text keeps its line breaks as real ones, so the script's lines stay the file's lines.
void EmitText(QString& js, const QString& text)
{
    // Each line but the last keeps its '\n' inside its __o call, followed by a real newline; e.g.
    // 'a\nb' gives __o("a\n");, a newline, then __o("b");. An empty piece emits no call but still
    // its newline, so line counts hold.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        const QString piece = last ? lines[i] : lines[i] + QLatin1Char('\n');
        if (!piece.isEmpty())
            js += QStringLiteral("__o(") + JsString(piece) + QStringLiteral(");");
        if (!last)
            js += QLatin1Char('\n');
    }
}

// The report functions, called by the small script wrappers below.
class ReportFunctionsObject : public QObject {
    Q_OBJECT
public:
    // Reached from the script as __hv. chart() appends to the chart list it is given, so that list
    // and the engine must outlive every call.
    ReportFunctionsObject(QJSEngine* engine, std::vector<ReportChart>* charts) : m_engine(engine), m_charts(charts) {}
    Q_INVOKABLE QString weekDayName(const QJSValue& d) const { return WeekDayName(ToDateTime(d)); }
    Q_INVOKABLE QString hoursToTime(double v) const { return HoursToTime(v); }
    Q_INVOKABLE QString formatTime(const QJSValue& d) const { return FormatTime(ToDateTime(d)); }
    // FormatTime of the times of one hour, a minute apart, or a second apart when the locale's short
    // time shows seconds; null when it shows parts of a second.
    Q_INVOKABLE QJSValue formatTimes(int hour) const
    {
        // A fixed day in UTC, so no zone change can bend the hour being tabled.
        const QDate day(2001, 1, 1);
        const auto text = [&](int m, int s, int ms) { return FormatTime(QDateTime(day, QTime(hour, m, s, ms), Qt::UTC)); };
        // Null when the hour is out of range, when the format shows milliseconds ('z'), or when
        // 07:30:00.000 and 07:30:00.999 format differently; the script then formats each time
        // through a call.
        if (hour < 0 || hour > 23 || QLocale().timeFormat(QLocale::ShortFormat).contains(QLatin1Char('z')) ||
            text(7, 30, 0) != text(7, 30, 999))
            return QJSValue(QJSValue::NullValue);
        // With seconds the table has 3600 entries indexed minute * 60 + second, e.g. entry 125 is
        // minute 2, second 5; without seconds it has 60, one per minute.
        const bool seconds = QLocale().timeFormat(QLocale::ShortFormat).contains(QLatin1Char('s')) || text(7, 0, 0) != text(7, 0, 59);
        QJSValue table = m_engine->newArray(seconds ? 3600 : 60);
        for (int i = 0; i < (seconds ? 3600 : 60); ++i)
            table.setProperty(quint32(i), seconds ? text(i / 60, i % 60, 0) : text(i, 0, 0));
        return table;
    }
    Q_INVOKABLE QString formatDate(const QJSValue& d) const { return FormatDate(ToDateTime(d)); }
    Q_INVOKABLE QString formatCurr(const QJSValue& v) const
    {
        // Numbers go as fixed text with ten decimals, so FormatCurr never sees an exponent; e.g.
        // 1e-7 goes as '0.0000001000'.
        return FormatCurr(v.isNumber() ? QString::number(v.toNumber(), 'f', 10) : v.toString());
    }
    Q_INVOKABLE QString formatDec(double v) const { return FormatDec(v); }
    Q_INVOKABLE double fracRound(double v) const { return FracRound(v); }
    Q_INVOKABLE double roundHours(double v) const { return RoundHours(v); }
    // Without Config, 1 is passed as the wrdDOW.
    Q_INVOKABLE double weekColumnLeft(int i) const { return WeekColumnLeft(i, Config ? Config->wrdDOW : 1); }
    Q_INVOKABLE QString chart(const QJSValue& chartOptions)
    {
        ReportChart c;
        c.type = chartOptions.property(QStringLiteral("type")).toString();
        // Any type other than pie or line is drawn as a bar chart.
        if (c.type != QLatin1String("pie") && c.type != QLatin1String("line"))
            c.type = QStringLiteral("bar");
        // An undefined title stays empty instead of becoming the text 'undefined'.
        c.title = chartOptions.property(QStringLiteral("title")).isUndefined() ? QString()
                                                                        : chartOptions.property(QStringLiteral("title")).toString();
        const QJSValue labels = chartOptions.property(QStringLiteral("labels"));
        const QJSValue values = chartOptions.property(QStringLiteral("values"));
        // At most 200 points, counted by labels; a values list shorter than labels gives NaN for
        // the missing values.
        const int n = std::min(labels.property(QStringLiteral("length")).toInt(), 200);
        for (int i = 0; i < n; ++i) {
            c.labels << labels.property(i).toString();
            c.values << values.property(i).toNumber();
        }
        // Width is clamped to 100..2000 and height to 80..2000 only when given; otherwise the
        // ReportChart defaults stay.
        if (chartOptions.hasProperty(QStringLiteral("width")))
            c.width = std::clamp(chartOptions.property(QStringLiteral("width")).toInt(), 100, 2000);
        if (chartOptions.hasProperty(QStringLiteral("height")))
            c.height = std::clamp(chartOptions.property(QStringLiteral("height")).toInt(), 80, 2000);
        m_charts->push_back(c);
        // The image names the chart by its index in the chart list: the first chart() call gives
        // chart:0, the second chart:1.
        return QStringLiteral("<img src=\"chart:%1\" width=\"%2\" height=\"%3\">")
            .arg(m_charts->size() - 1)
            .arg(c.width)
            .arg(c.height);
    }

private:
    // Date objects pass as they are, strings go through SQLTextToDateTime, and numbers count days
    // from 1899-12-30; e.g. 1.5 is 1899-12-31 12:00. Any other value gives an invalid QDateTime.
    static QDateTime ToDateTime(const QJSValue& v)
    {
        if (v.isDate())
            return v.toDateTime();
        if (v.isString())
            return SQLTextToDateTime(v.toString());
        if (v.isNumber())  // a day number with the time as its fraction
            return QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(v.toNumber() * 86400000.0));
        return {};
    }
    QJSEngine* m_engine;
    std::vector<ReportChart>* m_charts;
};

// Evaluated before the template, in the same engine, so its caches last one run. __local keeps the
// zone offset per UTC hour; WeekDayName adds 4 to the day count because 1970-01-01 was a Thursday.
// HoursToTime rounds minutes, e.g. 1.5 gives 1, separator, 30, and 1.9999 carries to 2 and 0. esc
// replaces only & < > and ". __rows switches on PackedRows' kinds 0 to 7. Its generated object
// maker refuses __proto__ and names with U+2028 or U+2029, and rows lacking a column leave that
// key out.
const char* const kPrelude = R"JS(
// Long reports call these once a row. Calls into C++ are slow, so days are kept once asked and the
// times of day come as tables of an hour. The script's local-time getters are slow too: local times
// are worked out from the UTC time and the zone's offset, kept per hour.
var __zone = {};
// The local time value of a valid Date, or NaN where the offset changes within its hour.
function __local(d) {
  var t = d.getTime(), hour = Math.floor(t / 3600000), off = __zone[hour];
  if (off === undefined) {
    var a = new Date(hour * 3600000).getTimezoneOffset(), b = new Date(hour * 3600000 + 3599999).getTimezoneOffset();
    off = a === b && Number.isInteger(a) ? a * 60000 : null;
    __zone[hour] = off;
  }
  return off === null ? NaN : t - off;
}
var __days = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
function WeekDayName(d) {
  if (!(d instanceof Date)) return __hv.weekDayName(d);
  if (isNaN(d.getTime())) return "";
  var l = __local(d);
  return __days[isNaN(l) ? d.getDay() : ((Math.floor(l / 86400000) + 4) % 7 + 7) % 7];
}
// Making texts is slow in the script: the texts of hours and minutes are kept.
var __hoursTexts = {};
function HoursToTime(v) {
  v = Number(v);
  if (!isFinite(v)) return "0" + __timeSep + "0";
  var a = Math.abs(v), whole = Math.trunc(a), minutes = Math.round((a - whole) * 60);
  if (minutes >= 60) { whole += 1; minutes = 0; }
  var minus = v < 0 && (whole > 0 || minutes > 0);
  if (whole >= 100000) return (minus ? "-" : "") + whole + __timeSep + minutes;
  var k = minus ? -(whole * 60 + minutes) : whole * 60 + minutes, t = __hoursTexts[k];
  if (t === undefined) { t = (minus ? "-" : "") + whole + __timeSep + minutes; __hoursTexts[k] = t; }
  return t;
}
var __dates = {}, __localDates = {}, __times = {}, __hours = [];
function FormatDate(d) {
  if (!(d instanceof Date) || isNaN(d.getTime())) return __hv.formatDate(d);
  var l = __local(d), k, v;
  if (!isNaN(l)) {
    k = Math.floor(l / 86400000); v = __localDates[k];
    if (v === undefined) { v = __hv.formatDate(d); __localDates[k] = v; }
    return v;
  }
  k = d.getFullYear() * 10000 + d.getMonth() * 100 + d.getDate(); v = __dates[k];
  if (v === undefined) { v = __hv.formatDate(d); __dates[k] = v; }
  return v;
}
function FormatTime(d) {
  if (!(d instanceof Date) || isNaN(d.getTime())) return __hv.formatTime(d);
  var l = __local(d), h, m, sec;
  if (isNaN(l)) {
    h = d.getHours(); m = d.getMinutes(); sec = d.getSeconds();
  } else {
    var x = Math.floor((l - Math.floor(l / 86400000) * 86400000) / 1000);
    h = Math.floor(x / 3600); m = Math.floor(x / 60) % 60; sec = x % 60;
  }
  var table = __hours[h];
  if (table === undefined) {  // copied: the value from C++ is slow to index
    table = __hv.formatTimes(h);
    if (table !== null) table = Array.prototype.slice.call(table);
    __hours[h] = table;
  }
  if (table !== null) return table.length === 60 ? table[m] : table[m * 60 + sec];
  var k = h * 3600 + m * 60 + sec, v = __times[k];
  if (v === undefined) { v = __hv.formatTime(d); __times[k] = v; }
  return v;
}
function FormatCurr(v) { return __hv.formatCurr(v === null || v === undefined ? "" : v); }
function FormatDec(v) { return __hv.formatDec(Number(v)); }
function FracRound(v) { return __hv.fracRound(Number(v)); }
function RoundHours(v) { return __hv.roundHours(Number(v)); }
function WeekColumnLeft(i) { return __hv.weekColumnLeft(i); }
function Chart(options) { return __hv.chart(options); }
var __markup = /[&<>"]/;
function esc(v) {
  if (typeof v !== "string") {
    if (v === null || v === undefined) return "";
    if (typeof v === "number") return String(v);
    v = String(v);
  }
  if (!__markup.test(v)) return v;
  return v.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}
function sum(rows, field) { var s = 0; for (var i = 0; i < rows.length; ++i) s += Number(rows[i][field]) || 0; return s; }
function groupBy(rows, field) {
  var groups = [], index = {};
  for (var i = 0; i < rows.length; ++i) {
    var k = rows[i][field]; var key = (k instanceof Date) ? k.toDateString() : String(k);
    if (!(key in index)) { index[key] = groups.length; groups.push({ key: k, rows: [] }); }
    groups[index[key]].rows.push(rows[i]);
  }
  return groups;
}
// A local date and time as a Date. Where the zone's offset holds all day, the day's midnight is
// worked out once and the time added: the same value, without the slow local-time arithmetic.
var __midnights = {};
function __stamp(y, mo, d, h, mi, s, ms) {
  if (h < 24 && mi < 60 && s < 60) {
    var k = y * 10000 + mo * 100 + d, m = __midnights[k];
    if (m === undefined) {
      var a = new Date(y, mo, d).getTime();
      m = new Date(y, mo, d + 1).getTime() - a === 86400000 ? a : null;
      __midnights[k] = m;
    }
    if (m !== null) return new Date(m + h * 3600000 + mi * 60000 + s * 1000 + ms);
  }
  return new Date(y, mo, d, h, mi, s, ms);
}
// Rows from packed columns. Rows with every column share one object literal, made for the names.
function __rows(count, names, kindBuffer, numberBuffer, text) {
  var keys = Array.prototype.slice.call(names), width = keys.length;
  var kinds = kindBuffer ? new Uint8Array(kindBuffer) : [], n = numberBuffer ? new Float64Array(numberBuffer) : [];
  var make = null;
  if (keys.every(function (k) { return k !== "__proto__" && !/[\u2028\u2029]/.test(k); }))
    make = new Function("v", "return {" + keys.map(function (k, j) { return JSON.stringify(k) + ": v[" + j + "]"; }).join(", ") + "};");
  var rows = [], values = new Array(width), c = 0, p = 0, t = 0, len, whole;
  for (var i = 0; i < count; ++i) {
    whole = true;
    for (var j = 0; j < width; ++j) {
      switch (kinds[c++]) {
      case 0: whole = false; values[j] = undefined; break;
      case 1: values[j] = null; break;
      case 2: values[j] = n[p++]; break;
      case 3: len = n[p++]; values[j] = text.substr(t, len); t += len; break;
      case 4: values[j] = true; break;
      case 5: values[j] = false; break;
      case 6: values[j] = __stamp(n[p], n[p + 1], n[p + 2], n[p + 3], n[p + 4], n[p + 5], n[p + 6]); p += 7; break;
      case 7: len = n[p++]; values[j] = JSON.parse(text.substr(t, len)); t += len; break;
      }
    }
    if (whole && make) {
      rows.push(make(values));
    } else {
      var r = {};
      for (var j = 0; j < width; ++j)
        if (kinds[c - width + j] !== 0) r[keys[j]] = values[j];
      rows.push(r);
    }
  }
  return rows;
}
)JS";

// The stamp a text holds in the shapes the database gives ("yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss" with
// an optional fraction): year, month - 1, day, hours, minutes, seconds, milliseconds, as the script's
// Date takes them.
bool StampParts(QStringView v, double* out)
{
    // Reads n decimal digits starting at 'from', or -1 at any other character; no sign or space is
    // accepted.
    const auto digits = [&](qsizetype from, qsizetype n) {
        int x = 0;
        for (qsizetype i = from; i < from + n; ++i) {
            const char16_t c = v[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            x = x * 10 + (c - u'0');
        }
        return x;
    };
    const qsizetype n = v.size();
    // Only lengths 10 (a date), 19 (date and time) and 21 or more (with a fraction) are read; a
    // fraction '.5' gives 500 ms and '.1234' gives 123, the digits past three being checked but
    // dropped.
    if (n != 10 && n != 19 && n < 21)
        return false;
    const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
    // Only digits and separators are checked, not ranges; the values go on to the script's Date as
    // they are.
    if (y < 0 || mo < 0 || d < 0 || v[4] != u'-' || v[7] != u'-')
        return false;
    int h = 0, mi = 0, s = 0, ms = 0;
    if (n > 10) {
        h = digits(11, 2), mi = digits(14, 2), s = digits(17, 2);
        if (v[10] != u' ' || v[13] != u':' || v[16] != u':' || h < 0 || mi < 0 || s < 0)
            return false;
        if (n > 19) {
            if (v[19] != u'.')
                return false;
            for (qsizetype i = 20; i < n; ++i)
                if (v[i] < u'0' || v[i] > u'9')
                    return false;
            for (qsizetype i = 20; i < 23; ++i)  // the first three digits, missing ones as 0
                ms = ms * 10 + (i < n ? v[i].unicode() - u'0' : 0);
        }
    }
    // The month goes as month - 1, because the script's Date counts months from 0.
    const double parts[] = {double(y), double(mo - 1), double(d), double(h), double(mi), double(s), double(ms)};
    std::copy(std::begin(parts), std::end(parts), out);
    return true;
}

// A dataset packed for the script: a kind per cell, the numbers in one buffer and the texts in one
// string. Rows become objects with the columns in name order, a repeated name keeping its last
// value: the shape the script saw when the rows came as JSON.
class PackedRows {
public:
    // The codes __rows switches on, 0 to 7 in this order; renumbering one side needs the same
    // change on the other.
    enum Kind : quint8 { Absent, Null, Number, Text, True, False, Stamp, Json };

    explicit PackedRows(const ReportDataset& d) : m_rows(d.rows.size())
    {
        // Keys are sorted and made unique, and each key keeps the positions of the columns bearing
        // it; e.g. columns [b, a, b] give keys [a, b] with sources [[1], [0, 2]].
        QStringList names = d.columns;
        names.sort(Qt::CaseSensitive);
        names.removeDuplicates();
        m_keys = names;
        m_sources.resize(names.size());
        for (qsizetype i = 0; i < d.columns.size(); ++i)
            m_sources[names.indexOf(d.columns[i])].push_back(i);
        m_kinds.reserve(qsizetype(d.rows.size()) * names.size());
        for (const QVariantList& row : d.rows)
            for (const std::vector<qsizetype>& sources : m_sources) {
                // The last of a key's columns present in the row wins; a row shorter than all of
                // them gives Absent, and __rows leaves that key out of the row.
                qsizetype at = -1;
                for (const qsizetype i : sources)
                    if (i < row.size())
                        at = i;
                if (at < 0)
                    m_kinds.append(char(Absent));
                else
                    Add(row[at]);
            }
    }

    QJSValue Rows(QJSEngine& engine, const QJSValue& build) const
    {
        // An empty byte array becomes an unusable buffer in the script: none is passed as null.
        const auto buffer = [&engine](const QByteArray& bytes) {
            return bytes.isEmpty() ? QJSValue(QJSValue::NullValue) : engine.toScriptValue(bytes);
        };
        // The numbers go as raw doubles in the machine's byte order, which the script's
        // Float64Array reads back on the same machine.
        const QByteArray numbers(reinterpret_cast<const char*>(m_numbers.data()), qsizetype(m_numbers.size() * sizeof(double)));
        // Calls __rows with the row count, the keys, the kinds, the numbers and the shared text.
        return build.call({QJSValue(double(m_rows)), engine.toScriptValue(m_keys), buffer(m_kinds), buffer(numbers),
                           QJSValue(m_text)});
    }

private:
    void AddText(const QString& s)
    {
        double parts[7];
        // A text in a database stamp shape becomes a Stamp with seven numbers, so the script gets
        // a Date. Any other text stores its length in UTF-16 units, the units the script's substr
        // counts, and appends its characters to the shared text.
        if (StampParts(s, parts)) {
            m_kinds.append(char(Stamp));
            m_numbers.insert(m_numbers.end(), std::begin(parts), std::end(parts));
            return;
        }
        m_kinds.append(char(Text));
        m_numbers.push_back(double(s.size()));
        m_text += s;
    }
    void AddNumber(double v)
    {
        if (!std::isfinite(v)) {  // JSON has no such numbers: they came as null
            m_kinds.append(char(Null));
            return;
        }
        m_kinds.append(char(Number));
        m_numbers.push_back(v);
    }
    void Add(const QVariant& v)
    {
        if (v.isNull()) {
            m_kinds.append(char(Null));
            return;
        }
        switch (v.metaType().id()) {
        case QMetaType::QString: AddText(v.toString()); return;
        case QMetaType::Int: AddNumber(double(v.toInt())); return;
        case QMetaType::LongLong: AddNumber(double(v.toLongLong())); return;
        case QMetaType::Double: AddNumber(v.toDouble()); return;
        case QMetaType::Bool: m_kinds.append(char(v.toBool() ? True : False)); return;
        case QMetaType::QDateTime: {
            const QDateTime t = v.toDateTime();
            const QDate day = t.date();
            // Valid stamps within years 1..9999 go as parts; others go as text with milliseconds,
            // which AddText may still read back as a Stamp.
            if (t.isValid() && day.year() >= 1 && day.year() <= 9999) {
                const QTime time = t.time();
                const double parts[] = {double(day.year()), double(day.month() - 1), double(day.day()), double(time.hour()),
                                        double(time.minute()), double(time.second()), double(time.msec())};
                m_kinds.append(char(Stamp));
                m_numbers.insert(m_numbers.end(), std::begin(parts), std::end(parts));
            } else {
                AddText(t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
            }
            return;
        }
        // A valid date goes as 'yyyy-MM-dd' text, which AddText turns into a Stamp at midnight.
        case QMetaType::QDate: AddText(v.toDate().toString(QStringLiteral("yyyy-MM-dd"))); return;
        default: break;
        }
        // Any other type goes through its JSON form, the shape rows had when they came as JSON;
        // arrays and objects go as compact JSON text that the script parses.
        const QJsonValue j = QJsonValue::fromVariant(v);
        switch (j.type()) {
        case QJsonValue::Null: m_kinds.append(char(Null)); return;
        case QJsonValue::Undefined: m_kinds.append(char(Absent)); return;
        case QJsonValue::Bool: m_kinds.append(char(j.toBool() ? True : False)); return;
        case QJsonValue::Double: AddNumber(j.toDouble()); return;
        case QJsonValue::String: AddText(j.toString()); return;
        case QJsonValue::Array:
        case QJsonValue::Object: {
            const QString text = QString::fromUtf8(
                j.isArray() ? QJsonDocument(j.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(j.toObject()).toJson(QJsonDocument::Compact));
            m_kinds.append(char(Json));
            m_numbers.push_back(double(text.size()));
            m_text += text;
            return;
        }
        }
    }

    size_t m_rows;
    QStringList m_keys;
    // For each key, the positions of the columns bearing that name.
    std::vector<std::vector<qsizetype>> m_sources;
    // One kind byte per cell, row by row in key order.
    QByteArray m_kinds;
    // Numbers, text lengths and stamp parts, in cell order, as __rows consumes them.
    std::vector<double> m_numbers;
    QString m_text;
};

// Stops a runaway script: interrupts the engine when the time is up.
class Watchdog {
public:
    // The thread waits up to ms for the destructor's signal; when the time runs out first it
    // records that and interrupts the engine.
    Watchdog(QJSEngine& engine, int ms)
        : m_thread([this, &engine, ms] {
              std::unique_lock lock(m_mutex);
              // The predicate also covers a done signal sent before the wait begins, and spurious
              // wakeups.
              if (!m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; })) {
                  m_fired = true;
                  engine.setInterrupted(true);
              }
          })
    {
    }
    // Sets m_done under the lock, then wakes and joins the thread, so the thread never outlives
    // the engine reference it holds.
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_one();
        m_thread.join();
    }
    bool fired()
    {
        std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    // m_done is written by the destructor and m_fired by the thread; each is read only under
    // m_mutex.
    bool m_done = false, m_fired = false;
    // Declared last, so the mutex, condition and flags are built before the thread starts in the
    // constructor's initializer.
    std::thread m_thread;
};

// Returns the line of the first stack entry whose file is 'report', the name the body is evaluated
// under, or 0 when there is none.
int LineOfStack(const QStringList& stack)
{
    // Entries read "function:line:column:file".
    for (const QString& entry : stack) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        if (parts.size() >= 4 && parts.last() == QLatin1String("report"))
            return parts[1].toInt();
    }
    return 0;
}

}  // namespace

// <%= x %> writes esc(x), <%- x %> writes String(x) unescaped, and other code goes in as is. A ';'
// is added unless the code ends in {, }, ; or :, so a statement split across tags still joins.
// E.g. 'Hi <%= name %>' gives __o("Hi ");__o(esc( name ));.
QString CompileReportBody(const QString& body)
{
    QString js;
    qsizetype at = 0;
    while (at < body.size()) {
        const qsizetype open = body.indexOf(QLatin1String("<%"), at);
        if (open < 0) {
            EmitText(js, body.mid(at));
            break;
        }
        EmitText(js, body.mid(at, open - at));
        qsizetype close = body.indexOf(QLatin1String("%>"), open + 2);
        if (close < 0)
            close = body.size();  // the script's own parser reports what is missing
        QString code = body.mid(open + 2, close - open - 2);
        if (code.startsWith(QLatin1Char('='))) {
            js += QStringLiteral("__o(esc(") + code.mid(1) + QStringLiteral("));");
        } else if (code.startsWith(QLatin1Char('-'))) {
            js += QStringLiteral("__o(String(") + code.mid(1) + QStringLiteral("));");
        } else {
            js += code;
            const QString t = code.trimmed();
            if (!t.isEmpty() && !t.endsWith(QLatin1Char('{')) && !t.endsWith(QLatin1Char('}')) &&
                !t.endsWith(QLatin1Char(';')) && !t.endsWith(QLatin1Char(':')))
                js += QLatin1Char(';');
        }
        // An unclosed tag has set close to the end, so at moves past it and the loop ends.
        at = close + 2;
    }
    // The wrapper adds nothing before the body on its first line, so script lines stay template
    // lines counted from t.bodyLine.
    return QStringLiteral("(function(){var __out=[];function __o(s){__out.push(s);}") + js +
           QStringLiteral("\nreturn __out.join(\"\");})()");
}

ScriptResult RunReportScript(const ReportTemplate& t, const ReportDataset& main, const ReportDataset& sub,
                             const QVariantMap& variables, int timeoutMs)
{
    ScriptResult result;
    QJSEngine engine;  // no extensions installed: no console, no timers, no imports, no files
    ReportFunctionsObject functions(&engine, &result.charts);
    engine.globalObject().setProperty(QStringLiteral("__hv"), engine.newQObject(&functions));
    // functions lives on this stack frame; C++ ownership keeps the engine from deleting it when
    // the engine is destroyed.
    QJSEngine::setObjectOwnership(&functions, QJSEngine::CppOwnership);
    // The time separator is HoursToTime(0) without its first and last characters; e.g. '0:0' gives
    // ':'.
    engine.globalObject().setProperty(QStringLiteral("__timeSep"), HoursToTime(0).mid(1, HoursToTime(0).size() - 2));
    engine.evaluate(QString::fromUtf8(kPrelude), QStringLiteral("prelude"));
    // Set after the prelude, so a variable named like a helper replaces that helper.
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        engine.globalObject().setProperty(it.key(), engine.toScriptValue(it.value()));

    const QJSValue build = engine.globalObject().property(QStringLiteral("__rows"));
    for (const auto& [name, data] : {std::pair{"frxDBDataset1", &main}, std::pair{"frxDBDataset2", &sub}}) {
        const QJSValue rows = PackedRows(*data).Rows(engine, build);
        if (rows.isError()) {  // not the template's fault: no line of it to name
            result.error = rows.toString();
            return result;
        }
        engine.globalObject().setProperty(QLatin1String(name), rows);
    }
    // Removed once the datasets are built, so the template cannot call __rows.
    engine.globalObject().deleteProperty(QStringLiteral("__rows"));

    QStringList stack;
    QJSValue value;
    bool interrupted = false;
    {
        Watchdog dog(engine, timeoutMs);
        // Named 'report' and started at t.bodyLine, so error lines and stack frames count in
        // template lines.
        value = engine.evaluate(CompileReportBody(t.body), QStringLiteral("report"), t.bodyLine, &stack);
        // fired is read while the watchdog still exists; leaving the scope then joins its thread.
        interrupted = dog.fired();
    }
    if (interrupted) {
        result.error = QStringLiteral("The report script ran too long and was stopped.");
        return result;
    }
    // A non-empty stack also counts as an error; a thrown value that is not an Error shows as its
    // text.
    if (value.isError() || !stack.isEmpty()) {
        result.error = value.isError() ? value.property(QStringLiteral("message")).toString() : value.toString();
        if (value.isError()) {
            const QString name = value.property(QStringLiteral("name")).toString();
            if (!name.isEmpty())
                result.error = name + QStringLiteral(": ") + result.error;
        }
        // The error's own lineNumber comes first, then the first 'report' stack frame; a 0 from
        // the error falls back to the stack.
        result.errorLine = value.isError() && value.hasProperty(QStringLiteral("lineNumber"))
                               ? value.property(QStringLiteral("lineNumber")).toInt()
                               : LineOfStack(stack);
        if (result.errorLine == 0)
            result.errorLine = LineOfStack(stack);
        return result;
    }
    // On success the joined output pieces are the HTML.
    result.html = value.toString();
    result.ok = true;
    return result;
}

#include "ReportScript.moc"
