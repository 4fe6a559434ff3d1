/*
 * Reads, checks, saves and deletes rows of the Estimate table, and decides when an estimate's
 * completion notice should be mailed. The edit window's texts go through CheckEstimate, which
 * stops at the first bad field; EstimateOfEdit then turns them into an EstimateRow for
 * Estimates::Save. PrepareCompletionNotice is registered for the clock at load time through
 * SetCompletionCheck. It asks EstimateCompletion how far recorded time has used the first
 * unnotified estimate of a client, project and task. Once the ratio reaches kNoticeRatio, that
 * estimate is marked and the shared mail settings are filled.
 */
#include "records/Estimates.h"

#include <QLocale>
#include <QRegularExpression>

#include "base/Prompt.h"
#include "clock/ClockLogic.h"  // SetCompletionCheck
#include "base/TextNumbers.h"
#include "data/DM.h"
#include "data/DataEvents.h"
#include "data/Engine.h"
#include "data/store/Logins.h"
#include "data/Sql.h"
#include "data/store/TimeRecords.h"
#include "settings/Access.h"
#include "settings/Config.h"
#include "settings/Localizer.h"

namespace {
QLocale NumberLocale()
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc;
}

// Rounds to whole cents: 3.14159 becomes round(314.159) / 100 = 3.14.
double Cents(double v) { return std::round(v * 100.0) / 100.0; }

// This order is the order RowOf reads by index: ten plain columns, then the four dates as text
// through Engine::DateText, then priority, status, e-mail and notified. Adding a column means
// changing both.
QString Columns(const QSqlDatabase& db)
{
    QStringList c{QStringLiteral("EstID"),   QStringLiteral("Description"), QStringLiteral("LoginID"),
                  QStringLiteral("ClientID"), QStringLiteral("ProjectID"),  QStringLiteral("TaskID"),
                  QStringLiteral("EstHrs"),  QStringLiteral("ActHrs"),      QStringLiteral("EstCost"),
                  QStringLiteral("ActCost")};
    for (const char* d : {"EstStart", "EstFinish", "ActStart", "ActFinish"})
        c << Engine::DateText(db, QLatin1String(d));
    c << QStringLiteral("Priority") << QStringLiteral("Status") << QStringLiteral("EMail") << QStringLiteral("Notified");
    return c.join(QStringLiteral(", "));
}

EstimateRow RowOf(const QSqlQuery& q)
{
    EstimateRow r;
    r.id = q.value(0).toLongLong();
    r.description = q.value(1).toString();
    r.loginID = q.value(2).toString();
    r.clientID = q.value(3).toString();
    r.projectID = q.value(4).toString();
    r.taskID = q.value(5).toString();
    r.estHrs = q.value(6).toDouble();
    r.actHrs = q.value(7).toDouble();
    r.estCost = q.value(8).toDouble();
    r.actCost = q.value(9).toDouble();
    r.estStart = SQLTextToDate(q.value(10).toString());
    r.estFinish = SQLTextToDate(q.value(11).toString());
    r.actStart = SQLTextToDate(q.value(12).toString());
    r.actFinish = SQLTextToDate(q.value(13).toString());
    r.priority = q.value(14).toInt();
    r.status = q.value(15).toInt();
    r.eMail = q.value(16).toString();
    r.notified = q.value(17).toBool();
    return r;
}

// No account is stored as an empty text; a null one would bind as NULL and match nothing.
QString NotNull(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }

// An empty box counts as unsigned; otherwise only ASCII digits pass, so '-3' and '+3' fail.
bool Unsigned(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return text.isEmpty() || digits.match(text).hasMatch();
}
}  // namespace

