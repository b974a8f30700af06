/*
 * Plays the onboarding flow for the analysis model under test. A test edits the state through
 * change(), which also emits the signal, while the operations run through record(), which counts
 * them by name, waits on the latch and throws when told to.
 */
#pragma once

#include "fake_clock.h"
#include "test_latch.h"
#include "ui/onboarding/view_models/onboarding_analysis_model.h"

#include <QMap>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

// The flow's side as a script: the test sets the state and counts the operations, which
// wait for the latch while one is set.
class ScriptedSource : public OnboardingAnalysisSource {
public:
    explicit ScriptedSource(FakeClock *clock) : m_clock(clock) {}

    OnboardingAnalysisState state;
    QMap<QString, int> calls;
    std::shared_ptr<Latch> hold;
    bool throwNext = false;

    // Writing to state directly emits nothing, which is enough for setup before a model exists.
    void change(const std::function<void(OnboardingAnalysisState &)> &edit)
    {
        edit(state);
        emit changed();
    }
    OnboardingAnalysisState analysisState() const override { return state; }
    Clock *clock() const override { return m_clock; }
    QCoro::Task<> openInterviewer() override { return record(QStringLiteral("openInterviewer")); }
    QCoro::Task<> retryResumeAnalysis() override { return record(QStringLiteral("retryResumeAnalysis")); }
    QCoro::Task<> retryJdAnalysis() override { return record(QStringLiteral("retryJdAnalysis")); }
    QCoro::Task<> retryPrep() override { return record(QStringLiteral("retryPrep")); }
    QCoro::Task<> restartImport() override { return record(QStringLiteral("restartImport")); }
    QCoro::Task<> markResumeInsightSeen() override { return record(QStringLiteral("markResumeInsightSeen")); }

private:
    QCoro::Task<> record(QString name)
    {
        // Counted before the wait, so a held operation already shows in calls.
        ++calls[name];
        if (hold)
            co_await waitForLatch(hold);
        // Tested after the wait and reset in the same step, so one operation throws and the next
        // runs normally.
        if (std::exchange(throwNext, false))
            throw std::runtime_error("the operation failed");
    }
    FakeClock *m_clock;
};

