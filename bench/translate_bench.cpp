// Translate of one message from a 2,000-key language file, as every message box does it.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <benchmark/benchmark.h>

#include "settings/Config.h"
#include "settings/LangFile.h"
#include "settings/Localizer.h"

namespace {

// Holds everything the translate benchmarks share: a temporary home, a main window named frmMain
// and a German language file with a [Translations] section of 1,000 captions and a [Messages]
// section of 1,000 messages, which Localizer is pointed at.
struct Setup {
    QTemporaryDir dir;
    QWidget mainWindow;
    QString langFile;

    Setup()
    {
        // HOME and the XDG directories point into the temporary directory, so any settings the run
        // reads or writes stay inside it.
        qputenv("HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/share")).toUtf8());
        // Config is a global; the destructor deletes it and sets it back to null.
        Config = new TConfig;
        Config->Language = QStringLiteral("German");
        mainWindow.setObjectName(QStringLiteral("frmMain"));
        langFile = dir.path() + QStringLiteral("/German.lng");
        QByteArray text = "\xEF\xBB\xBF[Translations]\n";
        for (int i = 0; i < 1000; ++i)
            text += QStringLiteral("frmWindow%1.btnControl%1.Caption=Schaltfläche %1\n").arg(i).toUtf8();
        text += "[Messages]\n";
        // The message keys are numbered 0 to 999, so the 777 the benchmarks translate has a line
        // in the file.
        for (int i = 0; i < 1000; ++i)
            text += QStringLiteral("The project number %1 has no open tasks left.=Das Projekt Nummer %1 hat keine offenen "
                                   "Aufgaben mehr.\n")
                        .arg(i)
                        .toUtf8();
        QFile f(langFile);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        f.close();
        Localizer->LanguageFile = langFile;
        // A language file is written long before it is used; let it settle as it would have.
        QThread::msleep(2100);
    }
    ~Setup()
    {
        delete Config;
        Config = nullptr;
    }
};

// A function-local static: the first call writes the file and waits, and later calls return the
// same object even when a benchmark function runs more than once.
Setup& Shared()
{
    static Setup setup;
    return setup;
}

void BM_TranslateMessage(benchmark::State& state)
{
    Shared();
    const QString msg = QStringLiteral("The project number 777 has no open tasks left.");
    for (auto _ : state) {
        QString r = Translate(msg);
        benchmark::DoNotOptimize(r);
    }
    // Checked once after the loop so the comparison is not timed.
    if (Translate(msg) != QStringLiteral("Das Projekt Nummer 777 hat keine offenen Aufgaben mehr."))
        state.SkipWithError("wrong translation");
}
BENCHMARK(BM_TranslateMessage);

// The same call with the file read and parsed every time, as after a change.
void BM_TranslateMessageUncached(benchmark::State& state)
{
    Shared();
    const QString msg = QStringLiteral("The project number 777 has no open tasks left.");
    for (auto _ : state) {
        // The cache is cleared while timing is paused, so each timed call includes reading and
        // parsing the file.
        state.PauseTiming();
        LangFiles::Clear();
        state.ResumeTiming();
        QString r = Translate(msg);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TranslateMessageUncached)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