namespace Estimates {

// Each pair is a column name and an English caption, translated when the list is built; the list
// pages through the table keyed by EstID.
TPagedList* NewList(QObject* parent)
{
    static const char* const columns[][2] = {
        {"EstID", "Estimate ID"},        {"Description", "Description"}, {"LoginID", "Login ID"},
        {"ClientID", "Client"},          {"ProjectID", "Project"},       {"TaskID", "Task"},
        {"EstHrs", "Estimated hours"},   {"ActHrs", "Actual hours"},     {"EstCost", "Estimated cost"},
        {"ActCost", "Actual cost"},      {"EstStart", "Estimated start"}, {"EstFinish", "Estimated end"},
        {"ActStart", "Actual start"},    {"ActFinish", "Actual end"},    {"Priority", "Priority"},
        {"Status", "Status"},            {"EMail", "E-mail"},            {"Notified", "Notified"}};
    std::vector<TPagedList::Column> list;
    for (const auto& [name, caption] : columns)
        list.push_back({QLatin1String(name), Translate(QLatin1String(caption))});
    return new TPagedList(QString::fromLatin1(kTableName), QStringLiteral("EstID"), std::move(list), parent);
}

// A restricted non-administrator sees only rows of his own login, cut to kMaxLoginID characters;
// everyone else gets no condition.
SqlCondition ListCondition()
{
    if (RestrictedNotAdmin())
        return {QStringLiteral("LoginID=?"), {Config->LoginID.left(kMaxLoginID)}};
    return {};
}

// Nothing when no row has this ID.
std::optional<EstimateRow> Find(qint64 id)
{
    const QSqlDatabase db = DM->Db();
    QSqlQuery q = ExecSql(db, QStringLiteral("SELECT ") + Columns(db) + QStringLiteral(" FROM Estimate WHERE EstID=?"), {id});
    if (!q.next())
        return std::nullopt;
    return RowOf(q);
}

}  // namespace Estimates

// Closed only to a restricted non-administrator while DataReadOnly is on.
bool MayOpenEstimates() { return !(RestrictedNotAdmin() && Config->DataReadOnly); }

// Editing is allowed with security off, for an administrator, or while DataReadOnly is off.
bool MayEditEstimates() { return !SecurityOn() || Config->IsAdmin() || !Config->DataReadOnly; }

// Unsaved changes add a question before the delete question. A negative ID deletes nothing, even
// after both questions are answered yes.
bool DeleteShownEstimate(qint64 id, bool unsavedChanges)
{
    if (unsavedChanges &&
        AskConfirmation(Translate(QStringLiteral("You have not saved changes made to this estimate. Do you still want to delete?"))) !=
            Btn::Yes)
        return false;
    if (AskConfirmation(Translate(QStringLiteral("Are you sure you want to delete this estimate?"))) != Btn::Yes)
        return false;
    return id >= 0 && Estimates::Delete(id);
}

// Empty or non-numeric ID text returns false without asking.
bool DeleteListedEstimate(const QString& idText)
{
    bool ok = false;
    const qint64 id = idText.trimmed().toLongLong(&ok);
    if (idText.trimmed().isEmpty() || !ok)
        return false;
    if (AskConfirmation(Translate(QStringLiteral("Are you sure you want to delete record")) + QLatin1Char(' ') + idText +
                        QLatin1Char('?')) != Btn::Yes)
        return false;
    return Estimates::Delete(id);
}

// Two decimals after a lenient read, so a value of 7 becomes 7.00.
QString TwoDecimalsText(const QString& text)
{
    const QLocale loc = NumberLocale();
    return loc.toString(StrToFloatLenient(text, loc), 'f', 2);
}

QString WholeNumberText(const QString& text) { return QString::number(StrToIntLenient(text)); }

// The same quick test as for client addresses; a blank anywhere fails through the refused strings.
bool PassesQuickAddressTest(const QString& address)
{
    if (address.trimmed().isEmpty())
        return false;
    for (const QString& bad : {QStringLiteral(" "), QStringLiteral("ä"), QStringLiteral("ö"), QStringLiteral("ü"),
                               QStringLiteral("ß"), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("("),
                               QStringLiteral(")"), QStringLiteral(":"), QStringLiteral("..")})
        if (address.contains(bad))
            return false;
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == address.size() - 1 || address.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return false;
    const QString domain = address.mid(at + 1);
    if (domain.size() < 2)
        return false;
    const qsizetype dot = domain.indexOf(QLatin1Char('.'));
    return dot > 0 && dot != domain.size() - 1;
}

