/*
 * Reads and writes the sectioned template text. ParseReportTemplate walks the lines once,
 * switching between page and variable modes at each section header and stopping at the body.
 * ReportTemplateText writes the same sections back in the order page, variables, body. Variable
 * lookups match names in any case, and SetVariable replaces the first match or appends, so file
 * order is kept. File access goes through AtomicFile, with text decoded and encoded as UTF-8.
 */
#include "reports/ReportTemplate.h"

#include <QRegularExpression>

#include "base/AtomicFile.h"

// Linear scan where the first match in any case wins, so if a file has two "[var A]" sections, the
// first one's value is returned.
std::optional<QString> ReportTemplate::Variable(const QString& name) const
{
    for (const auto& [n, v] : variables)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return std::nullopt;
}

// The first matching entry keeps its own spelling and position and only its value changes; a new
// name goes to the end.
void ReportTemplate::SetVariable(const QString& name, const QString& value)
{
    for (auto& [n, v] : variables)
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    variables.emplace_back(name, value);
}

// Both an absent variable and a value such as " NULL " give an empty string.
QString ReportTemplate::Statement(const QString& name) const
{
    const QString v = Variable(name).value_or(QString()).trimmed();
    return v.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 ? QString() : v;
}

namespace {

// Lines without '=' and unknown keys are ignored; keys are matched after trimming and lowercasing.
void ReadPageLine(ReportPage& page, const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return;
    const QString key = line.left(eq).trimmed().toLower();
    const QString value = line.mid(eq + 1).trimmed();
    if (key == QLatin1String("size"))
        page.size = value;
    else if (key == QLatin1String("orientation"))
        page.landscape = value.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0;
    else if (key == QLatin1String("header"))
        page.header = value;
    else if (key == QLatin1String("footer"))
        page.footer = value;
    else if (key == QLatin1String("margins")) {
        // Up to four comma-separated values, in left, top, right, bottom order; extra values are
        // ignored. A value that fails to parse or lies outside [0, 100) leaves that margin as it
        // was, so "10,abc,200" sets only the left margin to 10.
        const QStringList parts = value.split(QLatin1Char(','));
        double* fields[] = {&page.marginLeft, &page.marginTop, &page.marginRight, &page.marginBottom};
        for (int i = 0; i < 4 && i < parts.size(); ++i) {
            bool ok = false;
            const double mm = parts[i].trimmed().toDouble(&ok);
            if (ok && mm >= 0 && mm < 100)
                *fields[i] = mm;
        }
    }
}

// Six significant digits in 'g' form write 15 as "15" and 12.5 as "12.5".
QString Fmt(double v) { return QString::number(v, 'g', 6); }

}  // namespace

ReportTemplate ParseReportTemplate(const QString& text)
{
    // A header must fill the line apart from trailing whitespace; a variable's name is everything
    // after "var " up to the first ']'.
    static const QRegularExpression section(QStringLiteral("^\\[(page|body|var ([^\\]]+))\\]\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    ReportTemplate t;
    t.variables.clear();
    // With CRLF turned into LF, variable values and the body carry no '\r'.
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = normal.split(QLatin1Char('\n'));
    enum { None, Page, Var } mode = None;
    QString varName;
    QStringList varLines;
    // Trailing whitespace-only lines are dropped, so blank lines before the next header stay out
    // of the value. It runs at each header and after the last line.
    auto flushVar = [&] {
        if (mode == Var) {
            while (!varLines.isEmpty() && varLines.last().trimmed().isEmpty())
                varLines.removeLast();
            t.variables.emplace_back(varName, varLines.join(QLatin1Char('\n')));
        }
        varLines.clear();
    };
    for (int i = 0; i < lines.size(); ++i) {
        const auto m = section.match(lines[i]);
        if (m.hasMatch()) {
            flushVar();
            const QString what = m.captured(1).toLower();
            if (what == QLatin1String("body")) {
                t.body = lines.mid(i + 1).join(QLatin1Char('\n'));
                t.bodyLine = i + 2;
                mode = None;
                // Returning here keeps any later header-like lines inside the body.
                return t;
            }
            if (what == QLatin1String("page"))
                mode = Page;
            else {
                mode = Var;
                varName = m.captured(2).trimmed();
            }
            continue;
        }
        // Lines before the first section are dropped.
        if (mode == Page)
            ReadPageLine(t.page, lines[i]);
        else if (mode == Var)
            varLines << lines[i];
    }
    flushVar();
    return t;
}

// Each variable value is followed by one line break before the next header, which parsing drops
// again, so a round trip keeps values apart from trailing blank lines.
QString ReportTemplateText(const ReportTemplate& t)
{
    QString out = QStringLiteral("[page]\nsize=%1\norientation=%2\nmargins=%3,%4,%5,%6\n")
                      .arg(t.page.size, t.page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"),
                           Fmt(t.page.marginLeft), Fmt(t.page.marginTop), Fmt(t.page.marginRight),
                           Fmt(t.page.marginBottom));
    out += QStringLiteral("header=") + t.page.header + QLatin1Char('\n');
    out += QStringLiteral("footer=") + t.page.footer + QLatin1Char('\n');
    for (const auto& [name, value] : t.variables)
        out += QStringLiteral("[var ") + name + QStringLiteral("]\n") + value + QLatin1Char('\n');
    out += QStringLiteral("[body]\n") + t.body;
    return out;
}

std::optional<ReportTemplate> ReadReportTemplate(const QString& path, QString* error)
{
    QByteArray data;
    bool exists = false;
    QString why;
    // When the read fails for an existing file the writer's message is used; a missing file gets a
    // message naming the path.
    if (!AtomicFile::Read(path, &data, &why, &exists) || !exists) {
        if (error)
            *error = exists ? why : QStringLiteral("Could not find report file: %1.").arg(path);
        return std::nullopt;
    }
    return ParseReportTemplate(QString::fromUtf8(data));
}

bool WriteReportTemplate(const QString& path, const ReportTemplate& t, QString* error)
{
    const auto r = AtomicFile::Write(path, ReportTemplateText(t).toUtf8());
    if (!r && error)
        *error = r.error;
    return r.ok;
}
