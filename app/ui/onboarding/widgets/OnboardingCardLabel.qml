import QtQuick
import Kestrova

// A small faded paper-coloured label on a dark card.
Text {
    font: AppTheme.font(13, 500)
    color: OnboardingStyle.paper
    opacity: 0.6
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
