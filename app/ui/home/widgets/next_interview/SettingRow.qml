import QtQuick
import QtQuick.Controls
import Kestrova

// One row of the session settings: icon tile, title and subtitle, then a value with a
// chevron or a switch. Without `tappable` the row does not react.
AbstractButton {
    id: root
    property string iconName: "settings"
    property string title
    property string subtitle: ""
    property string value: ""
    property bool accentValue: false
    property bool hasSwitch: false
    property bool switchOn: false
    property bool tappable: true
    signal toggled(bool on)

    implicitHeight: Math.max(texts.implicitHeight, 40) + 20
    implicitWidth: 360
    enabled: root.tappable || root.hasSwitch
    text: root.title
    Accessible.role: root.hasSwitch ? Accessible.CheckBox : Accessible.Button
    Accessible.name: root.value !== "" ? root.title + ", " + root.value : root.title
    // The button's own checked state is what assistive technology reads (Qt's buttons
    // overwrite Accessible.checked with it); not checkable, so a tap never flips it.
    checked: root.hasSwitch && root.switchOn
    background: Rectangle { color: root.down ? AppTheme.lightFill : "transparent" }

    Item {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        Rectangle {
            id: tile
            width: 36; height: 36; radius: 8
            anchors.verticalCenter: parent.verticalCenter
            color: AppTheme.lightFill
            AppIcon { anchors.centerIn: parent; width: 18; height: 18; name: root.iconName; color: AppTheme.secondaryText }
        }
        Column {
            id: texts
            anchors.left: tile.right
            anchors.leftMargin: 12
            anchors.right: trailing.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "settingTitle"
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.font(15, 600)
                color: AppTheme.ink
            }
            Text {
                objectName: "settingSubtitle"
                width: parent.width
                visible: root.subtitle !== ""
                text: root.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.font(12)
                color: AppTheme.secondaryText
            }
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                objectName: "settingValue"
                visible: root.value !== "" && !root.hasSwitch
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 160)
                text: root.value
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: AppTheme.font(13, root.accentValue ? 500 : 400)
                color: root.accentValue ? AppTheme.accent : AppTheme.secondaryText
            }
            AppIcon {
                visible: !root.hasSwitch
                anchors.verticalCenter: parent.verticalCenter
                width: 18; height: 18
                name: "chevron_right"
                color: AppTheme.mutedText
            }
            Switch {
                id: settingSwitch
                objectName: "settingSwitch"
                visible: root.hasSwitch
                checked: root.switchOn
                Accessible.name: root.title
                onToggled: root.toggled(checked)
                // The app's own colours, whatever the style's accent.
                indicator: Rectangle {
                    implicitWidth: 40
                    implicitHeight: 24
                    x: settingSwitch.leftPadding
                    y: (settingSwitch.height - height) / 2
                    radius: height / 2
                    color: settingSwitch.checked ? AppTheme.accent : AppTheme.strongBorder
                    opacity: settingSwitch.enabled ? 1 : 0.45
                    Rectangle {
                        x: settingSwitch.checked ? parent.width - width - 3 : 3
                        y: 3
                        width: parent.height - 6
                        height: width
                        radius: width / 2
                        color: "white"
                        Behavior on x { NumberAnimation { duration: 120 } }
                    }
                }
            }
        }
    }
}
