import QtQuick

// Keeps a tab's scroll place while the tab is hidden: hidden, its report folds (hidden items
// take no room) and the view loses its offset; shown again, the offset comes back once the
// report has unfolded (at the latest after half a second), unless the user scrolls first.
// A report panel's highlight is held meanwhile, so the folded report does not move it.
Item {
    id: root
    required property Flickable view
    property OnboardingReportPanel panel: null
    property real kept: 0
    property bool pending: false
    property bool holding: false

    // Flickable's contentY and contentHeight are not FINAL (nor is a panel's jumpCount), so
    // Qt 6.4 cannot compile these.
    // qmllint disable compiler
    function hold(): void {
        if (root.panel && !root.holding) {
            root.holding = true
            root.panel.jumpCount += 1
        }
    }
    function release(): void {
        if (root.holding) {
            root.holding = false
            root.panel.jumpCount = Math.max(0, root.panel.jumpCount - 1)
        }
    }
    function hidden(): void {
        root.kept = root.view.contentY
        root.pending = root.kept > 0
        if (root.pending)
            root.hold()
    }
    function restore(force: bool): void {
        if (!root.pending || !root.view.visible)
            return
        const extent = Math.max(0, root.view.contentHeight - root.view.height)
        if (!force && extent < root.kept)
            return
        root.pending = false
        settle.stop()
        root.view.contentY = Math.min(root.kept, extent)
        root.release()
    }
    // qmllint enable compiler

    Timer {
        id: settle
        interval: 500
        onTriggered: root.restore(true)
    }
    Connections {
        target: root.view
        function onVisibleChanged(): void {
            if (!root.view.visible) {
                root.hidden()
                return
            }
            root.restore(false)
            if (root.pending)
                settle.restart()
        }
        function onContentHeightChanged(): void { root.restore(false) }
        function onMovementStarted(): void {
            root.pending = false
            settle.stop()
            root.release()
        }
    }
}
