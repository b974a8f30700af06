import QtQuick
import Kestrova

// The analysis step: the two free analyses as tabs and the bar that follows the whole
// preparation up to "ready". Its model lives as long as the page.
Item {
    id: root
    objectName: "onboardingAnalysisPage"
    required property OnboardingAnalysisModel model
    readonly property bool twoColumns: OnboardingStyle.twoColumns(Window.width, Window.height)

    // One layout at a time, each from its own file.
    Loader {
        id: layout
        anchors.fill: parent
        readonly property bool wide: root.twoColumns
        onWideChanged: load()
        Component.onCompleted: load()
        function load(): void {
            setSource(wide ? "OnboardingAnalysisTwoColumns.qml" : "OnboardingAnalysisOneColumn.qml",
                      { model: root.model })
        }
    }
}
