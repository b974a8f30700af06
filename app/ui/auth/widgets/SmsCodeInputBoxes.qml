pragma ComponentBehavior: Bound

import QtQuick
import Kestrova

// Six boxes that show a code, over which one invisible input does all the typing: paste,
// delete and caret moves are that input's own. The box at the caret has the thicker border;
// the next empty one is marked in the accent colour, with a caret bar while focused.
Item {
    id: root
    property string code
    property bool fillWidth: false
    signal edited(string text)
    signal accepted()

    readonly property int boxCount: 6
    readonly property real gap: 8
    readonly property real boxWidth: fillWidth ? (width - gap * (boxCount - 1)) / boxCount : 48
    readonly property real boxHeight: fillWidth ? 56 : 48

    implicitWidth: fillWidth ? 328 : 48 * boxCount + gap * (boxCount - 1)
    implicitHeight: boxHeight

    function focusInput() {
        input.forceActiveFocus()
    }
    // A tap on a box: the caret goes there, or stays when the box is past the typed digits.
    function setDigit(index: int) {
        if (!input.activeFocus)
            input.forceActiveFocus()
        if (index <= input.text.length)
            input.cursorPosition = index
    }

    onCodeChanged: if (input.text !== root.code) input.text = root.code

    TextInput {
        id: input
        objectName: "codeInput"
        anchors.fill: parent
        // Drawn by the boxes; transparent rather than at opacity 0, which would take the
        // field off the accessibility bus.
        color: "transparent"
        selectionColor: "transparent"
        selectedTextColor: "transparent"
        cursorDelegate: Item {}
        focus: true
        inputMethodHints: Qt.ImhDigitsOnly
        cursorVisible: false
        Accessible.role: Accessible.EditableText
        Accessible.name: qsTr("Verification code")
        Component.onCompleted: input.text = root.code
        onTextEdited: {
            root.edited(input.text)
            if (input.text !== root.code)
                input.text = root.code
        }
        onAccepted: root.accepted()
    }

    Row {
        spacing: root.gap
        Repeater {
            model: root.boxCount
            delegate: Rectangle {
                id: box
                required property int index
                readonly property bool filled: box.index < root.code.length
                readonly property bool insertion: box.index === root.code.length
                objectName: "codeBox" + box.index
                width: root.boxWidth
                height: root.boxHeight
                radius: 8
                color: "white"
                border.width: box.index === input.cursorPosition && input.activeFocus ? 2 : 1
                border.color: box.insertion ? AppTheme.accent : (box.filled ? AppTheme.ink : AppTheme.border)
                Text {
                    anchors.centerIn: parent
                    text: box.filled ? root.code.charAt(box.index) : ""
                    textFormat: Text.PlainText
                    font: AppTheme.font(24, 700)
                    color: AppTheme.ink
                    Accessible.ignored: true
                }
                Rectangle {
                    visible: box.insertion && input.activeFocus
                    anchors.centerIn: parent
                    width: 2
                    height: parent.height * 0.45
                    color: AppTheme.accent
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.setDigit(box.index)
                }
            }
        }
    }
}
