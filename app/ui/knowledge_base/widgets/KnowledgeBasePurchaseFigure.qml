import QtQuick
import Kestrova

// One line of the purchase card: a label and its figure at the end.
Item {
    id: root
    property string label
    property string value
    property string valueName
    // The balance is shown lighter than what the purchase changes.
    property bool light: false
    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight)

    Text {
        id: labelText
        anchors.left: parent.left
        anchors.right: valueText.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        textFormat: Text.PlainText
        font: AppTheme.font(14)
        color: AppTheme.secondaryText
        elide: Text.ElideRight
    }
    Text {
        id: valueText
        objectName: root.valueName
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: root.value
        textFormat: Text.PlainText
        font: AppTheme.font(root.light ? 14 : 16, root.light ? 400 : 600)
        color: root.light ? AppTheme.secondaryText : AppTheme.ink
    }
}
