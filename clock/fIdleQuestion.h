#pragma once
#include <QDateTime>
#include <QTimer>
#include <memory>

#include "clock/IdleWatch.h"
#include "ui/RecordWindow.h"

class QLabel;
class QPushButton;

// The question on the return from an away time: keep it, drop it or split it off. Enter or
// Escape keeps it, and so does nobody answering before the count-down ends.
class TfrmIdleQuestion : public TRecordWindow {
    Q_OBJECT
public:
    TfrmIdleQuestion(const QDateTime& awaySince, const QDateTime& back, QWidget* parent = nullptr,
                     int timeoutSeconds = 120);

    AwayAnswer Answer() const { return m_answer; }
    // The count-down timer's tick: one second less, and "keep" at the end.
    void CountDownTick();

    QLabel *lblAway = nullptr, *lblCountDown = nullptr;
    QPushButton *btnKeep = nullptr, *btnDrop = nullptr, *btnSplit = nullptr;
    QTimer tmrCountDown;

protected:
    void FormShow() override;

private:
    void Choose(AwayAnswer answer);
    void ShowCountDown();
    AwayAnswer m_answer = AwayAnswer::Keep;
    int m_left;
    QDateTime m_since, m_back;
};

// Asks through the window above, over the given parent.
class TIdleQuestionWindow : public AwayQuestion {
public:
    explicit TIdleQuestionWindow(QWidget* parent) : m_parent(parent) {}
    AwayAnswer Ask(const QDateTime& awaySince, const QDateTime& back) override;

private:
    QWidget* m_parent;
};

// The desktop's idle time: GNOME's idle monitor or the session's screen saver on D-Bus, else the
// X11 screen-saver extension (libXss, opened when first asked); none on a desktop that has
// neither. Kept with the windows, since it talks to the desktop session.
std::unique_ptr<IdleSource> DesktopIdleSource();
