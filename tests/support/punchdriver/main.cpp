// A headless copy of the clock for tests that need real processes (kill mid-charge, two
// programs on one data folder). It uses the caller's HOME / XDG folders.
//   punch_driver hold LOGIN PROJECT       punch in, print "IN", then wait to be killed
//   punch_driver comment LOGIN PROJECT TEXT  punch in, type TEXT and leave the comment box,
//                                         print "COMMENTED", then wait to be killed
//   punch_driver open LOGIN               print "OPEN <project>\t<In text>" as start-up shows it
//   punch_driver loop LOGIN PROJECT N     N punch-in/punch-out pairs; print "DONE"
#include <QCoreApplication>
#include <QTextStream>
#include <QThread>
#include <cstdio>

#include "FakeClockView.h"
#include "base/Prompt.h"
#include "clock/ClockCommands.h"
#include "clock/ClockLogic.h"
#include "data/DM.h"
#include "settings/Config.h"
#include "datamanager/DataQuestions.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args[1];
    QStringList messages;
    SetMessageHook([&](const MessageRequest& r) {
        messages << r.text;
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return Btn::Yes;
    });
    InstallDataQuestions();
    Config = new TConfig;
    Config->Initialize();
    DM = new TDM;
    if (!OpenDataFolder())
        return 3;
    // Start-up notices (settings files written by two copies at once) are not the clock's business.
    messages.clear();
    Config->LoginID = args[2];
    Config->b24Hour = true;
    Config->AllowMultPunchIn = true;

    FakeClockView v;
    v.day = QDate::currentDate();
    TClockLogic logic(v);
    QTextStream out(stdout);

    if (mode == QLatin1String("hold") && args.size() > 3) {
        v.project = args[3];
        if (!logic.PunchIn(false))
            return 4;
        out << "IN\n";
        out.flush();
        for (;;)
            QThread::sleep(1);
    }
    if (mode == QLatin1String("comment") && args.size() > 4) {
        v.project = args[3];
        if (!logic.PunchIn(false))
            return 4;
        TTotals totals(v, logic);
        TClockCommands commands(v, logic, totals);
        v.comment = args[4];
        commands.CommentsExit();
        out << "COMMENTED\n";
        out.flush();
        for (;;)
            QThread::sleep(1);
    }
    if (mode == QLatin1String("open")) {
        TClockLogic::AdoptOpenProject();
        v.project = Config->CurrentProject;
        logic.SwitchProject(Config->CurrentProject);
        out << "OPEN " << Config->CurrentProject << '\t' << v.in << '\n';
        return 0;
    }
    if (mode == QLatin1String("loop") && args.size() > 4) {
        v.project = args[3];
        const int n = args[4].toInt();
        for (int i = 0; i < n; ++i) {
            v.day = QDate::currentDate();
            if (!logic.PunchIn(false))
                return 5;
            // The same login elsewhere may close "our" open record first; then close the next one.
            int tries = 0;
            while (!logic.PunchOut(v.project, false, false)) {
                if (++tries > 200 || messages.isEmpty()
                    || messages.last() != QLatin1String("Could not punch out. No valid record."))
                    return 6;
            }
        }
        for (const QString& m : messages)
            if (m != QLatin1String("Could not punch out. No valid record."))
                return 7;
        out << "DONE\n";
        return 0;
    }
    return 2;
}
