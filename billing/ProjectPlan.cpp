/*
 * Converts between a project's recorded tasks and the XML plan form that planning programs
 * exchange, in both directions. On export, PlanOfProject builds a ProjectPlan from the project's
 * tasks, taking each task's first estimate or, when it has none, its time records, expenses and
 * items; PlanXml serializes that plan and ExportProjectPlan stores the result. On import,
 * ImportProjectPlan reads the file, ReadPlanXml parses it through the Read* helpers and
 * PlanFields, PlanImportOf maps the plan onto rows cut to the columns' widths, and
 * PlanImports::Apply writes them. A ProjectPlan value is the only state handed from step to step.
 */
#include "billing/ProjectPlan.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "data/DM.h"
#include "data/Engine.h"
#include "data/Sql.h"
#include "data/StampText.h"
#include "settings/Localizer.h"

namespace {

const QString kNamespace = QStringLiteral("http://schemas.microsoft.com/project");
const QString kStampFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
constexpr int kWorkDayHours = 8;
// The columns' widths: longer names are cut, as the task IDs and logins are.
constexpr int kIDWidth = 15, kDescriptionWidth = 40, kExpenseTextWidth = 50;

// Every user-facing message in this file goes through the localizer, so the English text is also
// the lookup key.
QString Tr(const char* text) { return Translate(QString::fromUtf8(text)); }

// ---- export ----

QString ClientCondition(const QString& qualifier, const QVariant& client, QVariantList* values)
{
    // A missing client matches rows whose ClientID is either NULL or empty, with nothing bound;
    // otherwise one value is appended to the caller's list, so the list must already hold the
    // values of any earlier placeholders in the same statement.
    if (client.isNull() || client.toString().isEmpty())
        return QStringLiteral("(%1ClientID IS NULL OR %1ClientID = '')").arg(qualifier);
    values->append(client);
    return qualifier + QStringLiteral("ClientID = ?");
}

// A NULL column gives an invalid date, which the callers then replace with a fallback.
QDate StoredDate(const QVariant& v) { return v.isNull() ? QDate() : SQLTextToDate(Engine::StoredText(v)); }
QDateTime StoredStamp(const QVariant& v) { return v.isNull() ? QDateTime() : SQLTextToTimestamp(Engine::StoredText(v)); }

// Working days (Monday to Friday) from the start's day to the finish's, as hours of work days.
double WorkingHours(const QDateTime& start, const QDateTime& finish)
{
    // The loop counts both end days, so a Friday start with a Monday finish counts two days and
    // gives 16 hours; an invalid start date counts none.
    int days = 0;
    for (QDate d = start.date(); d.isValid() && d <= finish.date(); d = d.addDays(1))
        if (d.dayOfWeek() <= 5)
            ++days;
    // At least one day is charged, so a same-day or undated task still lasts 8 hours.
    return double(std::max(days, 1) * kWorkDayHours);
}

double SumOf(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q = ExecSqlList(db, sql, values);
    return q.next() ? q.value(0).toDouble() : 0;
}

// Amounts go out in hundredths, rounded: 12.345 becomes "1235".
QString Money(double v) { return QString::number(qRound64(v * 100)); }
QString Duration(double hours)
{
    // Hours are rounded to whole minutes before splitting them: 1.5 hours is 90 minutes, written
    // "PT1H30M0S"; seconds are always written as 0.
    const qint64 minutes = qRound64(hours * 60);
    return QStringLiteral("PT%1H%2M0S").arg(minutes / 60).arg(minutes % 60);
}

// ---- import ----

bool ReadDuration(const QString& text, double* hours)
{
    // Days, hours, minutes and seconds are all optional, and each may carry a decimal fraction; a
    // day counts 24 hours here, not a work day.
    static const QRegularExpression re(QStringLiteral(
        R"(^P(?:(\d+(?:\.\d+)?)D)?(?:T(?:(\d+(?:\.\d+)?)H)?(?:(\d+(?:\.\d+)?)M)?(?:(\d+(?:\.\d+)?)S)?)?$)"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    // The pattern also matches a bare "P" or "PT", since every group is optional, so these two are
    // rejected by hand. For example, "P1DT2H30M" gives 24 + 2 + 0.5 = 26.5 hours.
    if (!m.hasMatch() || text.trimmed() == QLatin1String("P") || text.trimmed() == QLatin1String("PT"))
        return false;
    *hours = m.captured(1).toDouble() * 24 + m.captured(2).toDouble() + m.captured(3).toDouble() / 60 +
             m.captured(4).toDouble() / 3600;
    return true;
}

// A rate as the programs write it: a number per hour, or with a unit ("80/h", "1.5/m", "640/d").
bool ReadRate(const QString& text, double* perHour)
{
    const QString t = text.trimmed();
    const qsizetype slash = t.indexOf(QLatin1Char('/'));
    bool ok = false;
    const double v = (slash < 0 ? t : t.left(slash)).toDouble(&ok);
    if (!ok)
        return false;
    // A rate without a unit is per hour. Per day and per week divide by 8 and 40 work hours:
    // "640/d" gives 80 and "4000/w" gives 100, while "1.5/m" gives 90.
    const QString unit = slash < 0 ? QStringLiteral("h") : t.mid(slash + 1).trimmed().toLower();
    if (unit == QLatin1String("h"))
        *perHour = v;
    else if (unit == QLatin1String("m"))
        *perHour = v * 60;
    else if (unit == QLatin1String("d"))
        *perHour = v / kWorkDayHours;
    else if (unit == QLatin1String("w"))
        *perHour = v / (5 * kWorkDayHours);
    else
        return false;
    // An unknown unit such as "/y" returns false, and the caller turns that into an ExchangeError.
    return true;
}

// Only "1" and "true" in any letter case count as true; "yes" and an empty text are false.
bool IsTrue(const QString& text) { return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

// The text children of one element that the import reads; the others are skipped.
QHash<QString, QString> Fields(QXmlStreamReader& xml, std::initializer_list<const char*> names)
{
    // When a name occurs twice, the later element's text replaces the earlier one.
    QHash<QString, QString> out;
    // The loop reads the children of the element the reader stands on, until its end tag, so the
    // caller's loop resumes right after that element.
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        bool wanted = false;
        for (const char* n : names)
            wanted = wanted || name == QLatin1String(n);
        if (wanted)
            out.insert(name, xml.readElementText(QXmlStreamReader::IncludeChildElements));
        else
            xml.skipCurrentElement();
    }
    return out;
}

class PlanFields {
public:
    // Wraps one element's fields so that each typed read throws an ExchangeError naming m_what and
    // the field. An absent or blank field gives the fallback or zero instead.
    PlanFields(QHash<QString, QString> fields, QString what) : m_f(std::move(fields)), m_what(std::move(what)) {}
    QString text(const char* name) const { return m_f.value(QLatin1String(name)).trimmed(); }
    bool has(const char* name) const { return !text(name).isEmpty(); }
    int number(const char* name, int fallback) const
    {
        if (!has(name))
            return fallback;
        bool ok = false;
        const int v = text(name).toInt(&ok);
        if (!ok)
            Refuse(name);
        return v;
    }
    double money(const char* name) const
    {
        if (!has(name))
            return 0;
        bool ok = false;
        const double v = text(name).toDouble(&ok);
        if (!ok)
            Refuse(name);
        // The file holds money in hundredths: "12345" gives 123.45.
        return v / 100;
    }
    double hours(const char* name) const
    {
        double h = 0;
        if (has(name) && !ReadDuration(text(name), &h))
            Refuse(name);
        return h;
    }
    double rate(const char* name) const
    {
        double r = 0;
        if (has(name) && !ReadRate(text(name), &r))
            Refuse(name);
        return r;
    }
    QDateTime stamp(const char* name) const
    {
        if (!has(name))
            return {};
        // Both ISO forms are tried, with and without milliseconds, before the value is refused.
        QDateTime t = QDateTime::fromString(text(name), Qt::ISODateWithMs);
        if (!t.isValid())
            t = QDateTime::fromString(text(name), Qt::ISODate);
        if (!t.isValid())
            Refuse(name);
        return t;
    }

private:
    [[noreturn]] void Refuse(const char* name) const
    {
        // Refuse is [[noreturn]], so the readers above never return a value that failed to parse.
        throw ExchangeError(Tr("The plan's %1 has a value that cannot be read in %2: \"%3\".")
                                .arg(m_what, QString::fromLatin1(name), text(name)));
    }
    QHash<QString, QString> m_f;
    QString m_what;
};

void ReadTasks(QXmlStreamReader& xml, ProjectPlan* plan)
{
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("Task")) {
            xml.skipCurrentElement();
            continue;
        }
        // Only these fields are kept; the other children of the task, nested ones included, are
        // skipped by Fields.
        const QHash<QString, QString> raw =
            Fields(xml, {"UID", "Name", "IsNull", "OutlineLevel", "Summary", "Start", "Finish", "Duration", "Work",
                         "ActualStart", "ActualFinish", "ActualWork", "Cost", "ActualCost"});
        const QString uid = raw.value(QStringLiteral("UID")).trimmed();
        // The task's UID is taken as raw text for the error messages, so a UID that is not a
        // number can still be named when its own read fails.
        const PlanFields f(raw, Tr("task %1").arg(uid));
        // Tasks marked as empty are dropped before their other fields are read, so bad values in
        // them raise no error.
        if (IsTrue(f.text("IsNull")))
            continue;
        PlanTask t;
        t.uid = f.number("UID", 0);
        t.name = f.text("Name");
        t.outlineLevel = f.number("OutlineLevel", 1);
        t.summary = IsTrue(f.text("Summary"));
        t.start = f.stamp("Start");
        t.finish = f.stamp("Finish");
        t.durationHours = f.hours("Duration");
        t.workHours = f.hours("Work");
        t.actualStart = f.stamp("ActualStart");
        t.actualFinish = f.stamp("ActualFinish");
        t.actualWorkHours = f.hours("ActualWork");
        t.cost = f.money("Cost");
        t.actualCost = f.money("ActualCost");
        // Tasks stay in file order, which the summary pass below depends on.
        plan->tasks.push_back(t);
    }
    // A task followed by a deeper one has outline children, whether or not the file says so.
    for (size_t i = 0; i + 1 < plan->tasks.size(); ++i)
        if (plan->tasks[i + 1].outlineLevel > plan->tasks[i].outlineLevel)
            plan->tasks[i].summary = true;
}

void ReadResources(QXmlStreamReader& xml, ProjectPlan* plan)
{
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("Resource")) {
            xml.skipCurrentElement();
            continue;
        }
        const QHash<QString, QString> raw = Fields(
            xml, {"UID", "ID", "Name", "Type", "IsNull", "IsCostResource", "StandardRate", "CostPerUse", "ActualCost"});
        // The resource is named in messages by its raw UID text, as tasks are.
        const PlanFields f(raw, Tr("resource %1").arg(raw.value(QStringLiteral("UID")).trimmed()));
        if (IsTrue(f.text("IsNull")))
            continue;
        PlanResource r;
        r.uid = f.number("UID", 0);
        // A missing ID falls back to the UID, so the placeholder test below and the item ID both
        // have a number to work with.
        r.id = f.number("ID", r.uid);
        r.name = f.text("Name");
        // The program's own placeholder for "no resource" has no name.
        if (r.name.isEmpty() && (r.uid == 0 || r.id == 0))
            continue;
        if (r.name.isEmpty())
            throw ExchangeError(Tr("The plan's resource %1 has no name.").arg(r.uid));
        // In the file 1 is a person (work), 0 a material; a cost resource is no person either.
        r.work = f.number("Type", 1) == 1 && !IsTrue(f.text("IsCostResource"));
        // A rate that cannot be read throws, while a missing rate leaves the resource at 0 per
        // hour.
        r.standardRate = f.rate("StandardRate");
        r.costPerUse = f.money("CostPerUse");
        r.actualCost = f.money("ActualCost");
        plan->resources.push_back(r);
    }
}

