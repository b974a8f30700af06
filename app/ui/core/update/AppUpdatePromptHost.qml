pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// Where the window shows the update prompt: a dialog around the update banner. A forced
// prompt has no Later, and neither Escape nor a tap beside it closes it.
Item {
    id: root
    property AppUpdatePrompt prompt: null
    anchors.fill: parent

    onPromptChanged: if (root.prompt) root.prompt.registerHost(root)
    Component.onCompleted: if (root.prompt) root.prompt.registerHost(root)

    Connections {
        target: root.prompt
        function onShowRequested() {
            root.shownDialog().open()
        }
    }

    // Made at the first prompt: a window that is up to date never shows it.
    property AdaptiveAppDialog madeDialog: null
    function shownDialog(): AdaptiveAppDialog {
        if (!root.madeDialog)
            root.madeDialog = dialogComponent.createObject(root) as AdaptiveAppDialog
        return root.madeDialog
    }

    Component {
        id: dialogComponent
        AdaptiveAppDialog {
            id: dialog
            objectName: "updatePrompt"
            title: root.prompt ? root.prompt.title : ""
            icon: "download"
            maxWidth: 440
            showClose: false
            barrierDismissible: root.prompt !== null && !root.prompt.forced
            closesByUser: root.prompt === null || !root.prompt.forced
            onClosed: if (root.prompt) root.prompt.finish()

            // Made anew for each opening, so each shown banner starts its own check. Qt 6.4 will
            // not load an inline component of a Bound file into a Loader: it loads from its file.
            Loader {
                id: banner
                readonly property bool wanted: dialog.opened && root.prompt !== null && root.prompt.banner !== null
                function follow(): void {
                    if (banner.wanted && root.prompt)
                        banner.setSource("DesktopUpdateBanner.qml", {
                            model: root.prompt.banner,
                            laterEnabled: !root.prompt.forced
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
    }
}
