import QtQuick
import Kestrova

// Where the window shows the points paywall: it registers with the service and opens the
// paywall whenever a view model asks for it.
Item {
    id: root
    property PaywallService service: null
    // The paywall centres on the host and takes its limits from it: the whole window.
    anchors.fill: parent

    onServiceChanged: if (root.service) root.service.registerHost(root)
    Component.onCompleted: if (root.service) root.service.registerHost(root)

    PaywallStandIn {
        id: paywall
        // The stand-in sells nothing, so no purchase completes here.
        onClosed: if (root.service) root.service.finish(false)
    }

    Connections {
        target: root.service
        function onShowRequested(source: string) {
            paywall.source = source
            paywall.open()
        }
        // Answered elsewhere (a purchase that completed): the paywall goes.
        function onShowingChanged() {
            if (root.service && !root.service.showing)
                paywall.close()
        }
    }
}
