#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

class ClockView;
class TClockLogic;

// How long the desktop has had no keyboard or mouse input. The windows give the session's
// screen-saver interface or the X11 extension; tests give a number they set.
class IdleSource {
public:
    virtual ~IdleSource() = default;
    // Milliseconds without input; none when the desktop cannot tell.
    virtual std::optional<qint64> IdleMs() = 0;
};

enum class AwayAnswer { Keep, Drop, Split };

// Asks the person, once back, what becomes of the away time. A window answers it (and answers
// Keep when nobody does in time); tests answer it directly.
class AwayQuestion {
public:
    virtual ~AwayQuestion() = default;
    virtual AwayAnswer Ask(const QDateTime& awaySince, const QDateTime& back) = 0;
};

// While punched in, watches the idle time; after IdleMinutes without input, asks on the return
// whether the away time stays on the charge, is dropped (punched out where it began) or split
// off (punched out there and in again now on the same account). The punches are the clock's
// own, so its rules (forced fields, minimum bill, midnight) apply as for the buttons.
class TIdleWatch {
public:
    TIdleWatch(ClockView& view, TClockLogic& logic, IdleSource& source, AwayQuestion& question)
        : m_view(view), m_logic(logic), m_source(source), m_question(question)
    {
    }

    // The watch timer's tick. Returns what was answered when a question was asked.
    std::optional<AwayAnswer> Tick();
    // Whether an away time is being counted (input stopped long enough ago).
    bool Away() const { return m_awaySince.isValid(); }

private:
    void Apply(AwayAnswer answer, const QDateTime& since, const QDateTime& back);

    ClockView& m_view;
    TClockLogic& m_logic;
    IdleSource& m_source;
    AwayQuestion& m_question;
    QDateTime m_awaySince;
    bool m_asking = false;
};
