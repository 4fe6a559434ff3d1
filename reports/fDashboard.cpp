/*
 * Shows four bar charts: hours by project, by day and by login for the chosen week or month, and
 * the current project's used, deposit and estimate hours. TfrmDashboard reads the sums on show and
 * on each period change, builds labels, hours and a time-history filter per bar, and hands them to
 * a TDashboardChart. A chart reports a bar opened by click or keyboard through barOpened. The form
 * then opens the time history with that bar's filter when that door is set. Charts follow the
 * widget palette, using the dark theme when the window colour is dark.
 */
#include "reports/fDashboard.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Clock.h"
#include "clock/AccountRules.h"
#include "settings/Config.h"
#include "settings/Localizer.h"
#include "ui/Doors.h"
#include "ui/LangTemplate.h"

// Registers a factory at static initialisation so the form can be created for translation.
static const bool kTranslatable =
    RegisterTranslatableWindow(QStringLiteral("frmDashboard"), [] { return new TfrmDashboard; });

namespace {
QString Tr(const char* s) { return Translate(QString::fromUtf8(s)); }

// Lightness runs 0–255; below 128 counts as dark.
bool DarkPalette(const QPalette& p) { return p.color(QPalette::Window).lightness() < 128; }
}  // namespace

TDashboardChart::TDashboardChart(QWidget* parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(360, 240);
    chart()->legend()->hide();
}

// Replaces all earlier series and axes; filters must line up index for index with labels and
// hours.
void TDashboardChart::ShowBars(const QString& title, const QStringList& labels, const std::vector<double>& hours,
                               std::vector<TimeHistoryFilter> filters)
{
    QChart* c = chart();
    c->removeAllSeries();
    for (QAbstractAxis* a : c->axes())
        c->removeAxis(a);
    c->setTitle(title);
    m_filters = std::move(filters);
    // No bar chosen, so the next focus picks the first one.
    m_chosen = -1;
    auto* series = new QBarSeries(c);
    m_set = new QBarSet(Tr("Hours"), series);
    double top = 0;
    for (double h : hours) {
        *m_set << h;
        top = std::max(top, h);
    }
    series->append(m_set);
    c->addSeries(series);
    auto* x = new QBarCategoryAxis(c);
    x->append(labels);
    c->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis(c);
    // Leaves 10% headroom, so a top bar of 8 h gives 8.8 before nice rounding; with no hours at
    // all the axis runs 0 to 1.
    y->setRange(0, top > 0 ? top * 1.1 : 1);
    y->setLabelFormat(QStringLiteral("%.1f"));
    y->applyNiceNumbers();
    c->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    // removeAllSeries deletes the old series with its set, so an earlier set's clicks are not
    // reported too.
    connect(m_set, &QBarSet::clicked, this, [this](int index) {
        Choose(index);
        emit barOpened(index);
    });
    setAccessibleDescription(title);
    ApplyPalette();
}

void TDashboardChart::ApplyPalette()
{
    const QPalette p = palette();
    chart()->setTheme(DarkPalette(p) ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    // The theme sets its own colours; the window's own follow the desktop's.
    chart()->setBackgroundBrush(p.brush(QPalette::Base));
    chart()->setTitleBrush(p.brush(QPalette::Text));
    for (QAbstractAxis* a : chart()->axes()) {
        a->setLabelsColor(p.color(QPalette::Text));
        a->setGridLineColor(p.color(QPalette::Mid));
    }
    // Null before the first ShowBars.
    if (m_set) {
        m_set->setColor(p.color(QPalette::Highlight));
        m_set->setSelectedColor(p.color(QPalette::Link));
    }
}

void TDashboardChart::Choose(int index)
{
    // Out-of-range indexes are ignored, so keys do nothing on a chart with no bars.
    if (!m_set || index < 0 || index >= BarCount())
        return;
    m_set->deselectAllBars();
    m_set->selectBar(index);
    m_chosen = index;
    // Gives screen readers, for example, "Hours by day: Mon 7.50".
    setAccessibleName(chart()->title() + QStringLiteral(": ")
                      + qobject_cast<QBarCategoryAxis*>(chart()->axes(Qt::Horizontal).value(0))->at(index)
                      + QStringLiteral(" ") + QLocale().toString(m_set->at(index), 'f', 2));
}

void TDashboardChart::focusInEvent(QFocusEvent* e)
{
    QChartView::focusInEvent(e);
    // The first focus picks bar 0 so the arrow keys have a starting point.
    if (m_chosen < 0)
        Choose(0);
}

void TDashboardChart::changeEvent(QEvent* e)
{
    QChartView::changeEvent(e);
    if (e->type() == QEvent::PaletteChange)
        ApplyPalette();
}

void TDashboardChart::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Left:
    // From no choice (-1), Left and Right both land on bar 0; at either end the choice stays put.
    case Qt::Key_Up: Choose(std::max(0, m_chosen - 1)); return;
    case Qt::Key_Right:
    case Qt::Key_Down: Choose(std::min(BarCount() - 1, m_chosen + 1)); return;
    case Qt::Key_Home: Choose(0); return;
    case Qt::Key_End: Choose(BarCount() - 1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Opens only when a bar is chosen.
        if (m_chosen >= 0)
            emit barOpened(m_chosen);
        return;
    default: QChartView::keyPressEvent(e);
    }
}