void ReadAssignments(QXmlStreamReader& xml, ProjectPlan* plan)
{
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("Assignment")) {
            xml.skipCurrentElement();
            continue;
        }
        const PlanFields f(Fields(xml, {"TaskUID", "ResourceUID"}), Tr("assignment"));
        // A missing UID becomes -1; a negative resource UID is then skipped by ReadPlanXml's
        // check, but a task UID of -1 matches no task.
        plan->assignments.push_back({f.number("TaskUID", -1), f.number("ResourceUID", -1)});
    }
}

}  // namespace

QString ResourceItemID(int resourceID, const QString& name)
{
    // The lookup table is built once, on first use, and shared by all later calls.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The name is laid out as UTF-16 code units, low byte first, and the loop below reads only the
    // first name.size() of these bytes.
    QByteArray bytes;
    for (const QChar ch : name) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    quint32 crc = quint32(resourceID);
    for (qsizetype i = 0; i < name.size(); ++i)
        crc = table[(crc ^ quint8(bytes[i])) & 0xFF] ^ (crc >> 8);
    // The checksum is read as a signed 32-bit value and widened to 64 bits before its sign is
    // dropped, so -2147483648 gives "2147483648" rather than overflowing.
    const qint64 signedValue = qint32(crc);
    return QString::number(signedValue < 0 ? -signedValue : signedValue);
}

