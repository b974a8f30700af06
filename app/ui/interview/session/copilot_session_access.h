#pragma once

#include "copilot_session_presenter.h"
#include "utils/result.h"

#include <QDateTime>
#include <QRegularExpression>

#include <chrono>
#include <optional>

// What the live screen reads and asks of the copilot view model beyond what every build of
// it has: typed questions, the auto-jump switch, the translation display, the store-review
// duration and the clearing of one-shot notices. Each one uses the view model's member
// when the view model has it, and the neutral answer otherwise, so the screen builds
// against either.
namespace copilot_access {

template <typename VM>
bool autoJumpToNewQuestion(const VM &vm)
{
    if constexpr (requires { { vm.autoJumpToNewQuestion() } -> std::convertible_to<bool>; })
        return vm.autoJumpToNewQuestion();
    else
        return false;
}

// None when the session has no translation target.
template <typename VM>
std::optional<CopilotTranslationMode> translationMode(const VM &vm)
{
    if (!vm.sessionSettings().translateToCode)
        return std::nullopt;
    if constexpr (requires { vm.showTranslation(); }) {
        const auto mode = vm.showTranslation();
        using Mode = decltype(mode);
        if (mode == Mode::onlyOriginal)
            return CopilotTranslationMode::onlyOriginal;
        if (mode == Mode::onlyTranslation)
            return CopilotTranslationMode::onlyTranslation;
        return CopilotTranslationMode::both;
    } else {
        return CopilotTranslationMode::both;
    }
}

// The computer's sound and the microphone (else the microphone only).
template <typename VM>
bool capturesComputerSound(const VM &vm)
{
    if constexpr (requires { vm.captureMode(); }) {
        using Mode = decltype(vm.captureMode());
        return vm.captureMode() == Mode::advanced;
    } else {
        return vm.sessionSettings().mode == InterviewCopilotSessionMode::doubleStream;
    }
}

// Ok(true) sent, Ok(false) not sent; an Error for the cooldown or another failure.
template <typename VM>
Result<bool> sendUserInputQuestion(VM &vm, const QString &text)
{
    if constexpr (requires { vm.sendUserInputQuestion(text); })
        return vm.sendUserInputQuestion(text);
    else
        return Result<bool>::ok(false);
}

// The seconds left of a typed-question cooldown, when the error is that cooldown.
template <typename Exception = void>
std::optional<int> cooldownSeconds(const AppException &error)
{
    if constexpr (requires(const Exception *e) { e->remainingSeconds; }) {
        if (const auto *cooldown = dynamic_cast<const Exception *>(&error))
            return cooldown->remainingSeconds;
        return std::nullopt;
    } else {
        // Its text form is fixed: "Cooldown active, please wait N seconds.".
        static const QRegularExpression form(QStringLiteral("^Cooldown active, please wait (\\d+) seconds\\.$"));
        const QRegularExpressionMatch match = form.match(error.toString());
        return match.hasMatch() ? std::optional<int>(match.captured(1).toInt()) : std::nullopt;
    }
}

template <typename VM>
std::optional<std::chrono::microseconds> takeStoreReviewEligibleSession(VM &vm)
{
    if constexpr (requires { vm.takeStoreReviewEligibleSession(); }) {
        const auto duration = vm.takeStoreReviewEligibleSession();
        if (!duration)
            return std::nullopt;
        return std::chrono::duration_cast<std::chrono::microseconds>(*duration);
    } else {
        return std::nullopt;
    }
}

template <typename VM>
void clearAudioNotice(VM &vm)
{
    if constexpr (requires { vm.clearAudioNotice(); })
        vm.clearAudioNotice();
}

template <typename VM>
void clearBalanceExhausted(VM &vm)
{
    if constexpr (requires { vm.clearBalanceExhausted(); })
        vm.clearBalanceExhausted();
}

} // namespace copilot_access
