#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

#include "data/DM.h"
#include "settings/Config.h"

// The main() of a window benchmark: offscreen, the registered benchmarks, then the session its
// setup opened (OpenFirmSessionCopy) and its home folder closed.
inline int RunWindowBenchmarks(int argc, char** argv, QTemporaryDir*& home)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete DM;
    DM = nullptr;
    delete Config;
    Config = nullptr;
    delete home;
    home = nullptr;
    return 0;
}

// Each opening of a window timed on its own. The first one (statements not yet prepared, pages
// not yet cached) costs several times the later ones, and an average hides it: the counters
// give the first opening and the median of the rest.
class OpeningTimes {
public:
    explicit OpeningTimes(benchmark::State& state) : m_state(state) {}
    ~OpeningTimes()
    {
        if (m_ms.empty())
            return;
        m_state.counters["first_ms"] = m_ms.front();
        std::vector<double> rest(m_ms.begin() + 1, m_ms.end());
        if (rest.empty())
            return;
        std::sort(rest.begin(), rest.end());
        const size_t n = rest.size();
        m_state.counters["rest_median_ms"] = n % 2 ? rest[n / 2] : (rest[n / 2 - 1] + rest[n / 2]) / 2;
    }
    void Start() { m_timer.start(); }
    void Stop() { m_ms.push_back(double(m_timer.nsecsElapsed()) / 1e6); }

private:
    benchmark::State& m_state;
    QElapsedTimer m_timer;
    std::vector<double> m_ms;
};
