import QtQuick
import Kestrova

// The sign-in card: logo, product name, optional heading and subtitle, then the content.
// Tighter on narrow windows.
Rectangle {
    id: root
    property bool narrow: false
    property string heading: ""
    property string subtitle: ""
    default property alias content: body.data
    // Where the content goes, for content that moves in and out of the card.
    readonly property alias contentSlot: body
    readonly property real inner: narrow ? 20 : 32

    implicitWidth: 480
    implicitHeight: column.implicitHeight + 2 * inner
    radius: 16
    color: "white"
    border.width: 1
    border.color: AppTheme.border

    Column {
        id: column
        x: root.inner
        y: root.inner
        width: root.width - 2 * root.inner
        spacing: 0

        AppLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            size: root.narrow ? 76 : 84
        }
        Item { width: 1; height: 12 }
        Text {
            objectName: "authProductName"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            // The product's name as each interface shows it.
            text: qsTr("Quendrel")
            font: AppTheme.font(26, 700)
            color: AppTheme.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item { width: 1; height: root.heading !== "" ? 16 : 0 }
        Text {
            objectName: "authHeading"
            visible: root.heading !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.heading
            textFormat: Text.PlainText
            font: AppTheme.font(20, 600)
            color: AppTheme.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item { width: 1; height: root.subtitle !== "" ? 6 : 0 }
        Text {
            objectName: "authSubtitle"
            visible: root.subtitle !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.subtitle
            textFormat: Text.PlainText
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
        }
        Item { width: 1; height: 24 }
        Item {
            id: body
            width: parent.width
            implicitHeight: childrenRect.height
            height: implicitHeight
        }
    }
}
