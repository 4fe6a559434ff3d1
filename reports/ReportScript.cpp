#include "reports/ReportScript.h"

#include <QJSEngine>
#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "data/TimeRecords.h"
#include "reports/ReportFunctions.h"
#include "settings/Config.h"

namespace {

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
    explicit ReportFunctionsObject(std::vector<ReportChart>* charts) : m_charts(charts) {}
    Q_INVOKABLE QString weekDayName(const QJSValue& d) const { return WeekDayName(ToDateTime(d)); }
    Q_INVOKABLE QString hoursToTime(double v) const { return HoursToTime(v); }
    Q_INVOKABLE QString formatTime(const QJSValue& d) const { return FormatTime(ToDateTime(d)); }
    Q_INVOKABLE QString formatDate(const QJSValue& d) const { return FormatDate(ToDateTime(d)); }
    Q_INVOKABLE QString formatCurr(const QJSValue& v) const
    {
        return FormatCurr(v.isNumber() ? QString::number(v.toNumber(), 'f', 10) : v.toString());
    }
    Q_INVOKABLE QString formatDec(double v) const { return FormatDec(v); }
    Q_INVOKABLE double fracRound(double v) const { return FracRound(v); }
    Q_INVOKABLE double weekColumnLeft(int i) const { return WeekColumnLeft(i, Config ? Config->wrdDOW : 1); }
    Q_INVOKABLE QString chart(const QJSValue& chartOptions)
    {
        ReportChart c;
        c.type = chartOptions.property(QStringLiteral("type")).toString();
        if (c.type != QLatin1String("pie") && c.type != QLatin1String("line"))
            c.type = QStringLiteral("bar");
        c.title = chartOptions.property(QStringLiteral("title")).isUndefined() ? QString()
                                                                        : chartOptions.property(QStringLiteral("title")).toString();
        const QJSValue labels = chartOptions.property(QStringLiteral("labels"));
        const QJSValue values = chartOptions.property(QStringLiteral("values"));
        const int n = std::min(labels.property(QStringLiteral("length")).toInt(), 200);
        for (int i = 0; i < n; ++i) {
            c.labels << labels.property(i).toString();
            c.values << values.property(i).toNumber();
        }
        if (chartOptions.hasProperty(QStringLiteral("width")))
            c.width = std::clamp(chartOptions.property(QStringLiteral("width")).toInt(), 100, 2000);
        if (chartOptions.hasProperty(QStringLiteral("height")))
            c.height = std::clamp(chartOptions.property(QStringLiteral("height")).toInt(), 80, 2000);
        m_charts->push_back(c);
        return QStringLiteral("<img src=\"chart:%1\" width=\"%2\" height=\"%3\">")
            .arg(m_charts->size() - 1)
            .arg(c.width)
            .arg(c.height);
    }

private:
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
    std::vector<ReportChart>* m_charts;
};

const char* const kPrelude = R"JS(
// Long reports call these once a row: the answers of the C++ side are kept per day and second.
var __days = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
function WeekDayName(d) { return d instanceof Date ? (isNaN(d.getTime()) ? "" : __days[d.getDay()]) : __hv.weekDayName(d); }
function HoursToTime(v) {
  v = Number(v);
  if (!isFinite(v)) return "0" + __timeSep + "0";
  var a = Math.abs(v), whole = Math.trunc(a), minutes = Math.round((a - whole) * 60);
  if (minutes >= 60) { whole += 1; minutes = 0; }
  return (v < 0 && (whole > 0 || minutes > 0) ? "-" : "") + whole + __timeSep + minutes;
}
var __dates = {}, __times = {};
function FormatDate(d) {
  if (!(d instanceof Date)) return __hv.formatDate(d);
  var k = d.getFullYear() * 10000 + d.getMonth() * 100 + d.getDate(), v = __dates[k];
  if (v === undefined) { v = __hv.formatDate(d); __dates[k] = v; }
  return v;
}
function FormatTime(d) {
  if (!(d instanceof Date)) return __hv.formatTime(d);
  var k = d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds(), v = __times[k];
  if (v === undefined) { v = __hv.formatTime(d); __times[k] = v; }
  return v;
}
function FormatCurr(v) { return __hv.formatCurr(v === null || v === undefined ? "" : v); }
function FormatDec(v) { return __hv.formatDec(Number(v)); }
function FracRound(v) { return __hv.fracRound(Number(v)); }
function WeekColumnLeft(i) { return __hv.weekColumnLeft(i); }
function Chart(options) { return __hv.chart(options); }
function esc(v) {
  if (v === null || v === undefined) return "";
  return String(v).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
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
function __stamps(rows) {
  var re = /^\d{4}-\d\d-\d\d( \d\d:\d\d:\d\d(\.\d+)?)?$/;
  for (var i = 0; i < rows.length; ++i) {
    var r = rows[i];
    for (var k in r) {
      var v = r[k];
      if (typeof v === "string" && re.test(v)) {
        var ms = v.length > 19 ? Number((v.substr(20) + "000").substr(0, 3)) : 0;
        r[k] = new Date(Number(v.substr(0, 4)), Number(v.substr(5, 2)) - 1, Number(v.substr(8, 2)),
                        v.length > 10 ? Number(v.substr(11, 2)) : 0, v.length > 10 ? Number(v.substr(14, 2)) : 0,
                        v.length > 10 ? Number(v.substr(17, 2)) : 0, ms);
      }
    }
  }
  return rows;
}
)JS";

