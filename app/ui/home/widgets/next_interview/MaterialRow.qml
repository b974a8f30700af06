import QtQuick
import QtQuick.Controls
import Kestrova

// One material row of the next-interview card: a label column, the main text (muted when it
// is a placeholder), an optional second line and an optional action link at the right.
Item {
    id: root
    property string label
    property string text
    property string detail: ""
    property bool placeholder: false
    property string action: ""
    property bool compact: false
    // The label column; the card gives its rows the widest label's need, so values line up.
    property real labelWidth: root.compact ? 52 : 60
    // What this row's label needs: its text and a gap before the value.
    readonly property real labelNeed: labelText.implicitWidth + 12
    signal actionClicked()

    implicitHeight: Math.max(texts.implicitHeight, 24) + 24
    implicitWidth: 320

    Text {
        id: labelText
        objectName: "rowLabel"
        x: 0
        y: 12
        width: root.labelWidth
        text: root.label
        textFormat: Text.PlainText
        font: AppTheme.font(13)
        color: AppTheme.mutedText
    }
    Column {
        id: texts
        x: labelText.width
        y: 12
        width: root.width - x - (actionLink.visible ? actionLink.width + 12 : 0)
        spacing: 2
        Text {
            objectName: "rowText"
            width: parent.width
            text: root.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: AppTheme.font(15, root.placeholder ? 400 : 600)
            color: root.placeholder ? AppTheme.mutedText : AppTheme.ink
        }
        Text {
            objectName: "rowDetail"
            visible: root.detail !== ""
            width: parent.width
            text: root.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.font(12)
            color: AppTheme.secondaryText
        }
    }
    AbstractButton {
        id: actionLink
        objectName: "rowAction"
        visible: root.action !== ""
        anchors.right: parent.right
        y: 10
        implicitWidth: actionText.implicitWidth + 8
        implicitHeight: actionText.implicitHeight + 8
        text: root.action
        Accessible.name: root.label + " " + root.action
        Text {
            id: actionText
            anchors.centerIn: parent
            text: root.action
            textFormat: Text.PlainText
            font: AppTheme.font(14, 600)
            color: AppTheme.accent
            horizontalAlignment: Text.AlignRight
        }
        background: null
        onClicked: root.actionClicked()
        Accessible.onPressAction: root.actionClicked()
    }
}