// Checks run in this order, and the first failure is warned about and returned so the window can
// select that box. None means every check passed. A date pair is compared only when both of its
// dates are set.
EstimateField CheckEstimate(const EstimateEdit& e)
{
    if (!Unsigned(e.priority)) {
        Warn(QStringLiteral("Priority must be an unsigned integer."));
        return EstimateField::Priority;
    }
    if (!Unsigned(e.status)) {
        Warn(QStringLiteral("Status must be an unsigned integer."));
        return EstimateField::Status;
    }
    if (e.estStart.isValid() && e.estFinish.isValid() && e.estFinish < e.estStart) {
        Warn(QStringLiteral("Your estimate start date cannot be sooner that the estimate end date."));
        return EstimateField::EstStart;
    }
    if (e.actStart.isValid() && e.actFinish.isValid() && e.actFinish < e.actStart) {
        Warn(QStringLiteral("Your actual start date cannot be sooner that the actual end date."));
        return EstimateField::ActStart;
    }
    if (!e.eMail.isEmpty() && !PassesQuickAddressTest(e.eMail)) {
        Warn(QStringLiteral("This is not a valid email address."));
        return EstimateField::EMail;
    }
    return EstimateField::None;
}

// An ID box that does not parse becomes -1, for which SaveEstimate asks no replace question. Texts
// are cut to their column lengths, hours, priority and status are read as whole numbers, and costs
// are rounded to cents.
EstimateRow EstimateOfEdit(const EstimateEdit& e)
{
    const QLocale loc = NumberLocale();
    EstimateRow r;
    bool ok = false;
    const qint64 id = e.idText.trimmed().toLongLong(&ok);
    r.id = ok ? id : -1;
    r.description = e.description.left(kMaxEstimateDescription);
    r.loginID = e.loginID.left(kMaxLoginID);
    r.clientID = e.clientID;
    r.projectID = e.projectID;
    r.taskID = e.taskID;
    r.estHrs = StrToIntLenient(e.estHrs);
    r.actHrs = StrToIntLenient(e.actHrs);
    r.estCost = Cents(StrToFloatLenient(e.estCost, loc));
    r.actCost = Cents(StrToFloatLenient(e.actCost, loc));
    r.estStart = e.estStart;
    r.estFinish = e.estFinish;
    r.actStart = e.actStart;
    r.actFinish = e.actFinish;
    r.priority = StrToIntLenient(e.priority);
    r.status = StrToIntLenient(e.status);
    r.eMail = e.eMail.left(kMaxEstimateEMail);
    r.notified = e.notified;
    return r;
}

EstimateSave SaveEstimate(const EstimateEdit& edit, bool deleteEnabled)
{
    EstimateSave result;
    result.refused = CheckEstimate(edit);
    if (result.refused != EstimateField::None)
        return result;
    const EstimateRow row = EstimateOfEdit(edit);
    // The replace question comes only for a parsed ID that already has a row, and only while
    // deleteEnabled is false. A no sets declined and nothing is stored.
    if (row.id >= 0 && !deleteEnabled && Estimates::Find(row.id) &&
        AskConfirmation(Translate(QStringLiteral("A record for this employee, client. project, task combination already "
                                                 "exists. Do you want to replace it?"))) != Btn::Yes) {
        result.declined = true;
        return result;
    }
    // The ID the store returns is handed back to the window.
    result.id = Estimates::Save(row);
    return result;
}

// Reads the lowest-numbered unnotified estimate for this client, project and task, and divides the
// hours of their closed time records by its estimated hours. For example, 45 hours spent over 50
// estimated gives a ratio of 0.9. No estimate, or 0 estimated hours, gives ratio 0.
Completion EstimateCompletion(const QString& clientID, const QString& projectID, const QString& taskID)
{
    const QString client = NotNull(clientID), project = NotNull(projectID), task = NotNull(taskID);
    const QSqlDatabase db = DM->Db();
    Completion c;
    qint64 estimate = -1;
    double estimated = 0;
    {
        QSqlQuery q = ExecSql(db,
                              QStringLiteral("SELECT EstID, EstHrs, EMail FROM Estimate WHERE ClientID=? AND ProjectID=? "
                                             "AND TaskID=? AND COALESCE(Notified,FALSE)=FALSE ORDER BY EstID LIMIT 1"),
                              {client, project, task});
        if (q.next()) {
            estimate = q.value(0).toLongLong();
            estimated = q.value(1).toDouble();
            c.address = q.value(2).toString().trimmed();
        }
    }
    const QVariant seconds = ScalarSql(db,
                                       QStringLiteral("SELECT SUM(") + Engine::ElapsedSecondsOfRecord() +
                                           QStringLiteral(") FROM TimeHist WHERE ClientID=? AND ProjectID=? AND TaskID=? "
                                                          "AND EndTime IS NOT NULL"),
                                       {client, project, task});
    const double spent = seconds.toLongLong() / 3600.0;
    c.ratio = estimated != 0 ? spent / estimated : 0;
    // No address, or a ratio below kNoticeRatio, returns without marking anything.
    if (c.address.isEmpty() || c.ratio < kNoticeRatio)
        return c;
    // The estimate read above is the one marked; when another workstation marked it meanwhile,
    // that one's notice is the only one.
    if (!Estimates::MarkNotified(estimate))
        c.address.clear();
    return c;
}

