import QtQuick
import Kestrova

// The expanded branch only for expanded windows; medium ones get the compact branch.
Loader {
    id: root
    property Component compact: null
    property Component expanded: null
    property real windowWidth: Window.width
    readonly property bool usesExpanded: AppLayout.usesExpandedContent(windowWidth)
    sourceComponent: usesExpanded ? expanded : compact
}
