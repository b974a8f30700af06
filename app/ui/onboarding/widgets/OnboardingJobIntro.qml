pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The target job page's introduction: the resume pill, the title, the hint and the six
// preset tiles, two to a row.
Column {
    id: root
    required property OnboardingTargetJobModel model
    spacing: 20

    OnboardingResumePill {
        visible: root.model.resumeFileName !== ""
        model: root.model
        width: Math.min(implicitWidth, root.width)
    }
    OnboardingTitle {
        width: parent.width
        lead: qsTr("Which job are you")
        //: The marked words; "|" marks where the line may break inside them.
        texts: [qsTr("interviewing |for"), qsTr("?")]
        marked: [true, false]
        size: 54
    }
    Column {
        width: parent.width
        spacing: 12
        Text {
            width: parent.width
            text: qsTr("No job description? Pick a common job")
            font: AppTheme.font(15)
            color: OnboardingStyle.muted
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Grid {
            id: tiles
            width: parent.width
            columns: 2
            columnSpacing: 12
            rowSpacing: 12
            Repeater {
                model: root.model.presets
                delegate: AbstractButton {
                    id: tile
                    required property string presetId
                    required property string label
                    required property bool selected
                    objectName: "onboardingPreset-" + presetId
                    width: (tiles.width - tiles.columnSpacing) / 2
                    height: 52
                    text: label
                    focusPolicy: Qt.StrongFocus
                    Accessible.name: label
                    Accessible.selectable: true
                    Accessible.selected: selected
                    onClicked: root.model.selectPreset(tile.presetId)
                    contentItem: Item {
                        Text {
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            anchors.right: parent.right
                            anchors.rightMargin: tile.selected ? 40 : 16
                            anchors.verticalCenter: parent.verticalCenter
                            height: parent.height
                            text: tile.label
                            textFormat: Text.PlainText
                            font: AppTheme.font(16, 600)
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 10
                            verticalAlignment: Text.AlignVCenter
                            maximumLineCount: 1
                            color: tile.selected ? "white" : OnboardingStyle.ink
                        }
                        AppIcon {
                            anchors.right: parent.right
                            anchors.rightMargin: 14
                            anchors.verticalCenter: parent.verticalCenter
                            width: 18
                            height: 18
                            visible: tile.selected
                            name: "check"
                            color: OnboardingStyle.accent
                        }
                    }
                    background: Rectangle {
                        radius: 12
                        color: tile.selected ? OnboardingStyle.ink : "white"
                        border.width: tile.selected ? 0 : 1
                        border.color: OnboardingStyle.line
                        Rectangle {
                            anchors.fill: parent
                            radius: 12
                            color: "black"
                            opacity: tile.pressed ? 0.08 : (tile.hovered ? 0.03 : 0)
                        }
                        Rectangle {
                            visible: tile.visualFocus
                            anchors.fill: parent
                            anchors.margins: -3
                            radius: 15
                            color: "transparent"
                            border.width: 2
                            border.color: OnboardingStyle.accent
                        }
                    }
                }
            }
        }
    }
}
