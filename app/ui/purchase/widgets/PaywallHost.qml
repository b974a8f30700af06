pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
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

    // The template's type: the style's Popup is a file that the window would compile.
    property T.Popup paywall: null
    // Paywall.qml, loaded at the first request: a session that never buys never compiles it.
    property Component paywallComponent: null

    // The closed handler keeps the paywall and its view model in locals; Qt 6.4's compiler has
    // no closures, so qmllint cannot type-check this.
    function showPaywall(viewModel: PurchaseViewModel): void {
        if (!root.paywallComponent)
            root.paywallComponent = Qt.createComponent("Paywall.qml")
        const shown = root.paywallComponent.createObject(root, { viewModel: viewModel }) as T.Popup // qmllint disable compiler
        if (!shown) {
            console.warn("paywall:", root.paywallComponent.errorString())
            viewModel.dialogClosed()
            return
        }
        // The paywall goes before its view model, which the answer releases: destroy()
        // deletes it later, and the view model's own deletion is queued after that.
        shown.closed.connect(() => {
            // Closed as the window goes: the host's context is gone, and the paywall with it.
            if (!root)
                return
            if (root.paywall === shown)
                root.paywall = null
            shown.destroy()
            viewModel.dialogClosed()
        })
        root.paywall = shown
        shown.open()
    }

    Connections {
        target: root.service
        function onShowRequested(source: string) {
            const viewModel = root.service.current
            if (!viewModel) {
                root.service.finish(false)
                return
            }
            root.showPaywall(viewModel)
        }
        // Answered elsewhere (the host going, a caller that finished it): the paywall goes.
        function onShowingChanged() {
            if (root.service && !root.service.showing && root.paywall)
                root.paywall.close()
        }
    }
}
