#pragma once
#include <QApplication>
#include <QString>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

#include "TestEnv.h"

class QAction;
class QWidget;

// A picture of the window, only when asked for (HOURVANE_SHOT_DIR): a test run leaves nothing behind.
void Shoot(QWidget* w, const QString& file);

// The call after this one opens a modal window and waits until it closes; `step` plays on that
// window once it is up. OnModal fails the test when no window of kind W is up by then; IfModal
// quietly skips, for a test that asks whether one opened at all.
template <class W = QWidget, class Step>
void IfModal(Step step)
{
    QTimer::singleShot(0, [step]() mutable {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()))
            step(w);
    });
}

template <class W = QWidget, class Step>
void OnModal(Step step)
{
    QTimer::singleShot(0, [step]() mutable {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w) {
            ADD_FAILURE() << "no modal " << W::staticMetaObject.className() << " is up";
            return;
        }
        step(w);
    });
}

// Plays `step` on the modal window of kind W each time it finds one up, every few milliseconds,
// until stopped or gone; for calls that open a window late, or more than once.
template <class W = QWidget>
class ModalWatch {
public:
    template <class Step>
    explicit ModalWatch(Step step, int intervalMs = 5)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [step]() mutable {
            if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()))
                step(w);
        });
        m_timer.start(intervalMs);
    }
    void stop() { m_timer.stop(); }

private:
    QTimer m_timer;
};

// Triggers the entry and returns the caption of the modal window it opened (closed at once),
// or empty when none opened.
QString OpenedBy(QAction* action);

// A window on a fresh database: Open() makes it with the given arguments and shows it; it is
// closed before the database goes.
template <class W>
class WindowTest : public ::testing::Test {
protected:
    template <class... Args>
    W& Open(Args&&... args)
    {
        frm.reset();
        frm = std::make_unique<W>(std::forward<Args>(args)...);
        frm->show();
        return *frm;
    }

    TestEnv env;
    std::unique_ptr<W> frm;
};
