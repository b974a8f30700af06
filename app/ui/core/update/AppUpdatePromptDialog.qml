pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// The update prompt: a dialog around the update banner. A forced prompt has no Later, and
// neither Escape nor a tap beside it closes it.
AdaptiveAppDialog {
    id: dialog
    property AppUpdatePrompt prompt: null

    objectName: "updatePrompt"
    title: dialog.prompt ? dialog.prompt.title : ""
    icon: "download"
    maxWidth: 440
    showClose: false
    barrierDismissible: dialog.prompt !== null && !dialog.prompt.forced
    closesByUser: dialog.prompt === null || !dialog.prompt.forced
    onClosed: if (dialog.prompt) dialog.prompt.finish()

    // Made anew for each opening, so each shown banner starts its own check. Qt 6.4 will
    // not load an inline component of a Bound file into a Loader: it loads from its file.
    Loader {
        id: banner
        readonly property bool wanted: dialog.opened && dialog.prompt !== null && dialog.prompt.banner !== null
        function follow(): void {
            if (banner.wanted && dialog.prompt)
                banner.setSource("DesktopUpdateBanner.qml", {
                    model: dialog.prompt.banner,
                    laterEnabled: !dialog.prompt.forced
                })
            else
                banner.source = ""
        }
        width: 360
        anchors.horizontalCenter: parent.horizontalCenter
        onWantedChanged: banner.follow()
    }
    Connections {
        target: banner.item as DesktopUpdateBanner
        function onLater() { dialog.close() }
    }
}
