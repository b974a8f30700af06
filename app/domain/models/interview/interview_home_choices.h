#pragma once

#include <QString>

#include <optional>

// The home screen's interview modes, in declaration order: computer sound and microphone
// (double stream), or the microphone alone (single stream).
enum class HomeInterviewMode { advanced, automatic };
// Where answers are shown during a desktop session, in declaration order.
enum class DesktopAnswerSurface { thisComputer, phone };

// Stored by bare name; read back by exact comparison (case included) in declaration order.
QString storedName(HomeInterviewMode mode);
QString storedName(DesktopAnswerSurface surface);
std::optional<HomeInterviewMode> homeInterviewModeFromStored(const QString &text);
std::optional<DesktopAnswerSurface> desktopAnswerSurfaceFromStored(const QString &text);