QString PlanProjectID(const QString& title, const QString& fileName)
{
    const QString file = QFileInfo(fileName).fileName();
    QString id = title.trimmed();
    if (id.isEmpty())
        id = file;
    // For example, the title "Plan.xml" with the file "plan.XML" gives "Plan". The dot > 0 test
    // keeps a name such as ".xml" whole.
    if (id.toUpper() == file.toUpper()) {
        const qsizetype dot = id.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            id = id.left(dot);
    }
    return id;
}

QString ProjectDescriptionOf(const QString& projectID)
{
    const QVariant d = ScalarSql(DM->Db(), QStringLiteral("SELECT Description FROM Projects WHERE ProjectID=?"), {projectID});
    // An invalid QVariant from ScalarSql is read as "no such project"; a project whose description
    // is NULL still passes this check.
    if (!d.isValid())
        throw ExchangeError(Tr("The project %1 does not exist.").arg(projectID));
    return d.toString();
}

ProjectPlan PlanOfProject(const QString& projectID)
{
    const QSqlDatabase db = DM->Db();
    QSqlQuery p = ExecSql(db, QStringLiteral("SELECT Description, Rate, ClientID FROM Projects WHERE ProjectID=?"), {projectID});
    if (!p.next())
        throw ExchangeError(Tr("The project %1 does not exist.").arg(projectID));
    const QString description = p.value(0).toString();
    const QVariant client = p.value(2);
    double defaultRate = p.value(1).toDouble();
    // The project query is finished before the client query runs on the same connection.
    p.finish();
    // The hourly rate falls back from the project to its client; a negative rate from either ends
    // up as 0.
    if (defaultRate <= 0) {
        defaultRate = ScalarSql(db, QStringLiteral("SELECT Rate FROM Clients WHERE ClientID=?"), {client}).toDouble();
        if (defaultRate <= 0)
            defaultRate = 0;
    }

    ProjectPlan plan;
    plan.title = projectID;
    plan.name = description;
    plan.currentDate = Now();
    struct TaskRow {
        QString id, description;
        double rate;
    };
    std::vector<TaskRow> rows;
    QSqlQuery t = ExecSql(db, QStringLiteral("SELECT TaskID, Description, Rate FROM Tasks WHERE ProjectID=? ORDER BY TaskID"),
                          {projectID});
    while (t.next())
        rows.push_back({t.value(0).toString(), t.value(1).toString(), t.value(2).toDouble()});
    // The task rows are collected and their query finished before the per-task queries below run.
    t.finish();

    const QDateTime morning(Today(), QTime(8, 0));
    for (const TaskRow& row : rows) {
        // A task without its own rate takes the default rate, and 1 per hour when that is 0, so
        // recorded hours always add some cost.
        const double rate = row.rate > 0 ? row.rate : defaultRate != 0 ? defaultRate : 1;
        PlanTask task;
        // UIDs come from the count of tasks already pushed, so skipped tasks leave no gaps: 1, 2,
        // 3 and so on.
        task.uid = int(plan.tasks.size()) + 1;
        task.name = row.description.isEmpty() ? row.id : row.description;

        QVariantList values{projectID, row.id};
        // The same where clause and value list serve the estimate query and the later TimeHist and
        // Expenses sums.
        const QString where = QStringLiteral("ProjectID=? AND TaskID=? AND ") + ClientCondition({}, client, &values);
        QSqlQuery e = ExecSqlList(db, QStringLiteral("SELECT ActStart, ActFinish, ActCost, EstCost, EstStart, EstFinish "
                                                     "FROM Estimate WHERE ") + where + QStringLiteral(" ORDER BY EstID"),
                                  values);
        // Only the first estimate, in EstID order, is used.
        if (e.next()) {
            // An estimate not started yet is placed on its estimated days.
            QDate start = StoredDate(e.value(0)), finish = StoredDate(e.value(1));
            if (!start.isValid())
                start = StoredDate(e.value(4));
            if (!finish.isValid())
                finish = StoredDate(e.value(5));
            if (!start.isValid())
                start = finish.isValid() ? finish : Today();
            if (!finish.isValid() || finish < start)
                finish = start;
            task.start = QDateTime(start, QTime(8, 0));
            task.finish = QDateTime(finish, QTime(17, 0));
            const double actCost = e.value(2).toDouble();
            // The actual cost is taken when it is non-zero, otherwise the estimated cost.
            task.cost = actCost != 0 ? actCost : e.value(3).toDouble();
            e.finish();
        } else {
            // The estimate query is finished before the TimeHist queries on the same connection.
            e.finish();
            QSqlQuery span = ExecSqlList(db, QStringLiteral("SELECT MIN(StartTime), MAX(EndTime) FROM TimeHist WHERE ") + where,
                                         values);
            const bool recorded = span.next() && !span.value(0).isNull();
            if (!recorded)
                continue;  // neither estimated nor worked on: not part of the plan
            task.start = StoredStamp(span.value(0));
            task.finish = span.value(1).isNull() ? task.start : StoredStamp(span.value(1));
            span.finish();
            // The item query needs its own value list because its columns carry the "T."
            // qualifier.
            QVariantList tv{projectID, row.id};
            const QString tWhere =
                QStringLiteral("T.ProjectID=? AND T.TaskID=? AND ") + ClientCondition(QStringLiteral("T."), client, &tv);
            const double itemCost = SumOf(
                db, QStringLiteral("SELECT SUM(T.NumItems*I.Cost) FROM TimeHist T JOIN Items I ON (T.Item=I.ItemID) WHERE ") + tWhere,
                tv);
            // Whole seconds of each closed record, the fraction of the hour kept.
            const double hours =
                SumOf(db, QStringLiteral("SELECT SUM(%1) FROM TimeHist WHERE ").arg(Engine::ElapsedSecondsOfRecord()) + where,
                      values) / 3600.0;
            const double expenses = SumOf(db, QStringLiteral("SELECT SUM(Amount) FROM Expenses WHERE ") + where, values);
            // For example, 3 hours at 50, with 20 of expenses and 10 of items, gives 20 + 10 + 150
            // = 180.
            task.cost = expenses + itemCost + rate * hours;
        }
        // Undated tasks start at 8:00 today, and a finish before the start is pulled back to the
        // start.
        if (!task.start.isValid())
            task.start = morning;
        if (!task.finish.isValid() || task.finish < task.start)
            task.finish = task.start;
        task.durationHours = WorkingHours(task.start, task.finish);
        plan.tasks.push_back(task);
    }
    return plan;
}

