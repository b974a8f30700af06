import QtQuick
import QtQuick.Controls
import Kestrova

// An outlined text field of the sign-in and account forms, with the error line under it
// (which keeps its height when empty). The text is the view model's: the field reports
// every edit with edited() and then shows `text`, which is what the view model kept (a
// digits-only field drops the rest of a paste).
FocusScope {
    id: root
    property string text
    property string placeholder
    // What assistive technology calls the field; the hint unless the field has none.
    property string accessibleName: placeholder
    property string errorText: ""
    property bool showError: false
    property bool readOnly: false
    property bool secret: false
    property bool dimmed: false
    property int maximumLength: 32767
    property int inputMethodHints: Qt.ImhNone
    property bool reserveErrorLine: true
    property real fieldHeight: 52
    // Optional controls at the end of the field (the password's eye button).
    property alias trailing: trailingRow.data
    readonly property alias field: input
    signal edited(string text)
    signal accepted()

    onTextChanged: input.showModelText()

    implicitWidth: 280
    implicitHeight: fieldHeight + (reserveErrorLine || root.showError ? errorLine.height + 4 : 0)

    TextField {
        id: input
        objectName: "authTextInput"
        width: parent.width
        height: root.fieldHeight
        focus: true
        placeholderText: root.placeholder
        placeholderTextColor: AppTheme.mutedText
        readOnly: root.readOnly
        echoMode: root.secret ? TextInput.Password : TextInput.Normal
        passwordCharacter: "\u2022"
        maximumLength: root.maximumLength
        inputMethodHints: root.inputMethodHints
        font: AppTheme.font(16)
        color: root.dimmed ? AppTheme.mutedText : AppTheme.ink
        selectByMouse: true
        leftPadding: 14
        rightPadding: trailingRow.width > 0 ? trailingRow.width + 8 : 14
        topPadding: 0
        bottomPadding: 0
        verticalAlignment: TextInput.AlignVCenter
        Accessible.name: root.accessibleName
        Accessible.description: root.showError ? root.errorText : ""
        function showModelText() {
            if (input.text !== root.text)
                input.text = root.text
        }
        Component.onCompleted: showModelText()
        onTextEdited: {
            root.edited(input.text)
            showModelText()
        }
        onAccepted: root.accepted()
        background: Rectangle {
            radius: 8
            color: root.readOnly ? "white" : (root.dimmed ? AppTheme.lightFill : "white")
            border.width: input.activeFocus || root.showError ? 2 : 1
            border.color: root.showError ? AppTheme.danger : (input.activeFocus ? AppTheme.accent : AppTheme.strongBorder)
        }
    }
    Row {
        id: trailingRow
        anchors.right: input.right
        anchors.rightMargin: 4
        anchors.verticalCenter: input.verticalCenter
    }
    Text {
        id: errorLine
        objectName: "authFieldError"
        anchors.top: input.bottom
        anchors.topMargin: 4
        x: 4
        width: parent.width - 8
        visible: root.reserveErrorLine || root.showError
        text: root.showError ? root.errorText : " "
        textFormat: Text.PlainText
        font: AppTheme.font(12)
        color: AppTheme.danger
        elide: Text.ElideRight
        Accessible.ignored: !root.showError
    }
}
