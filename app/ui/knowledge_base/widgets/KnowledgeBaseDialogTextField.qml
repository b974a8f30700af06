import QtQuick
import QtQuick.Controls
import Kestrova

// One labelled field of the item editors: the label in bold, a framed multi-line field that
// grows with its text, and a help line below.
Column {
    id: root
    property string label
    property string hint
    property string helpText
    property int minLines: 3
    property int helpLines: 3
    property bool showLabel: true
    property alias text: area.text
    property alias field: area
    spacing: 8

    Text {
        visible: root.showLabel
        width: parent.width
        text: root.label
        textFormat: Text.PlainText
        font: AppTheme.font(14, 700)
        color: AppTheme.ink
    }
    Rectangle {
        width: parent.width
        height: area.implicitHeight + 2
        radius: 8
        color: AppTheme.lightFill
        border.width: area.activeFocus ? 2 : 1
        border.color: area.activeFocus ? AppTheme.accent : AppTheme.border
        TextArea {
            id: area
            objectName: "fieldInput"
            x: 1
            y: 1
            width: parent.width - 2
            readonly property real lineSize: area.font.pixelSize * 1.45
            implicitHeight: Math.max(contentHeight + topPadding + bottomPadding,
                                     root.minLines * lineSize + topPadding + bottomPadding)
            placeholderText: root.hint
            wrapMode: TextEdit.Wrap
            font: AppTheme.font(14)
            color: AppTheme.ink
            padding: 12
            background: Item {}
            Accessible.name: root.label
            Accessible.description: root.helpText
        }
    }
    Text {
        width: parent.width
        text: root.helpText
        textFormat: Text.PlainText
        font: AppTheme.font(12)
        color: AppTheme.mutedText
        wrapMode: Text.Wrap
        maximumLineCount: root.helpLines
        elide: Text.ElideRight
    }
}
