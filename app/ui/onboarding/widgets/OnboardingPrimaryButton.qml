import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrova

// The onboarding's full-width brand button: white bold label on one line, an optional icon
// before it; a spinner while loading. Disabled (no action wanted) or loading, it is faded
// and a press does nothing; a press that counts is `triggered`.
AbstractButton {
    id: root
    property string label
    property string iconName: ""
    property bool loading: false
    signal triggered()

    readonly property bool interactive: enabled && !loading
    width: parent ? parent.width : implicitWidth
    implicitHeight: 52
    text: label
    Accessible.name: label
    opacity: interactive ? 1 : 0.45
    focusPolicy: Qt.StrongFocus
    onClicked: if (root.interactive) root.triggered()
    Keys.onReturnPressed: if (root.interactive) root.triggered()
    Keys.onEnterPressed: if (root.interactive) root.triggered()

    contentItem: Item {
        Row {
            visible: !root.loading
            anchors.centerIn: parent
            spacing: 8
            AppIcon {
                visible: root.iconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                name: root.iconName
                color: "white"
            }
            Text {
                objectName: "buttonLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.width - 24 - (root.iconName !== "" ? 28 : 0))
                text: root.label
                textFormat: Text.PlainText
                font: AppTheme.font(17, 700)
                color: "white"
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        AppBusyIndicator {
            objectName: "buttonSpinner"
            anchors.centerIn: parent
            visible: root.loading
            running: root.loading
            width: 24
            height: 24
            Material.accent: "white"
        }
    }
    background: Rectangle {
        radius: 12
        color: OnboardingStyle.brand
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "black"
            opacity: root.pressed ? 0.12 : (root.hovered && root.interactive ? 0.06 : 0)
        }
        Rectangle {
            visible: root.visualFocus
            anchors.fill: parent
            anchors.margins: -3
            radius: 15
            color: "transparent"
            border.width: 2
            border.color: OnboardingStyle.accent
        }
    }
}
