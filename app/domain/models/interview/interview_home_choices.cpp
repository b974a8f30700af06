/*
 * Turns the two home-screen choices into stored text and back. Reading compares the text with what
 * storedName() writes, so each spelling exists once; unknown or empty text gives nullopt.
 */
#include "domain/models/interview/interview_home_choices.h"

QString storedName(HomeInterviewMode mode)
{
    // A further mode would need its own branch, since everything but advanced is stored as
    // automatic.
    return mode == HomeInterviewMode::advanced ? QStringLiteral("advanced") : QStringLiteral("automatic");
}

QString storedName(DesktopAnswerSurface surface)
{
    return surface == DesktopAnswerSurface::thisComputer ? QStringLiteral("thisComputer") : QStringLiteral("phone");
}

std::optional<HomeInterviewMode> homeInterviewModeFromStored(const QString &text)
{
    for (const auto mode : {HomeInterviewMode::advanced, HomeInterviewMode::automatic})
        if (text == storedName(mode))
            return mode;
    return std::nullopt;
}

std::optional<DesktopAnswerSurface> desktopAnswerSurfaceFromStored(const QString &text)
{
    for (const auto surface : {DesktopAnswerSurface::thisComputer, DesktopAnswerSurface::phone})
        if (text == storedName(surface))
            return surface;
    return std::nullopt;
}