// Example: user 'Jo Smith' gives the local part 'Jo_Smith'. A host of three or more labels drops
// its first label, while a two-label host stays whole. An IPv4 host is bracketed, and any host
// containing ':' becomes an IPv6 literal.
QString DefaultSenderAddress(const QString& user, const QString& mailHost)
{
    // Characters a mail address cannot carry unquoted become "_".
    QString local;
    for (const QChar ch : user) {
        const bool plain = (ch.unicode() < 128 && ch.isLetterOrNumber()) || QStringLiteral("!#$%&'*+-/=?^_`{|}~.").contains(ch);
        local += plain ? ch : QLatin1Char('_');
    }
    // Runs of dots and dots at either end are removed, since the local part may not hold them; an
    // empty result falls back to 'hourvane'.
    while (local.contains(QStringLiteral("..")))
        local.replace(QStringLiteral(".."), QStringLiteral("."));
    while (local.startsWith(QLatin1Char('.')))
        local.remove(0, 1);
    while (local.endsWith(QLatin1Char('.')))
        local.chop(1);
    if (local.isEmpty())
        local = QStringLiteral("hourvane");

    QString host = mailHost.trimmed().toLower();
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    QString domain;
    static const QRegularExpression ipv4(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    if (host.contains(QLatin1Char(':')))
        domain = QStringLiteral("[IPv6:") + host + QLatin1Char(']');
    else if (ipv4.match(host).hasMatch())
        domain = QLatin1Char('[') + host + QLatin1Char(']');
    else {
        // The server's own name ("smtp.firm.example") names its machine; the firm's domain follows it.
        const QStringList labels = host.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        domain = labels.size() > 2 ? labels.mid(1).join(QLatin1Char('.')) : labels.join(QLatin1Char('.'));
    }
    // An empty or all-dot host ends as localhost.
    if (domain.isEmpty())
        domain = QStringLiteral("localhost");
    return local + QLatin1Char('@') + domain;
}

// The percentage has two decimals: a ratio of 0.9 gives 90.00 under a dot locale.
QString CompletionNoticeBody(const QString& project, double ratio)
{
    return Translate(QStringLiteral("Project")) + QLatin1Char(' ') + project + QLatin1Char(' ') +
           Translate(QStringLiteral("is")) + QLatin1Char(' ') + NumberLocale().toString(ratio * 100.0, 'f', 2) +
           QLatin1Char(' ') + Translate(QStringLiteral("% complete."));
}

namespace {
// The clock asks through this check, so it needs nothing of the estimates.
[[maybe_unused]] const bool kCheckSet = (SetCompletionCheck(&PrepareCompletionNotice), true);
}  // namespace

// Returns false, leaving the mail settings untouched, when EstimateCompletion found no notice to
// send. Otherwise it overwrites the recipient, sender, subject and body of the shared Config->Mail
// and clears CC, BCC and attachment, so nothing of an earlier mail carries over.
bool PrepareCompletionNotice(const QString& client, const QString& project, const QString& task)
{
    const Completion c = EstimateCompletion(client, project, task);
    if (c.address.isEmpty() || c.ratio < kNoticeRatio)
        return false;
    TMail& m = Config->Mail;
    m.Too = c.address;
    // A configured default sender wins over the derived one.
    m.From = !Config->DefaultFromEMailAddress.isEmpty() ? Config->DefaultFromEMailAddress
                                                        : DefaultSenderAddress(SessionUserName(), m.HostAddress);
    m.CC.clear();
    m.BCC.clear();
    m.Attachment.clear();
    m.Subject = QStringLiteral("Project nearing completion notice");
    m.Body = CompletionNoticeBody(project, c.ratio);
    return true;
}
