pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Kestrova

// The first page of a signed-out user: the product in a few sections, the agreement and
// the way to sign in. Compact windows get a scrolling column with a bottom bar; wider ones
// the wide view, in one column (medium) or two (expanded).
Rectangle {
    id: root
    objectName: "landingScreen"
    required property LandingViewModel viewModel
    required property RouteEntry routeEntry
    required property AppRouter router

    readonly property int sizeClass: AppLayout.sizeForWidth(width)
    color: "white"

    // Each layout is loaded from its file when the window first takes its size class, then
    // kept with its scroll; so is the sheet, at its first request (held as the template's
    // Popup, which names no file). The first page compiles and makes one layout and no sheet.
    readonly property bool sized: width > 0
    readonly property bool compact: sizeClass === AppLayout.Compact
    property T.Popup sheet: null

    function makeShownLayout(): void {
        if (!root.sized)
            return
        if (root.compact && compactLayout.status === Loader.Null)
            compactLayout.setSource("LandingCompactView.qml", { viewModel: root.viewModel })
        else if (!root.compact && expandedLayout.status === Loader.Null)
            expandedLayout.setSource("LandingExpandedView.qml", { viewModel: root.viewModel })
    }
    onSizedChanged: root.makeShownLayout()
    onCompactChanged: root.makeShownLayout()
    Component.onCompleted: root.makeShownLayout()

    Connections {
        target: root.viewModel
        function onPushRequested(location: string, extra: var) {
            if (root.sheet)
                root.sheet.close()
            root.router.push(location, extra)
        }
        function onWebPageRequested(title: string, url: string) {
            root.router.showWebPage(title, url)
        }
        function onAgreementSheetRequested() {
            if (!root.sheet)
                root.sheet = root.makeSheet()
            if (root.sheet)
                root.sheet.open()
        }
    }

    Loader {
        id: compactLayout
        anchors.fill: parent
        visible: root.compact
    }

    Loader {
        id: expandedLayout
        anchors.fill: parent
        visible: !root.compact
    }

    function makeSheet(): T.Popup {
        const component = Qt.createComponent("LandingAgreementSheet.qml")
        const sheet = component.createObject(root, { viewModel: root.viewModel }) as T.Popup
        if (!sheet)
            console.warn("agreement sheet:", component.errorString())
        return sheet
    }
}
