import QtQuick
import QtQuick.Controls
import Kestrova

// Types or pastes the computer's address; a valid one closes the sheet with its result.
PcConnectSheetFrame {
    id: root
    objectName: "pc-address-entry-sheet"
    required property PcAddressEntryModel entry
    readonly property bool hasError: root.entry.errorText !== ""

    onOpened: if (root.entry.autoFocus) field.forceActiveFocus()

    component WhereToFind: Column {
        id: where
        required property string label
        required property string body
        width: parent ? parent.width : 0
        spacing: 2
        Text { text: where.label; font: AppTheme.font(14, 700); color: AppTheme.ink }
        PcConnectSheetBodyText { text: where.body }
    }

    PcConnectSheetTitle { text: root.entry.title }
    PcConnectSheetBodyText {
        visible: !root.entry.acceptsWrittenTest
        text: qsTr("On the computer's home page, the \"Relaying\" card\nhas \"Copy\" under the connection address.")
    }
    WhereToFind {
        visible: root.entry.acceptsWrittenTest
        label: qsTr("Interview relay:")
        body: qsTr("The \"Relaying\" card on the computer's home page\nhas \"Copy\" under the connection address.")
    }
    WhereToFind {
        visible: root.entry.acceptsWrittenTest
        label: qsTr("Written-test pairing:")
        body: qsTr("Under the computer's \"Written test\" QR code,\ntap \"Can't scan? Copy pairing address\".")
    }
    TextField {
        id: field
        objectName: "pc-address-entry-field"
        width: parent.width
        text: root.entry.initialText
        implicitHeight: 50
        leftPadding: 14
        topPadding: 0
        bottomPadding: 0
        verticalAlignment: TextInput.AlignVCenter
        placeholderText: qsTr("e.g. 192.168.1.23:1212")
        echoMode: root.entry.masked ? TextInput.Password : TextInput.Normal
        passwordCharacter: "\u2022"
        // Qt 6.4's QML compiler has no bit-or, so qmllint cannot type-check this binding.
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase // qmllint disable compiler
        rightPadding: 12 + ends.width
        Accessible.name: qsTr("Computer address")
        onTextEdited: root.entry.text = text
        onAccepted: root.entry.submit()
        background: Rectangle {
            radius: 10
            color: "white"
            border.width: field.activeFocus || root.hasError ? 2 : 1
            border.color: root.hasError ? AppTheme.danger : field.activeFocus ? AppTheme.accent : AppTheme.strongBorder
        }
        Row {
            id: ends
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            ToolButton {
                objectName: "pc-address-entry-clear"
                visible: field.text !== ""
                implicitWidth: 40
                implicitHeight: 40
                contentItem: Item { AppIcon { anchors.centerIn: parent; width: 18; height: 18; name: "close"; color: AppTheme.mutedText } }
                Accessible.name: qsTr("Clear")
                AppToolTip { text: qsTr("Clear") }
                onClicked: {
                    root.entry.clear()
                    field.text = ""
                }
            }
            AppButton {
                objectName: "pc-address-entry-paste"
                visible: root.entry.acceptsWrittenTest
                anchors.verticalCenter: parent.verticalCenter
                dense: true
                variant: AppTheme.ButtonText
                label: qsTr("Paste")
                onClicked: {
                    root.entry.pasteFromClipboard()
                    if (root.opened && root.entry.errorText === "") {
                        field.text = root.entry.text
                        field.cursorPosition = field.text.length
                    }
                }
            }
        }
    }
    Text {
        objectName: root.hasError ? "pc-address-entry-error" : "pc-address-entry-helper"
        visible: text !== ""
        width: parent.width
        wrapMode: Text.Wrap
        text: root.hasError ? root.entry.errorText : root.entry.helperText
        textFormat: Text.PlainText
        font: AppTheme.font(13, 400)
        color: root.hasError ? AppTheme.danger : AppTheme.mutedText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    AppButton {
        objectName: "pc-address-entry-submit"
        width: parent.width
        fullWidth: true
        label: qsTr("Connect")
        iconName: "link"
        onClicked: {
            root.entry.text = field.text
            root.entry.submit()
        }
    }
}
