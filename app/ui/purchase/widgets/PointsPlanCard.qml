import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// One point pack: selection mark, points, price (with the regular price struck through for
// a first order) and what the points last. The selected card is filled with the accent.
// A radio button, so assistive technology reads it as one of a set with its checked state
// (Qt's buttons report their own role whatever Accessible.role says).
RadioButton {
    id: root
    required property int planIndex
    required property string pointsText
    required property string priceText
    required property string regularPriceText
    required property string estimateText
    required property bool selected

    readonly property color textColor: root.selected ? "white" : AppTheme.ink
    readonly property color detailColor: root.selected ? Qt.rgba(1, 1, 1, 0.85) : AppTheme.secondaryText

    objectName: "pointsPlan" + root.planIndex
    // The view model decides the selection; not checkable, so a tap never flips it.
    checkable: false
    checked: root.selected
    indicator: null
    focusPolicy: Qt.StrongFocus
    leftPadding: 18
    rightPadding: 18
    topPadding: 16
    bottomPadding: 16
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    text: root.pointsText + qsTr(" points") + " " + root.priceText
    Accessible.name: root.text
    // Qt's own press or toggle on a radio button only flips it, which this one never is.
    Accessible.onPressAction: root.clicked()
    Accessible.onToggleAction: root.clicked()

    background: Rectangle {
        radius: 14
        color: root.selected ? AppTheme.accent : "white"
        border.width: root.visualFocus ? 2 : 1
        border.color: root.selected ? AppTheme.accent : (root.hovered ? AppTheme.strongBorder : AppTheme.border)
    }

    contentItem: RowLayout {
            spacing: 14
            Rectangle {
                // The selection mark.
                width: 20
                height: 20
                radius: 10
                color: "transparent"
                border.width: 2
                border.color: root.selected ? "white" : AppTheme.strongBorder
                Rectangle {
                    anchors.centerIn: parent
                    visible: root.selected
                    width: 10
                    height: 10
                    radius: 5
                    color: "white"
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                RowLayout {
                    spacing: 0
                    Text {
                        objectName: "planPoints"
                        text: root.pointsText
                        textFormat: Text.PlainText
                        font: AppTheme.font(26, 800)
                        color: root.textColor
                    }
                    Text {
                        Layout.alignment: Qt.AlignBaseline
                        text: qsTr(" points")
                        font: AppTheme.font(15, 600)
                        color: root.textColor
                    }
                }
                Text {
                    objectName: "planEstimate"
                    Layout.fillWidth: true
                    text: root.estimateText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.font(13)
                    color: root.detailColor
                }
            }
            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "planPrice"
                    Layout.alignment: Qt.AlignRight
                    text: root.priceText
                    textFormat: Text.PlainText
                    font: AppTheme.font(22, 800)
                    color: root.textColor
                }
                Text {
                    objectName: "planRegularPrice"
                    Layout.alignment: Qt.AlignRight
                    visible: root.regularPriceText !== ""
                    text: root.regularPriceText
                    textFormat: Text.PlainText
                    font.family: AppTheme.sansFamily
                    font.pixelSize: AppTheme.font(13).pixelSize
                    font.strikeout: true
                    color: root.detailColor
                }
            }
    }
}
