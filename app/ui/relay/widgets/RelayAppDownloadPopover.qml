pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The phone app's download codes, in a light card next to the link that opened it (above it
// when there is room, else below, else on the roomier side). A press outside closes it.
AppPopup {
    id: root
    objectName: "relay-app-download-popover-host"
    // The link the card stands next to; without one the card is centred in the window.
    property Item anchorItem: null
    property string maskedPhone: ""
    // The dialog's name for assistive technology, and its heading.
    property string title: qsTr("Scan with the phone to download Kestrova")
    // The download addresses of the two phone apps (settings of the build).
    property string iPhoneLink: ""
    property string androidLink: ""
    readonly property string trimmedPhone: root.maskedPhone.trim()
    readonly property real cardWidth: 400
    property rect anchorRect: Qt.rect(0, 0, 0, 0)
    property bool anchored: false

    parent: Overlay.overlay
    modal: true
    dim: true
    padding: 0
    width: Math.min(root.cardWidth, Math.max(0, (parent ? parent.width : root.cardWidth) - 24))
    height: Math.min(card.implicitHeight, Math.max(0, (parent ? parent.height : card.implicitHeight) - 24))
    // The barrier closes the card but shows nothing.
    Overlay.modal: Item {
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Close")
        // Pressed over the bus as a click outside the card would be.
        Accessible.onPressAction: root.close()
    }
    background: null

    readonly property point position: root.anchored
        ? AppLayout.anchoredPopoverPosition(root.anchorRect, Qt.size(root.width, root.height),
                                            Qt.size(parent ? parent.width : 0, parent ? parent.height : 0))
        : Qt.point(((parent ? parent.width : 0) - root.width) / 2, ((parent ? parent.height : 0) - root.height) / 2)
    x: root.position.x
    y: root.position.y

    // The anchor's box in the overlay, read again when the card opens and when the window changes.
    function measureAnchor(): void {
        const overlay = root.parent
        if (!root.anchorItem || !overlay || root.anchorItem.width <= 0) {
            root.anchored = false
            return
        }
        root.anchorRect = root.anchorItem.mapToItem(overlay, 0, 0, root.anchorItem.width, root.anchorItem.height)
        root.anchored = true
    }
    onAboutToShow: root.measureAnchor()
    Connections {
        target: root.parent
        enabled: root.visible
        function onWidthChanged() { root.measureAnchor() }
        function onHeightChanged() { root.measureAnchor() }
    }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120; easing.type: Easing.OutCubic }
            NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 120; easing.type: Easing.OutCubic }
        }
    }
    exit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120; easing.type: Easing.InCubic }
            NumberAnimation { property: "scale"; from: 1; to: 0.96; duration: 120; easing.type: Easing.InCubic }
        }
    }

    component DownloadQrCard: Column {
        id: qrCard
        property string platformLabel
        property string iconName
        property color iconColor
        property string link
        property string caption
        spacing: 8
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                name: qrCard.iconName
                color: qrCard.iconColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qrCard.platformLabel
                textFormat: Text.PlainText
                font: AppTheme.font(14, 700)
                color: AppTheme.ink
            }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(qrCard.width, 148)
            height: width
            radius: 10
            color: "white"
            border.width: 1
            border.color: AppTheme.border
            // The code, without a quiet zone, the platform's mark over its centre.
            QrCode {
                id: code
                objectName: "relay-download-qr:" + qrCard.link
                anchors.fill: parent
                anchors.margins: 10
                text: qrCard.link
                errorCorrection: QrCode.High
                quietZone: false
                Accessible.role: Accessible.Graphic
                Accessible.name: qrCard.platformLabel + qsTr(" download QR code")
                Rectangle {
                    anchors.centerIn: parent
                    width: code.width * 0.22
                    height: width
                    radius: width / 4
                    color: "white"
                    AppIcon {
                        anchors.centerIn: parent
                        width: parent.width * 0.7
                        height: width
                        name: qrCard.iconName
                        color: qrCard.iconColor
                    }
                }
            }
        }
        Text {
            width: qrCard.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: qrCard.caption
            textFormat: Text.PlainText
            font: AppTheme.font(12)
            color: AppTheme.secondaryText
        }
    }

    Rectangle {
        id: card
        objectName: "relay-app-download-popover"
        width: root.width
        height: root.height
        implicitHeight: content.implicitHeight + 40
        radius: 16
        color: "white"
        border.width: 1
        border.color: AppTheme.border
        // A soft shadow under the card.
        Rectangle {
            z: -1
            x: 0
            y: 4
            width: card.width
            height: card.height
            radius: card.radius
            color: Qt.rgba(0, 0, 0, 0.08)
        }
        Column {
            id: content
            x: 20
            y: 20
            width: card.width - 40
            spacing: 16
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.title
                textFormat: Text.PlainText
                font: AppTheme.font(16, 700)
                color: AppTheme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Row {
                id: cards
                width: parent.width
                spacing: 16
                DownloadQrCard {
                    objectName: "relay-download-ios"
                    width: (cards.width - cards.spacing) / 2
                    platformLabel: qsTr("iPhone")
                    iconName: "apple"
                    iconColor: "black"
                    link: root.iPhoneLink
                    caption: qsTr("Download on the App Store")
                }
                DownloadQrCard {
                    objectName: "relay-download-android"
                    width: (cards.width - cards.spacing) / 2
                    platformLabel: qsTr("Android")
                    iconName: "android"
                    iconColor: "#3DDC84"
                    link: root.androidLink
                    caption: qsTr("Download the installer")
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("Scan with the phone's camera. Scanning the Android code in WeChat may not download.")
                font: AppTheme.font(12)
                color: AppTheme.secondaryText
            }
            Rectangle {
                visible: root.trimmedPhone !== ""
                width: parent.width
                height: 1
                color: AppTheme.border
            }
            Row {
                objectName: "relayDownloadAccount"
                visible: root.trimmedPhone !== ""
                width: parent.width
                spacing: 8
                AppIcon {
                    id: accountIcon
                    width: 18
                    height: 18
                    name: "person"
                    color: AppTheme.accent
                }
                Text {
                    objectName: "relayDownloadAccountText"
                    width: parent.width - accountIcon.width - 8
                    wrapMode: Text.Wrap
                    text: qsTr("Once installed, sign in with %1; points and resumes are shared.").arg(root.trimmedPhone)
                    textFormat: Text.PlainText
                    font: AppTheme.font(13)
                    color: AppTheme.ink
                }
            }
        }
    }
}
