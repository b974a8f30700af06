import QtQuick
import Kestrova

// The navigation shell's frame: its own navigator for the shell pages.
Rectangle {
    id: root
    required property RouteEntry routeEntry
    required property AppRouter router
    color: AppTheme.pageBackground

    PageStack {
        anchors.fill: parent
        router: root.router
        entry: root.routeEntry
    }
}
