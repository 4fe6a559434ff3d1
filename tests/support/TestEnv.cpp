#include "TestEnv.h"

#include <QDir>

#include "base/Clock.h"
#include "data/DM.h"
#include "security/Passwords.h"
#include "settings/Config.h"

TestEnv::TestEnv(bool withDatabase)
{
    m_oldHome = qgetenv("HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    m_oldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", m_dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/share")).toUtf8());
    SetMessageHook([this](const MessageRequest& r) {
        messages.push_back(r);
        if (!answers.empty()) {
            auto a = answers.front();
            answers.pop_front();
            return a;
        }
        return (r.buttons & Btn::Yes) ? Btn::Yes : Btn::Ok;
    });
    SetInputHook([this](const QString&, const QString&) -> std::optional<QString> {
        if (inputs.empty())
            return std::nullopt;
        auto v = inputs.front();
        inputs.pop_front();
        return v;
    });
    SetCheapPasswordHashCost();  // real hashes, at the lowest cost libsodium allows
    Config = new TConfig;
    if (withDatabase) {
        CreateBlankDatabase(Config->AllUsersCommonDataPath + QStringLiteral("Data/"));
    }
    Config->Initialize();
    if (withDatabase) {
        DM = new TDM;
        DM->ConnectToDB();
    }
}

TestEnv::~TestEnv()
{
    delete DM;
    DM = nullptr;
    delete Config;
    Config = nullptr;
    SetMessageHook({});
    SetInputHook({});
    qputenv("HOME", m_oldHome);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("XDG_DATA_HOME", m_oldData);
}

QString TestEnv::dataPath() const { return Config ? Config->DataPath : QString(); }

QStringList TestEnv::messageTexts() const
{
    QStringList l;
    for (const auto& m : messages)
        l << m.text;
    return l;
}

bool TestEnv::sawMessage(const QString& text) const { return messageTexts().contains(text); }

FakeClock::FakeClock(const QDateTime& start) : m_now(start)
{
    SetNowProvider([this] { return m_now; });
}

FakeClock::~FakeClock() { SetNowProvider({}); }
