import QtQuick
import QtQuick.Controls
import Kestrova

// Buying knowledge-base capacity in packs of 50 items. From 700 px the page carries its back
// link, title and the card beside the notes; below it an app bar, the card above the notes
// and the buy button in a bottom bar.
Rectangle {
    id: root
    objectName: "knowledgeBasePurchaseScreen"
    required property KnowledgeBasePurchasePage viewModel
    required property AppRouter router
    required property RouteEntry routeEntry
    readonly property real windowWidth: Window.width > 0 ? Window.width : width
    readonly property bool wide: AppLayout.usesSidebarShell(root.windowWidth)
    readonly property real inset: root.viewModel.pageInset(root.windowWidth)
    readonly property real contentWidth: Math.min(1280, root.width - 2 * root.inset)
    // The card beside the notes from 640 px of content.
    readonly property bool sideBySide: root.wide && root.contentWidth >= 640
    readonly property real cardWidth: root.sideBySide ? (root.contentWidth >= 760 ? 460 : 400)
                                                      : Math.min(460, root.contentWidth)
    readonly property real columnGap: root.sideBySide ? (root.contentWidth >= 760 ? 40 : 32) : 24
    readonly property real notesWidth: root.sideBySide ? Math.min(520, root.contentWidth - root.cardWidth - root.columnGap)
                                                       : root.cardWidth
    // What the card and notes take, centred in the page: a wide window leaves no empty half.
    readonly property real usedWidth: root.sideBySide ? root.cardWidth + root.columnGap + root.notesWidth
                                                      : root.contentWidth
    color: AppTheme.pageBackground

    Connections {
        target: root.viewModel
        function onLeaveRequested() {
            root.router.pop()
        }
        function onPointsShortRequested(text: string) {
            pointsShort.message = text
            pointsShort.open()
        }
    }

    KnowledgeBasePointsShortDialog {
        id: pointsShort
        parent: Overlay.overlay
        onAnswered: (buyPoints) => root.viewModel.answerPointsShort(buyPoints)
    }

    GlobalAppBar {
        id: bar
        objectName: "knowledgeBasePurchaseAppBar"
        visible: !root.wide
        width: parent.width
        height: visible ? implicitHeight : 0
        title: qsTr("Expand knowledge base")
        showBack: true
        showBottomBorder: true
        onBackRequested: root.router.pop()
    }

    Flickable {
        id: scroll
        objectName: "knowledge-base-purchase-scroll"
        anchors.top: bar.bottom
        anchors.bottom: bottomBar.top
        width: parent.width
        contentWidth: width
        contentHeight: content.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: content
            x: (scroll.width - root.usedWidth) / 2
            width: root.usedWidth
            topPadding: root.wide ? 20 : 16
            bottomPadding: 32
            spacing: 16

            KnowledgeBaseBackLink {
                objectName: "knowledge-base-purchase-back"
                visible: root.wide
                label: qsTr("Knowledge base")
                onClicked: root.router.pop()
            }
            KnowledgeBasePageTitle {
                visible: root.wide
                width: parent.width
                title: qsTr("Expand knowledge base")
                subtitle: qsTr("Each pack adds 50 items of capacity, bought with points and effective at once")
            }
            Text {
                visible: !root.wide
                width: parent.width
                wrapMode: Text.Wrap
                text: qsTr("Each pack adds 50 items of capacity, bought with points and effective at once")
                font: AppTheme.font(14)
                color: AppTheme.secondaryText
            }
            Item {
                width: parent.width
                height: 4
                visible: root.wide
            }
            Flow {
                id: layout
                width: parent.width
                spacing: root.columnGap
                KnowledgeBasePurchaseCard {
                    width: root.cardWidth
                    page: root.viewModel
                    showButton: root.wide
                }
                KnowledgeBasePurchaseNotes {
                    width: root.notesWidth
                }
            }
        }
    }

    Rectangle {
        id: bottomBar
        objectName: "knowledge-base-purchase-bottom-bar"
        visible: !root.wide
        anchors.bottom: parent.bottom
        width: parent.width
        height: visible ? compactBuy.implicitHeight + 24 : 0
        color: "white"
        Rectangle { width: parent.width; height: 1; color: AppTheme.border }
        AppButton {
            id: compactBuy
            objectName: "knowledge-base-purchase-buy-compact"
            x: root.inset
            y: 12
            width: parent.width - 2 * root.inset
            label: root.viewModel.buyWithCostText
            loading: root.viewModel.buy.running
            onClicked: root.viewModel.buy.trigger()
        }
    }
}
