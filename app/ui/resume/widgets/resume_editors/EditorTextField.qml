import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// A labelled field of the section editors: an icon tile and the label above a white box.
// `lines` 1 gives one line, more a box of that height that scrolls inside; `expands` fills
// the height the layout gives it. edited() follows the user's typing only; caretMoved()
// also follows a move of the caret or the selection.
ColumnLayout {
    id: root
    property string label
    property string icon: ""
    property string text
    property int lines: 1
    property bool expands: false
    property int inputHints: Qt.ImhNone
    readonly property alias editor: area
    signal edited(string text)
    signal caretMoved()

    // Shows another text without reporting it as typed (the dialog's entry changed).
    function reset(value: string) {
        resetting = true
        area.text = value
        resetting = false
    }
    property bool resetting: false

    spacing: 8

    RowLayout {
        spacing: 8
        Rectangle {
            visible: root.icon !== ""
            width: 24
            height: 24
            radius: 6
            color: Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.1)
            AppIcon { anchors.centerIn: parent; width: 14; height: 14; name: root.icon; color: AppTheme.accent }
        }
        Text {
            text: root.label
            textFormat: Text.PlainText
            font: AppTheme.font(13, 600)
            color: AppTheme.secondaryText
            Accessible.ignored: true
        }
    }

    FontMetrics {
        id: lineMetrics
        font: area.font
    }

    ScrollView {
        id: scroller
        Layout.fillWidth: true
        Layout.fillHeight: root.expands
        // One line is as high as the font's line, which grows with the font size setting.
        Layout.preferredHeight: root.expands ? -1
            : root.lines === 1 ? Math.max(44, Math.ceil(lineMetrics.height) + area.topPadding + area.bottomPadding)
            : 20 * root.lines + 22
        Layout.minimumHeight: 44
        clip: true
        background: Rectangle {
            radius: 10
            color: "white"
            border.width: area.activeFocus ? 2 : 1
            border.color: area.activeFocus ? AppTheme.ink : AppTheme.border
        }
        TextArea {
            id: area
            objectName: "editorInput"
            text: root.text
            font: AppTheme.font(15)
            color: AppTheme.ink
            wrapMode: root.lines === 1 && !root.expands ? TextEdit.NoWrap : TextEdit.Wrap
            verticalAlignment: root.lines === 1 && !root.expands ? TextEdit.AlignVCenter : TextEdit.AlignTop
            inputMethodHints: root.inputHints
            padding: 12
            background: null
            Accessible.name: root.label
            Accessible.role: Accessible.EditableText
            // One line takes no line breaks.
            Keys.onReturnPressed: (event) => { event.accepted = root.lines === 1 && !root.expands }
            Keys.onEnterPressed: (event) => { event.accepted = root.lines === 1 && !root.expands }
            onTextChanged: if (!root.resetting && (activeFocus || text !== root.text)) root.edited(text)
            onCursorPositionChanged: if (activeFocus) root.caretMoved()
            onSelectionStartChanged: if (activeFocus) root.caretMoved()
            onActiveFocusChanged: if (activeFocus) root.caretMoved()
        }
    }
}
