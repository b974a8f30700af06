import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrova

// The kit's button. Disabled or loading, it is dimmed and ignores taps and keys.
// With the keyboard focus, Space, Return and Enter press it.
FocusScope {
    id: root
    property string label
    property int variant: AppTheme.ButtonPrimary
    property string iconName: ""
    // The icon after the label (a forward arrow) instead of before it.
    property bool iconTrailing: false
    property bool fullWidth: false
    property bool loading: false
    property bool dense: false
    // What assistive technology calls the button, when the label changes as it counts.
    property string accessibleName: label
    property string accessibleDescription: ""
    signal clicked()
    // Pressed by assistive technology while it cannot act: Qt 6.4 reports no disabled state on
    // the bus, so the page may say why nothing happens.
    signal refusedPress()

    readonly property bool interactive: enabled && !loading
    readonly property appButtonColors colors: AppTheme.buttonColors(root.variant)
    readonly property real cornerRadius: 8
    readonly property real iconSpace: iconName !== "" ? 26 : 0

    opacity: interactive ? 1.0 : 0.45
    implicitHeight: Math.max(dense ? 40 : 48, (loading ? 16 : Math.max(labelText.implicitHeight, 18)) + (dense ? 16 : 24))
    implicitWidth: (loading ? 16 : iconSpace + labelText.implicitWidth) + 32
    width: fullWidth && parent ? parent.width : implicitWidth

    AbstractButton {
        id: control
        objectName: "buttonControl"
        anchors.fill: parent
        focus: true
        focusPolicy: Qt.StrongFocus
        enabled: !root.loading
        // Not drawn (the label below is); for assistive technology.
        text: root.accessibleName
        Accessible.name: root.accessibleName
        Accessible.description: root.accessibleDescription
        padding: 0
        onClicked: root.clicked()
        Accessible.onPressAction: {
            if (enabled && root.interactive)
                root.clicked()
            else if (!root.loading)
                root.refusedPress()
        }
        Keys.onReturnPressed: root.clicked()
        Keys.onEnterPressed: root.clicked()

        background: Rectangle {
            radius: root.cornerRadius
            color: root.colors.background
            border.width: root.colors.border.a > 0 ? 1 : 0
            border.color: root.colors.border
            Rectangle {
                anchors.fill: parent
                radius: root.cornerRadius
                color: root.colors.content
                opacity: control.pressed ? 0.08 : (control.hovered ? 0.04 : 0)
            }
            Rectangle {
                // Where the keyboard is.
                visible: control.visualFocus
                anchors.fill: parent
                anchors.margins: -3
                radius: root.cornerRadius + 3
                color: "transparent"
                border.width: 2
                border.color: AppTheme.accent
            }
        }
    }

    // The spinner is loaded from its file the first time the button loads: most buttons
    // never do, and so never make one nor compile its type.
    Loader {
        anchors.centerIn: parent
        width: 24
        height: 24
        active: root.loading
        Material.accent: root.colors.content
        Component.onCompleted: setSource("AppBusyIndicator.qml",
                                         { objectName: "buttonSpinner", running: true, padding: 2, decorative: true })
    }
    Row {
        anchors.centerIn: parent
        visible: !root.loading
        spacing: 8
        layoutDirection: root.iconTrailing ? Qt.RightToLeft : Qt.LeftToRight
        AppIcon {
            visible: root.iconName !== ""
            name: root.iconName
            color: root.colors.content
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: labelText
            objectName: "buttonLabel"
            text: root.label
            textFormat: Text.PlainText
            font: AppTheme.font(16, 500)
            color: root.colors.content
            elide: Text.ElideRight
            width: Math.min(implicitWidth, Math.max(0, root.width - 32 - root.iconSpace))
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
    }
}
