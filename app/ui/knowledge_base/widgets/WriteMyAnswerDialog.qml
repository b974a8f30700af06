pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// Write my answer in a dialog (wide windows). finished(true) once stored; closing with a
// written answer asks first, and nothing closes it while it saves.
AdaptiveAppDialog {
    id: root
    required property WriteMyAnswerViewModel viewModel
    required property AppRouter router
    property bool closing: false
    readonly property bool hasAnswer: root.viewModel.hasAnswer(composer.answer)
    readonly property real windowHeight: parent ? parent.height : 0
    objectName: "writeMyAnswerDialog"
    title: qsTr("Write my answer")
    icon: "edit"
    maxWidth: 640
    maxHeight: 700
    barrierDismissible: false
    guardsClose: !root.closing && (root.viewModel.saving || root.hasAnswer)
    onOpened: composer.focusAnswer()
    onCloseRequested: {
        if (root.viewModel.saving)
            return
        if (root.hasAnswer)
            discard.open()
        else
            root.closeWith(false)
    }

    Connections {
        target: root.viewModel
        function onSaved() {
            root.closing = true
            root.closeWith(true)
        }
    }

    WriteMyAnswerComposer {
        id: composer
        width: parent.width
        viewModel: root.viewModel
        minLines: root.windowHeight >= 720 ? 7 : 4
    }

    actions: [
        Item {
            // The rest of the row beside the save button.
            implicitWidth: Math.max(0, root.width - 40 - 8 - saveButton.implicitWidth - 1)
            Layout.alignment: Qt.AlignVCenter
            implicitHeight: Math.max(fullNotice.visible ? fullNotice.implicitHeight : 0, usage.implicitHeight)
            WriteMyAnswerFullNotice {
                id: fullNotice
                visible: root.viewModel.full
                width: parent.width
                onExpand: root.viewModel.expandCapacity(root.router)
            }
            Text {
                id: usage
                objectName: "write-my-answer-usage"
                visible: !root.viewModel.full && root.viewModel.showsUsage
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                text: root.viewModel.usageText
                textFormat: Text.PlainText
                font: AppTheme.font(12)
                color: AppTheme.secondaryText
                elide: Text.ElideRight
            }
        },
        AppButton {
            id: saveButton
            objectName: "write-my-answer-save"
            label: qsTr("Save to knowledge base")
            iconName: "book"
            dense: true
            enabled: root.hasAnswer && root.viewModel.hasRoom
            loading: root.viewModel.saving
            onClicked: root.viewModel.save.trigger(composer.answer)
        }
    ]

    WriteMyAnswerDiscardDialog {
        id: discard
        parent: Overlay.overlay
        onDiscarded: {
            root.closing = true
            root.closeWith(false)
        }
    }
}
