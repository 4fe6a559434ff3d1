#pragma once
#include <QChartView>
#include <QDate>
#include <array>

#include "records/DashboardSums.h"
#include "records/TimeHistory.h"
#include "ui/RecordWindow.h"

class QBarSet;
class QComboBox;
class QLabel;

// One chart of the dashboard: its bars are chosen with the arrow keys and opened with Enter, as a
// click opens them.
class TDashboardChart : public QChartView {
    Q_OBJECT
public:
    explicit TDashboardChart(QWidget* parent);
    // The bars shown: one set, its categories; a chosen bar opens its filter.
    void ShowBars(const QString& title, const QStringList& labels, const std::vector<double>& hours,
                  std::vector<TimeHistoryFilter> filters);
    int BarCount() const { return int(m_filters.size()); }
    int Chosen() const { return m_chosen; }
    const TimeHistoryFilter& FilterAt(int index) const { return m_filters.at(size_t(index)); }
    QBarSet* Bars() const { return m_set; }
    void ApplyPalette();

signals:
    void barOpened(int index);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    // The desktop switched between light and dark (or the window's palette changed).
    void changeEvent(QEvent* e) override;

private:
    void Choose(int index);
    QBarSet* m_set = nullptr;
    std::vector<TimeHistoryFilter> m_filters;
    int m_chosen = -1;
};

// "Dashboard": this week's or this month's hours by project, by day and by login, and how much
// of the current project's deposit and estimates is used. A bar opens the time history filtered
// to it.
class TfrmDashboard : public TRecordWindow {
    Q_OBJECT
public:
    explicit TfrmDashboard(QWidget* parent = nullptr);

    enum Chart { ByProject, ByDay, ByLogin, ProjectUseChart };
    QLabel* lblPeriod = nullptr;
    QComboBox* cboPeriod = nullptr;  // 0 this week, 1 this month
    QLabel* lblTotal = nullptr;
    std::array<TDashboardChart*, 4> charts{};

    // Reads the sums of the chosen period and shows them; a failed read is shown.
    void Reload();
    // What a click on the bar does: the time history, filtered to it, through its door.
    void OpenBar(Chart chart, int index);
    const DashboardSums& Sums() const { return m_sums; }
    const ProjectUse& Use() const { return m_use; }

protected:
    void FormShow() override;

private:
    DashboardSums m_sums;
    ProjectUse m_use;
};

void ShowDashboard(QWidget* parent);
