import QtQuick
import Kestrova

// Stands in for a picker whose material is missing: what is missing and where to make it.
Rectangle {
    id: root
    property string title
    property string body
    property string actionLabel
    property string actionName
    signal activated()

    color: AppTheme.lightFill
    implicitHeight: column.implicitHeight + 24
    Rectangle { width: parent.width; height: 1; color: AppTheme.border }
    Rectangle { width: parent.width; height: 1; color: AppTheme.border; anchors.bottom: parent.bottom }

    Column {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 4
        Text {
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            font: AppTheme.fonts.titleSmall
            color: AppTheme.ink
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            text: root.body
            textFormat: Text.PlainText
            font: AppTheme.fonts.bodySmall
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: root.actionName
            variant: AppTheme.ButtonText
            dense: true
            label: root.actionLabel
            onClicked: root.activated()
        }
    }
}
