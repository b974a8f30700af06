#pragma once

// A copilot view model over the session harness: the stand-in service, a fake clock, the
// scripted host capture and a preferences file of its own.

#include "application/interview/session_harness.h"
#include "data/repositories/interview/interview_shared_preferences_repository.h"
#include "event_wait.h"
#include "ui/interview/view_models/copilot_view_model.h"

namespace copilot_fixture {

// The harness's repository, counting balance reads (the stand-in answers them) and the
// answers its caller has been handed.
class BalanceRepository : public ScriptedRepository {
public:
    using ScriptedRepository::ScriptedRepository;
    int reads = 0;
    int answered = 0;
    QCoro::Task<Result<qint64>> getUserBalance() override
    {
        ++reads;
        auto balance = co_await ScriptedRepository::getUserBalance();
        // The caller resumes within this co_return, so once the count is seen the answer is used.
        ++answered;
        co_return balance;
    }
};

// A store whose reads fail, as a broken preferences file does.
class FailingStore : public PreferencesStore {
public:
    using PreferencesStore::PreferencesStore;

protected:
    std::optional<QVariant> readValue(const QString &) override { throw StorageException(QStringLiteral("unreadable")); }
};

// One teardown step of dispose fails.
class FailingDisposeViewModel : public CopilotViewModel {
public:
    using CopilotViewModel::CopilotViewModel;

protected:
    void stopBalanceMonitorForDispose() override { throw std::runtime_error("balance monitor broke"); }
};

// The instruction writes as a slow or failing disk sees them: each write is logged, may wait
// for a gate, and fails while its failure flag is set.
class GatedPreferences : public InterviewSharedPreferencesRepository {
public:
    using InterviewSharedPreferencesRepository::InterviewSharedPreferencesRepository;
    std::shared_ptr<Completion> gate; // writes wait for it while set
    int listWriteFailures = 0; // the next this many list writes fail
    bool failIdWrites = false;
    QStringList writes; // "list:<ids>" and "id:<id or default>", in the order they completed

    QCoro::Task<VoidResult> saveInterviewAnswerInstructions(QList<InterviewAnswerInstruction> list) override
    {
        if (const auto g = gate)
            co_await *g;
        QStringList ids;
        for (const auto &i : list)
            ids << i.id();
        writes << QStringLiteral("list:") + ids.join(QLatin1Char(','));
        if (listWriteFailures > 0 && listWriteFailures--)
            co_return VoidResult::error(StorageException(QStringLiteral("disk full")));
        co_return co_await InterviewSharedPreferencesRepository::saveInterviewAnswerInstructions(list);
    }
    QCoro::Task<VoidResult> saveCurrentInterviewAnswerInstructionId(std::optional<QString> id) override
    {
        if (const auto g = gate)
            co_await *g;
        writes << QStringLiteral("id:") + id.value_or(QStringLiteral("default"));
        if (failIdWrites)
            co_return VoidResult::error(StorageException(QStringLiteral("disk full")));
        co_return co_await InterviewSharedPreferencesRepository::saveCurrentInterviewAnswerInstructionId(id);
    }
};

struct Copilot {
    // seed: writes stored values before the view model starts loading.
    // nativeCapture false: a phone's view model, without the host's capture.
    explicit Copilot(bool brokenPreferences = false, bool failingDispose = false,
                     std::function<void(InterviewSharedPreferencesRepository &)> seed = {}, bool nativeCapture = true)
    {
        DesktopAudioCaptureClient *capture = nativeCapture ? &h.capture : nullptr;
        store = brokenPreferences ? std::make_shared<FailingStore>(h.prefs.filePath())
                                  : std::make_shared<PreferencesStore>(h.prefs.filePath());
        preferences = std::make_unique<GatedPreferences>(store);
        if (seed) {
            seed(*preferences);
            preferences->writes.clear();
        }
        h.service.script = {};
        vm.reset(failingDispose ? new FailingDisposeViewModel(&h.analytics, preferences.get(), &repository, capture, &h.clock)
                                : new CopilotViewModel(&h.analytics, preferences.get(), &repository, capture, &h.clock));
    }
    ~Copilot()
    {
        if (vm && !vm->isDisposed()) {
            auto disposing = vm->dispose();
            h.clock.advance(60'000);
            try {
                testsupport::awaitTask(std::move(disposing));
            } catch (...) {
            }
        }
    }
    bool waitForLoad() { return QTest::qWaitFor([&] { return vm->loadCommand()->hasResult(); }, testsupport::kEventWaitMs); }
    Result<InterviewSessionStartOutcome> start() { return awaitTask(vm->startInterviewCopilotSession()); }
    // Moves the fake clock in one-second steps, each step only once every balance read started
    // so far has been answered: the answer crosses a socket, which no fixed wait is sure to cover
    // on a busy machine. False when an answer did not come within the suite's limit.
    [[nodiscard]] bool advance(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 1'000) {
            h.clock.advance(1'000);
            QCoreApplication::processEvents();
            if (!QTest::qWaitFor([&] { return repository.answered == repository.reads; }, testsupport::kEventWaitMs))
                return false;
        }
        return true;
    }

    SessionHarness h;
    BalanceRepository repository{&h.repository};
    std::shared_ptr<PreferencesStore> store;
    std::unique_ptr<GatedPreferences> preferences;
    std::unique_ptr<CopilotViewModel> vm;
};

inline QString errorText(const Result<InterviewSessionStartOutcome> &r) { return r.isError() ? r.error().toString() : QString(); }

} // namespace copilot_fixture

using namespace copilot_fixture;
