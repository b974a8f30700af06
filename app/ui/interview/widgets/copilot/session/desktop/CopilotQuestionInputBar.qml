import QtQuick
import QtQuick.Controls
import Kestrova

// "Missed a question? Type it here": Enter or the send button hands it to the screen,
// which clears the field only when the question went out.
Item {
    id: root
    signal submitted(string text)
    implicitHeight: 64

    // The screen's answer to the last submission.
    function accepted() { field.clear() }

    function submit() {
        const text = field.text.trim()
        if (text !== "")
            root.submitted(text)
        field.forceActiveFocus()
    }

    TextField {
        id: field
        objectName: "questionInputField"
        anchors.left: parent.left
        anchors.right: send.left
        anchors.rightMargin: 8
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        height: 40
        placeholderText: qsTr("Missed a question? Type it here and press Enter")
        Accessible.name: placeholderText
        font: AppTheme.font(14, 400)
        leftPadding: 12
        background: Rectangle { radius: 10; color: "#FAF8F5"; border.width: 1; border.color: field.activeFocus ? AppTheme.accent : "#E0D9D1" }
        onAccepted: root.submit()
    }
    AbstractButton {
        id: send
        objectName: "questionInputSend"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        enabled: field.text.trim() !== ""
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Send")
        AppToolTip { text: qsTr("Send") }
        background: Rectangle { radius: 10; color: send.enabled ? "#17120E" : "#E0D9D1" }
        contentItem: Item {
            AppIcon { anchors.centerIn: parent; width: 18; height: 18; name: "arrow_upward"; color: "white" }
        }
        onClicked: root.submit()
    }
}