QJsonArray RowsAsJson(const ReportDataset& d)
{
    QJsonArray rows;
    for (const QVariantList& row : d.rows) {
        QJsonObject o;
        for (qsizetype i = 0; i < d.columns.size() && i < row.size(); ++i) {
            const QVariant& v = row[i];
            if (v.isNull())
                o.insert(d.columns[i], QJsonValue::Null);
            else if (v.metaType().id() == QMetaType::QDateTime)
                o.insert(d.columns[i], v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
            else if (v.metaType().id() == QMetaType::QDate)
                o.insert(d.columns[i], v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
            else
                o.insert(d.columns[i], QJsonValue::fromVariant(v));
        }
        rows.append(o);
    }
    return rows;
}

// Stops a runaway script: interrupts the engine when the time is up.
class Watchdog {
public:
    Watchdog(QJSEngine& engine, int ms)
        : m_thread([this, &engine, ms] {
              std::unique_lock lock(m_mutex);
              if (!m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; })) {
                  m_fired = true;
                  engine.setInterrupted(true);
              }
          })
    {
    }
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
    bool m_done = false, m_fired = false;
    std::thread m_thread;
};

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
        at = close + 2;
    }
    return QStringLiteral("(function(){var __out=[];function __o(s){__out.push(s);}") + js +
           QStringLiteral("\nreturn __out.join(\"\");})()");
}

ScriptResult RunReportScript(const ReportTemplate& t, const ReportDataset& main, const ReportDataset& sub,
                             const QVariantMap& variables, int timeoutMs)
{
    ScriptResult result;
    QJSEngine engine;  // no extensions installed: no console, no timers, no imports, no files
    ReportFunctionsObject functions(&result.charts);
    engine.globalObject().setProperty(QStringLiteral("__hv"), engine.newQObject(&functions));
    QJSEngine::setObjectOwnership(&functions, QJSEngine::CppOwnership);
    engine.globalObject().setProperty(QStringLiteral("__timeSep"), HoursToTime(0).mid(1, HoursToTime(0).size() - 2));
    engine.evaluate(QString::fromUtf8(kPrelude), QStringLiteral("prelude"));
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        engine.globalObject().setProperty(it.key(), engine.toScriptValue(it.value()));

    const auto load = [&](const char* name, const ReportDataset& d) {
        const QString json = QString::fromUtf8(QJsonDocument(RowsAsJson(d)).toJson(QJsonDocument::Compact));
        engine.globalObject().setProperty(QStringLiteral("__json"), json);
        const QJSValue rows = engine.evaluate(QStringLiteral("__stamps(JSON.parse(__json))"));
        engine.globalObject().setProperty(QLatin1String(name), rows);
    };
    load("frxDBDataset1", main);
    load("frxDBDataset2", sub);
    engine.globalObject().deleteProperty(QStringLiteral("__json"));

    QStringList stack;
    QJSValue value;
    bool interrupted = false;
    {
        Watchdog dog(engine, timeoutMs);
        value = engine.evaluate(CompileReportBody(t.body), QStringLiteral("report"), t.bodyLine, &stack);
        interrupted = dog.fired();
    }
    if (interrupted) {
        result.error = QStringLiteral("The report script ran too long and was stopped.");
        return result;
    }
    if (value.isError() || !stack.isEmpty()) {
        result.error = value.isError() ? value.property(QStringLiteral("message")).toString() : value.toString();
        if (value.isError()) {
            const QString name = value.property(QStringLiteral("name")).toString();
            if (!name.isEmpty())
                result.error = name + QStringLiteral(": ") + result.error;
        }
        result.errorLine = value.isError() && value.hasProperty(QStringLiteral("lineNumber"))
                               ? value.property(QStringLiteral("lineNumber")).toInt()
                               : LineOfStack(stack);
        if (result.errorLine == 0)
            result.errorLine = LineOfStack(stack);
        return result;
    }
    result.html = value.toString();
    result.ok = true;
    return result;
}

#include "ReportScript.moc"