QByteArray PlanXml(const ProjectPlan& plan)
{
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    // Every element is written in the default namespace, so no prefixes appear in the file.
    x.writeDefaultNamespace(kNamespace);
    x.writeStartElement(kNamespace, QStringLiteral("Project"));
    const auto field = [&x](const char* name, const QString& value) { x.writeTextElement(kNamespace, QString::fromLatin1(name), value); };
    const auto stamp = [](const QDateTime& t) { return t.toString(kStampFormat); };
    // The project's start and finish are the earliest task start and the latest task finish.
    QDateTime first, last;
    for (const PlanTask& t : plan.tasks) {
        if (!first.isValid() || t.start < first)
            first = t.start;
        if (!last.isValid() || t.finish > last)
            last = t.finish;
    }
    const QDateTime now = plan.currentDate.isValid() ? plan.currentDate : Now();
    // A plan without tasks gets both dates at 8:00 on the current date's day.
    if (!first.isValid())
        first = last = QDateTime(now.date(), QTime(8, 0));
    // In the order the format's schema lists them.
    field("SaveVersion", QStringLiteral("12"));
    field("Name", plan.name);
    field("Title", plan.title);
    field("CreationDate", stamp(now));
    field("ScheduleFromStart", QStringLiteral("1"));
    field("StartDate", stamp(first));
    field("FinishDate", stamp(last));
    field("MinutesPerDay", QString::number(kWorkDayHours * 60));
    field("MinutesPerWeek", QString::number(5 * kWorkDayHours * 60));
    field("CurrentDate", stamp(now));
    x.writeStartElement(kNamespace, QStringLiteral("Tasks"));
    // The exported plan has no outline: each task's outline number is its UID and none is marked
    // as a summary.
    for (const PlanTask& t : plan.tasks) {
        x.writeStartElement(kNamespace, QStringLiteral("Task"));
        field("UID", QString::number(t.uid));
        field("ID", QString::number(t.uid));
        field("Name", t.name);
        field("Type", QStringLiteral("1"));  // fixed duration: the dates are what was recorded
        field("IsNull", QStringLiteral("0"));
        field("OutlineNumber", QString::number(t.uid));
        field("OutlineLevel", QString::number(t.outlineLevel));
        field("Start", stamp(t.start));
        field("Finish", stamp(t.finish));
        field("Duration", Duration(t.durationHours));
        field("DurationFormat", QStringLiteral("7"));
        field("Milestone", QStringLiteral("0"));
        field("Summary", QStringLiteral("0"));
        // Without resources a task's cost is its fixed cost; readers that add the cost up keep it.
        field("FixedCost", Money(t.cost));
        field("FixedCostAccrual", QStringLiteral("3"));
        field("Cost", Money(t.cost));
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
    return out;
}

int ExportProjectPlan(const QString& projectID, const QString& path)
{
    ProjectPlan plan = PlanOfProject(projectID);
    // The exported plan's name is the file's name rather than the project's description.
    plan.name = QFileInfo(path).fileName();
    const AtomicFile::Result r = AtomicFile::Write(path, PlanXml(plan));
    if (!r)
        throw ExchangeError(r.error);
    // The count is of tasks written, so tasks with neither an estimate nor time records are not
    // counted.
    return int(plan.tasks.size());
}

ProjectPlan ReadPlanXml(const QByteArray& data)
{
    // The planning programs' own binary files are compound documents.
    if (data.startsWith("\xD0\xCF\x11\xE0"))
        throw ExchangeError(Tr("This plan is in the planning program's own binary form. Save it there as XML "
                               "(\"Microsoft Project XML\", .xml) and import that file."));
    QXmlStreamReader xml(data);
    ProjectPlan plan;
    // Only the root's local name is checked; its namespace is not.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("Project"))
        throw ExchangeError(xml.hasError() ? Tr("The file is not a project plan in XML form: %1 (line %2).")
                                                 .arg(xml.errorString())
                                                 .arg(xml.lineNumber())
                                           : Tr("The file is not a project plan in XML form."));
    // Each branch reads or skips the whole child element, so the loop steps through the root's
    // children one at a time.
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("Name"))
            plan.name = xml.readElementText().trimmed();
        else if (name == QLatin1String("Title"))
            plan.title = xml.readElementText().trimmed();
        else if (name == QLatin1String("Comments"))
            plan.comments = xml.readElementText();
        else if (name == QLatin1String("CurrentDate"))
            plan.currentDate = QDateTime::fromString(xml.readElementText().trimmed(), Qt::ISODate);
        else if (name == QLatin1String("Tasks"))
            ReadTasks(xml, &plan);
        else if (name == QLatin1String("Resources"))
            ReadResources(xml, &plan);
        else if (name == QLatin1String("Assignments"))
            ReadAssignments(xml, &plan);
        else
            xml.skipCurrentElement();
    }
    // readNextStartElement also stops on malformed XML, so the error is checked after the loop; a
    // file that breaks off midway is refused rather than partly imported.
    if (xml.hasError())
        throw ExchangeError(Tr("The file is not a project plan in XML form: %1 (line %2).").arg(xml.errorString()).arg(xml.lineNumber()));
    // Tasks and resources dropped while reading, such as those marked empty, count as absent here.
    for (const PlanAssignment& a : plan.assignments) {
        // Negative resource numbers stand for "no resource" in the files of some programs.
        if (a.resourceUid < 0)
            continue;
        const bool task = std::any_of(plan.tasks.begin(), plan.tasks.end(), [&](const PlanTask& t) { return t.uid == a.taskUid; });
        const bool resource = std::any_of(plan.resources.begin(), plan.resources.end(),
                                          [&](const PlanResource& r) { return r.uid == a.resourceUid; });
        if (!task || !resource)
            throw ExchangeError(Tr("An assignment of the plan names task %1 and resource %2, which the plan does not have.")
                                    .arg(a.taskUid)
                                    .arg(a.resourceUid));
    }
    return plan;
}

