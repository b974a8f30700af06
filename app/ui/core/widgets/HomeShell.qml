import QtQuick
import QtQuick.Controls
import Kestrova

// The navigation shell's frame: its own navigator for the shell pages.
Rectangle {
    id: root
    property RouteEntry routeEntry: null
    property AppRouter router: null
    color: AppTheme.pageBackground

    PageStack {
        anchors.fill: parent
        router: root.router
        entry: root.routeEntry
    }
}
