pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// Where the window shows the points paywall: it registers with the service and opens one
// paywall over the view model the service made whenever a view model asks for it.
Item {
    id: root
    property PaywallService service: null
    // The paywall centres on the host and takes its limits from it: the whole window.
    anchors.fill: parent

    onServiceChanged: if (root.service) root.service.registerHost(root)
    Component.onCompleted: if (root.service) root.service.registerHost(root)

    property Paywall paywall: null

    Component {
        id: paywallComponent
        Paywall {
            id: shown
            // The paywall goes before its view model, which the answer releases: destroy()
            // deletes it later, and the view model's own deletion is queued after that.
            onClosed: {
                if (root.paywall === shown)
                    root.paywall = null
                shown.destroy()
                shown.viewModel.dialogClosed()
            }
        }
    }

    Connections {
        target: root.service
        function onShowRequested(source: string) {
            const viewModel = root.service.current
            if (!viewModel) {
                root.service.finish(false)
                return
            }
            root.paywall = paywallComponent.createObject(root, { viewModel: viewModel }) as Paywall
            if (root.paywall)
                root.paywall.open()
            else
                viewModel.dialogClosed()
        }
        // Answered elsewhere (the host going, a caller that finished it): the paywall goes.
        function onShowingChanged() {
            if (root.service && !root.service.showing && root.paywall)
                root.paywall.close()
        }
    }
}
