import QtQuick
import QtQuick.Controls
import Kestrova

// The navigation shell's frame: a sidebar from 700 logical pixels up, a bottom bar below,
// and its own navigator for the shell pages in the remaining space.
Rectangle {
    id: root
    objectName: "homeShell"
    required property RouteEntry routeEntry
    required property AppRouter router
    // The shell's own view model; none where the router has no services.
    property HomeShellViewModel viewModel: null
    readonly property HomeShellViewModel shell: root.viewModel
    readonly property bool sidebarShell: AppLayout.usesSidebarShell(width)
    color: AppTheme.pageBackground

    SidebarNav {
        id: sidebar
        objectName: "sidebar"
        visible: root.sidebarShell
        width: visible ? 240 : 0
        height: parent.height
        shell: root.shell
        router: root.router
        location: root.router.location
    }
    Rectangle {
        id: divider
        visible: root.sidebarShell
        x: sidebar.width
        width: visible ? 1 : 0
        height: parent.height
        color: AppTheme.border
    }

    // Back from a page opened under a tab: Escape and the back keys.
    // Only while the shell shows and has such a page.
    Shortcut {
        sequences: ["Alt+Left", "Back", "Esc"]
        enabled: root.StackView.status === StackView.Active && root.routeEntry.children.length > 1
        onActivated: root.router.pop()
    }

    PageStack {
        x: sidebar.width + divider.width
        width: parent.width - x
        height: parent.height - bottomBar.height
        clip: true
        router: root.router
        entry: root.routeEntry
    }

    BottomNavBar {
        id: bottomBar
        objectName: "bottomNavBar"
        visible: !root.sidebarShell
        width: parent.width
        height: visible ? implicitHeight : 0
        anchors.bottom: parent.bottom
        shell: root.shell
        router: root.router
        location: root.router.location
    }
}
