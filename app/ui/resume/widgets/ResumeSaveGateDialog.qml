import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// The save gate's question: a resume's latest edit is not saved; retry, or stay. Open while
// the gate asks; a tap outside or Escape answers like Cancel.
AppPopup {
    id: root
    required property ResumeSaveGate gate
    property string title: qsTr("Your latest changes are not saved")

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    modal: true
    dim: true
    padding: 24
    // Whatever closes it without an answer answers "stay"; an answer already given wins.
    onClosed: gate.cancel()
    Component.onCompleted: if (gate.prompting) open()

    Connections {
        target: root.gate
        function onPromptingChanged() {
            if (root.gate.prompting)
                root.open()
            else
                root.close()
        }
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.24) }

    background: Rectangle {
        radius: 16
        color: "white"
    }

    contentItem: ColumnLayout {
        spacing: 16

        Text {
            objectName: "saveGateTitle"
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            font: AppTheme.font(18, 700)
            color: AppTheme.ink
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "saveGateMessage"
            Layout.fillWidth: true
            text: qsTr("Retry saving before analysis so the report includes your latest edits.")
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "saveGateCancel"
                flat: true
                text: qsTr("Cancel")
                onClicked: root.gate.cancel()
            }
            Button {
                objectName: "saveGateRetry"
                flat: true
                focus: true
                text: qsTr("Retry save")
                onClicked: root.gate.retry()
            }
        }
    }
}
