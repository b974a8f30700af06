pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// One drop-down of the create form: a label over the field, one line per item cut with an
// ellipsis, inactive while the selection is locked.
Column {
    id: root
    property string label
    property RowListModel options
    property int currentIndex: -1
    property bool locked: false
    signal picked(int index)
    spacing: 6

    Text {
        text: root.label
        textFormat: Text.PlainText
        font: AppTheme.fonts.labelMedium
        color: AppTheme.secondaryText
    }
    ComboBox {
        id: box
        objectName: "pickerBox"
        width: root.width
        model: root.options
        textRole: "label"
        currentIndex: root.currentIndex
        enabled: !root.locked
        displayText: currentIndex < 0 ? "" : currentText
        font: AppTheme.fonts.bodyMedium
        Accessible.name: root.label
        // The choice, as the field shows it.
        Accessible.description: box.displayText
        onActivated: (index) => root.picked(index)
        implicitHeight: 44
        leftPadding: 12
        rightPadding: 36
        contentItem: Text {
            text: box.displayText
            textFormat: Text.PlainText
            font: box.font
            color: box.enabled ? AppTheme.ink : AppTheme.mutedText
            elide: Text.ElideRight
            maximumLineCount: 1
            verticalAlignment: Text.AlignVCenter
        }
        indicator: AppIcon {
            x: box.width - width - 12
            y: (box.height - height) / 2
            width: 18
            height: 18
            name: "expand_more"
            color: box.enabled ? AppTheme.secondaryText : AppTheme.mutedText
        }
        background: Rectangle {
            radius: 8
            color: box.enabled ? "white" : AppTheme.lightFill
            border.width: box.activeFocus || box.popup.visible ? 2 : 1
            border.color: box.activeFocus || box.popup.visible ? AppTheme.accent : AppTheme.strongBorder
        }
        delegate: ItemDelegate {
            id: option
            required property int index
            required property string label
            width: box.width
            highlighted: box.highlightedIndex === option.index
            contentItem: Text {
                text: option.label
                textFormat: Text.PlainText
                font: box.font
                color: AppTheme.ink
                elide: Text.ElideRight
                maximumLineCount: 1
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
