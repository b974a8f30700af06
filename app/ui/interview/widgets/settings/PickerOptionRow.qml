import QtQuick
import QtQuick.Controls
import Kestrova

// One choice inside a picker: a leading icon (a check mark when marked), the title, an
// optional subtitle, highlighted when marked. A disabled row takes no taps.
AbstractButton {
    id: root
    property string iconName: ""
    property string title
    property string subtitle: ""
    property bool marked: false
    property int subtitleLines: 1
    property string trailingIcon: ""
    // Room kept free at the right for controls laid over the row.
    property real reservedRight: 0

    implicitWidth: 320
    implicitHeight: Math.max(52, texts.implicitHeight + 20)
    focusPolicy: Qt.StrongFocus
    hoverEnabled: enabled
    text: title
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: subtitle
    // The button's own checked state is what assistive technology reads (Qt's buttons
    // overwrite Accessible.checked with it); not checkable, so a tap never flips it.
    checked: root.marked
    Accessible.onPressAction: if (enabled && root.enabled) root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()

    background: Rectangle {
        radius: 10
        color: root.marked ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.08)
                           : (root.pressed ? Qt.rgba(0, 0, 0, 0.06) : (root.hovered ? Qt.rgba(0, 0, 0, 0.03) : "transparent"))
        border.width: root.visualFocus ? 2 : 0
        border.color: AppTheme.accent
    }

    contentItem: Item {}

    Item {
        anchors.fill: parent
        AppIcon {
            id: lead
            visible: root.marked || root.iconName !== ""
            x: 12
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            name: root.marked ? "check" : root.iconName
            color: root.marked ? AppTheme.accent : (root.enabled ? AppTheme.secondaryText : AppTheme.mutedText)
        }
        Column {
            id: texts
            anchors.left: lead.visible ? lead.right : parent.left
            anchors.leftMargin: lead.visible ? 12 : 14
            anchors.right: trail.left
            anchors.rightMargin: 12 + root.reservedRight
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                font: AppTheme.font(15, root.marked ? 600 : 500)
                color: !root.enabled ? AppTheme.mutedText : (root.marked ? AppTheme.accent : AppTheme.ink)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                width: parent.width
                visible: root.subtitle !== ""
                text: root.subtitle
                textFormat: Text.PlainText
                font: AppTheme.font(13)
                color: root.enabled ? AppTheme.secondaryText : AppTheme.mutedText
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                maximumLineCount: root.subtitleLines
            }
        }
        AppIcon {
            id: trail
            visible: root.trailingIcon !== ""
            anchors.right: parent.right
            anchors.rightMargin: visible ? 12 : 0
            anchors.verticalCenter: parent.verticalCenter
            width: visible ? 18 : 0
            height: 18
            name: root.trailingIcon
            color: AppTheme.mutedText
        }
    }
}
