#pragma once

#include "home_fakes.h"

#include "coro_wait.h"
#include "ui/home/view_models/home_interview_controller.h"
#include "ui/home/view_models/home_interview_start_flow.h"

#include <QTest>

#include <functional>
#include <memory>

// The start flow of the home screen with everything under it faked.
namespace homefakes {

// The home screen as the flow sees it: each dialog answers what the test set, and the live
// screen stays open until its gate opens.
class FakeScreen : public HomeStartScreen {
public:
    QStringList shown;
    bool guideAnswer = true;
    std::optional<SoundCheckOutcome> soundCheckAnswer = SoundCheckOutcome::start;
    Gate liveGate{true};
    std::function<void()> whileLive;
    std::function<void()> whileGuide;

    QCoro::Task<bool> showPermissionGuide() override
    {
        shown << QStringLiteral("guide");
        if (whileGuide)
            whileGuide();
        co_return guideAnswer;
    }
    QCoro::Task<std::optional<SoundCheckOutcome>> showDesktopSoundCheck(bool forStart) override
    {
        shown << (forStart ? QStringLiteral("soundCheck:start") : QStringLiteral("soundCheck:settings"));
        co_return soundCheckAnswer;
    }
    QCoro::Task<std::optional<SoundCheckOutcome>> showPhoneSoundCheck(bool forStart) override
    {
        shown << (forStart ? QStringLiteral("phoneCheck:start") : QStringLiteral("phoneCheck:settings"));
        co_return soundCheckAnswer;
    }
    QCoro::Task<> showMicrophoneSettingsDialog() override
    {
        shown << QStringLiteral("microphoneSettings");
        co_return;
    }
    QCoro::Task<> openLiveSession(QObject *) override
    {
        shown << QStringLiteral("live");
        if (whileLive)
            whileLive();
        co_await liveGate.pass();
    }
    QCoro::Task<> showLanguagePicker() override
    {
        shown << QStringLiteral("languagePicker");
        co_return;
    }
};

// Answers the status read and the request with what the test set; counts both.
class FakePermission : public MicrophonePermission {
public:
    MicrophonePermissionStatus current = MicrophonePermissionStatus::granted;
    MicrophonePermissionStatus answer = MicrophonePermissionStatus::granted;
    int reads = 0;
    int requests = 0;
    QCoro::Task<MicrophonePermissionStatus> status() override
    {
        ++reads;
        co_return current;
    }
    QCoro::Task<MicrophonePermissionStatus> request() override
    {
        ++requests;
        co_return answer;
    }
};

struct Rig {
    FakePermission permission;
    FakePrefs prefs;
    FakeUsers users;
    FakeAnalytics analytics;
    FakeScreen screen;
    FakeSession *session = new FakeSession;
    std::unique_ptr<HomeInterviewController> controller;
    std::unique_ptr<HomeInterviewStartFlow> flow;

    explicit Rig(qint64 balance = 1000)
    {
        // Every profile read in the test answers the same balance.
        users.balances.assign(20, balance);
        auto tier = std::make_shared<InterviewModelTier>();
        tier->id = QStringLiteral("standard");
        session->current.modelTier = tier;
        session->current.mode = InterviewCopilotSessionMode::doubleStream;
        HomeInterviewController::Services services{&analytics, &users, &prefs, nullptr, nullptr, nullptr};
        controller = std::make_unique<HomeInterviewController>(services, session);
        flow = std::make_unique<HomeInterviewStartFlow>(controller.get(), &screen, nullptr, &permission);
        QTest::qWait(0);
    }
    // A phone: no native capture, in the given mode.
    void phone(HomeInterviewMode mode)
    {
        session->native = false;
        controller->selectMode(mode);
    }
    void start() { testsupport::awaitTask(flow->startInterview()); }
    // Actions after the base properties, with their reason or outcome where given.
    QStringList events() const
    {
        QStringList out;
        for (const auto &properties : analytics.homeActions) {
            QString line = properties.first().second.toString();
            for (const auto &[key, value] : properties) {
                if (key == QLatin1String("reason") || key == QLatin1String("outcome") || key == QLatin1String("for_start"))
                    line += QLatin1Char(' ') + key + QLatin1Char('=') + value.toString();
            }
            out << line;
        }
        return out;
    }
};

} // namespace homefakes
