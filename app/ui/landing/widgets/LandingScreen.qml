pragma ComponentBehavior: Bound
import QtQuick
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
    // kept with its scroll; the sheet is made at its first request. The first page compiles
    // and makes one layout and no sheet.
    readonly property bool sized: width > 0
    readonly property bool compact: sizeClass === AppLayout.Compact
    property LandingAgreementSheet sheet: null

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
                root.sheet = sheetComponent.createObject(root) as LandingAgreementSheet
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

    Component {
        id: sheetComponent
        LandingAgreementSheet {
            onAgreed: root.viewModel.agreeInSheet()
            onTermsRequested: root.viewModel.openTerms()
            onPrivacyRequested: root.viewModel.openPrivacy()
        }
    }
}