PlanImport PlanImportOf(const ProjectPlan& plan, const QString& fileName, const QDateTime& now)
{
    PlanImport in;
    in.projectID = PlanProjectID(plan.title, fileName);
    if (in.projectID.isEmpty())
        throw ExchangeError(Tr("The plan has no title to name its project."));
    // An over-long title is refused rather than cut, because the project ID names the project.
    if (in.projectID.size() > kIDWidth)
        throw ExchangeError(Tr("The plan's title \"%1\" is longer than the %2 characters of a project ID.")
                                .arg(in.projectID)
                                .arg(kIDWidth));
    // Blank comments fall back to the project ID, and the result is cut to the description's
    // width.
    in.description = (plan.comments.trimmed().isEmpty() ? in.projectID : plan.comments.trimmed()).left(kDescriptionWidth);
    for (const PlanResource& r : plan.resources) {
        if (r.work) {
            // One hour of work costs the standard rate; the cost per use is not part of it.
            in.users.push_back({r.name.left(kIDWidth), r.standardRate});
        } else {
            // Material and cost resources become items whose ID is derived from the resource's ID
            // and name, so importing the same plan again yields the same IDs.
            in.items.push_back({ResourceItemID(r.id, r.name), r.name.left(kDescriptionWidth), r.costPerUse, r.actualCost,
                                (QStringLiteral("Resource '") + r.name + QLatin1Char('\'')).left(kExpenseTextWidth)});
        }
    }
    // The plan's own current date takes precedence over the caller's now.
    const QDateTime current = plan.currentDate.isValid() ? plan.currentDate : now;
    for (const PlanTask& t : plan.tasks) {
        // Summary tasks and tasks with an outline level below 1 are not imported; only the leaves
        // of the outline become tasks.
        if (t.summary || t.outlineLevel < 1)
            continue;
        if (t.name.isEmpty())
            throw ExchangeError(Tr("The plan's task %1 has no name.").arg(t.uid));
        PlanImportTask task;
        // The task ID is the name cut to 15 characters, so two names that share their first 15
        // characters give the same ID.
        task.taskID = t.name.left(kIDWidth);
        task.description = t.name.left(kDescriptionWidth);
        // A task is active when it has no finish date or finishes at or after the current date.
        task.active = !t.finish.isValid() || current <= t.finish;
        task.estHrs = t.workHours;
        task.actHrs = t.actualWorkHours;
        task.estCost = t.cost;
        task.actCost = t.actualCost;
        task.estStart = t.start.date();
        task.actStart = t.actualStart.date();
        task.estFinish = t.finish.date();
        task.actFinish = t.actualFinish.date();
        // An expense is booked only for a task whose finish lies before the current date and that
        // has a positive cost.
        task.bookExpense = t.finish.isValid() && current > t.finish && t.cost > 0;
        task.expenseAmount = t.actualCost;
        task.expenseText = (QStringLiteral("Task '") + t.name + QLatin1Char('\'')).left(kExpenseTextWidth);
        in.tasks.push_back(task);
    }
    return in;
}

PlanImportOutcome ImportProjectPlan(const QString& path)
{
    QByteArray data;
    QString error;
    bool exists = false;
    // Read returns false on an I/O error. A missing file is reported separately through exists,
    // with no error.
    if (!AtomicFile::Read(path, &data, &error, &exists))
        throw ExchangeError(error);
    if (!exists)
        throw ExchangeError(Tr("The file %1 does not exist.").arg(path));
    // Parsing and mapping finish before Apply runs, so a file that cannot be read or mapped
    // changes nothing.
    return PlanImports::Apply(PlanImportOf(ReadPlanXml(data), QFileInfo(path).fileName(), Now()));
}