TfrmDashboard::TfrmDashboard(QWidget* parent) : TRecordWindow(parent)
{
    setObjectName(QStringLiteral("frmDashboard"));
    setWindowTitle(Tr("Dashboard"));
    lblPeriod = new QLabel(Tr("&Period:"), this);
    lblPeriod->setObjectName(QStringLiteral("lblPeriod"));
    cboPeriod = new QComboBox(this);
    cboPeriod->setObjectName(QStringLiteral("cboPeriod"));
    cboPeriod->addItems({Tr("This week"), Tr("This month")});
    cboPeriod->setAccessibleName(AccessibleCaption(lblPeriod->text()));
    lblPeriod->setBuddy(cboPeriod);
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    auto* top = new QHBoxLayout;
    top->addWidget(lblPeriod);
    top->addWidget(cboPeriod);
    top->addStretch();
    top->addWidget(lblTotal);
    auto* grid = new QGridLayout;
    const char* names[] = {"chtProjects", "chtDays", "chtLogins", "chtProjectUse"};
    for (int i = 0; i < 4; ++i) {
        charts[size_t(i)] = new TDashboardChart(this);
        charts[size_t(i)]->setObjectName(QString::fromLatin1(names[i]));
        grid->addWidget(charts[size_t(i)], i / 2, i % 2);
        // Chart(i) turns the loop index into the chart OpenBar reads; the 2×2 grid puts index i at
        // row i/2, column i%2.
        connect(charts[size_t(i)], &TDashboardChart::barOpened, this, [this, i](int index) { OpenBar(Chart(i), index); });
    }
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(grid, 1);
    resize(900, 640);
    connect(cboPeriod, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
}

void TfrmDashboard::FormShow() { Reload(); }

void TfrmDashboard::Reload()
{
    const QDate today = Today();
    // Index 1 is the month; anything else is the week.
    const DashboardPeriod period = cboPeriod->currentIndex() == 1 ? MonthOf(today) : WeekOf(today);
    // When the read fails, the charts keep their previous data.
    if (!Guarded([&] {
            m_sums = ReadDashboardSums(period);
            m_use = ReadProjectUse(Config->CurrentProject);
        }))
        return;
    const QLocale loc;
    // Each bar's filter starts as the whole period and the callback then narrows it to that bar.
    auto show = [&](Chart which, const QString& title, const std::vector<DashboardBar>& bars, auto label, auto filter) {
        QStringList labels;
        std::vector<double> hours;
        std::vector<TimeHistoryFilter> filters;
        for (const DashboardBar& b : bars) {
            labels << label(b);
            hours.push_back(b.hours());
            TimeHistoryFilter f{.from = period.from, .to = period.to};
            filter(f, b);
            filters.push_back(f);
        }
        charts[which]->ShowBars(title, labels, hours, std::move(filters));
    };
    // An empty key shows as "-"; its filter still gets the empty key.
    const auto blank = [](const QString& key) { return key.isEmpty() ? QStringLiteral("-") : key; };
    show(ByProject, Tr("Hours by %1").arg(FirmTerm(TAccountKind::Project)), m_sums.byProject,
         [&](const DashboardBar& b) { return blank(b.key); }, [](TimeHistoryFilter& f, const DashboardBar& b) { f.project = b.key; });
    show(ByDay, Tr("Hours by day"), m_sums.byDay,
         [&](const DashboardBar& b) {
             // A week's bars are wide enough for the day's name, a month's for its number.
             const QDate d = QDate::fromString(b.key, Qt::ISODate);
             // A week spans 6 days from first to last and gets short day names; a month spans more
             // than 7 and gets day numbers.
             return period.from.daysTo(period.to) > 7 ? QString::number(d.day())
                                                      : loc.dayName(d.dayOfWeek(), QLocale::ShortFormat);
         },
         [](TimeHistoryFilter& f, const DashboardBar& b) { f.from = f.to = QDate::fromString(b.key, Qt::ISODate); });
    show(ByLogin, Tr("Hours by login"), m_sums.byLogin, [&](const DashboardBar& b) { return blank(b.key); },
         [](TimeHistoryFilter& f, const DashboardBar& b) { f.login = b.key; });
    // The current project over its whole life: used, deposit and estimate side by side.
    const QString project = m_use.project.isEmpty() ? QStringLiteral("-") : m_use.project;
    // Only the project is set, with no dates, so all three bars open the same history.
    TimeHistoryFilter whole{.project = m_use.project};
    charts[ProjectUseChart]->ShowBars(Tr("Use of %1").arg(project), {Tr("Used"), Tr("Deposit"), Tr("Estimate")},
                                      {m_use.usedHours(), m_use.depositHours, m_use.estimateHours}, {whole, whole, whole});
    // Seconds become hours with two decimals: 27000 s shows as 7.50.
    lblTotal->setText(Tr("Total: %1 hours").arg(loc.toString(double(m_sums.totalSeconds) / 3600.0, 'f', 2)));
}

void TfrmDashboard::OpenBar(Chart chart, int index)
{
    const TDashboardChart* c = charts[size_t(chart)];
    // Skips out-of-range bars and does nothing when no time-history door is set.
    if (index >= 0 && index < c->BarCount() && Doors().timeHistory)
        Doors().timeHistory(this, c->FilterAt(index));
}

void ShowDashboard(QWidget* parent)
{
    // Runs modally; the form lives on the stack until closed.
    TfrmDashboard frm(parent);
    frm.exec();
}
