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

    Connections {
        target: root.viewModel
        function onPushRequested(location: string, extra: var) {
            sheet.close()
            root.router.push(location, extra)
        }
        function onWebPageRequested(title: string, url: string) {
            root.router.showWebPage(title, url)
        }
        function onAgreementSheetRequested() {
            sheet.open()
        }
    }

    LandingCompactView {
        anchors.fill: parent
        visible: root.sizeClass === AppLayout.Compact
        viewModel: root.viewModel
    }

    LandingExpandedView {
        anchors.fill: parent
        visible: root.sizeClass !== AppLayout.Compact
        twoColumns: root.sizeClass === AppLayout.Expanded
        viewModel: root.viewModel
    }

    LandingAgreementSheet {
        id: sheet
        onAgreed: root.viewModel.agreeInSheet()
        onTermsRequested: root.viewModel.openTerms()
        onPrivacyRequested: root.viewModel.openPrivacy()
    }
}
