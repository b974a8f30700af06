pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The three ways to sign in, as equal tabs. Tapping a tab, the active one included, selects
// its mode (which also drops a sent code step).
Rectangle {
    id: root
    property int currentMode: LoginViewModel.Sms
    signal selected(int mode)

    implicitHeight: 44
    radius: 10
    color: AppTheme.lightFill
    border.width: 1
    border.color: AppTheme.border

    // One tab of the switch.
    component ModeTab: TabButton {
        id: tab
        required property int mode
        required property string label
        readonly property bool active: root.currentMode === tab.mode
        objectName: "modeTab" + tab.mode
        width: (root.width - 6) / 3
        height: root.height - 6
        focusPolicy: Qt.StrongFocus
        // The view model decides the active tab; a tap only asks for its mode.
        checkable: false
        checked: tab.active
        padding: 0
        text: tab.label
        Accessible.name: tab.label
        onClicked: root.selected(tab.mode)
        Accessible.onPressAction: root.selected(tab.mode)
        Keys.onReturnPressed: root.selected(tab.mode)
        Keys.onEnterPressed: root.selected(tab.mode)
        background: Rectangle {
            radius: 8
            color: tab.active ? "white" : "transparent"
            border.width: tab.visualFocus ? 2 : (tab.active ? 1 : 0)
            border.color: tab.visualFocus ? AppTheme.accent : AppTheme.strongBorder
        }
        contentItem: Text {
            text: tab.label
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: AppTheme.font(14, tab.active ? 600 : 400)
            color: tab.active ? AppTheme.ink : AppTheme.mutedText
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }

    Row {
        anchors.fill: parent
        anchors.margins: 3
        ModeTab { mode: LoginViewModel.Sms; label: qsTr("SMS code") }
        ModeTab { mode: LoginViewModel.Email; label: qsTr("Email code") }
        ModeTab { mode: LoginViewModel.Password; label: qsTr("Password login") }
    }
}
