import QtQuick
import QtQuick.Controls
import Kestrova

// One choice of the card's switches: a mode segment or an answer-surface pill. The current
// one is highlighted and ignores taps.
AbstractButton {
    id: root
    property string label
    property string iconName: ""
    property bool current: false
    property bool pill: false
    signal picked()

    implicitWidth: row.implicitWidth + 24
    implicitHeight: root.pill ? 32 : 44
    text: root.label
    Accessible.role: Accessible.Button
    Accessible.name: root.label
    // The button's own checked state is what assistive technology reads (Qt's buttons
    // overwrite Accessible.checked with it); not checkable, so a tap never flips it.
    checked: root.current
    onClicked: if (!root.current) root.picked()
    Accessible.onPressAction: if (enabled && !root.current) root.picked()

    Rectangle {
        anchors.fill: parent
        radius: root.pill ? 16 : 10
        color: root.current ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.12)
                            : (root.pill ? "white" : AppTheme.lightFill)
        border.width: root.current || root.pill ? 1 : 0
        border.color: root.current ? AppTheme.accent : AppTheme.border
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        AppIcon {
            visible: root.pill ? root.current : root.iconName !== ""
            width: root.pill ? 16 : 18
            height: width
            anchors.verticalCenter: parent.verticalCenter
            name: root.pill ? "check" : root.iconName
            color: root.current ? AppTheme.accent : AppTheme.secondaryText
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            textFormat: Text.PlainText
            font: AppTheme.font(root.pill ? 13 : 14, root.current ? 700 : 500)
            color: root.current ? AppTheme.accent : (root.pill ? AppTheme.ink : AppTheme.secondaryText)
        }
    }
}
