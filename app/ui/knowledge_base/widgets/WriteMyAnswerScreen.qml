pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// Write my answer as a page (narrow windows): the composer scrolls, the save button stays
// below it. Pops with true once stored; closing with a written answer asks first, and so does
// a navigation that would take the page away (a tab of the purchase page's shell).
Rectangle {
    id: root
    objectName: "writeMyAnswerScreen"
    required property WriteMyAnswerViewModel viewModel
    required property AppRouter router
    required property RouteEntry routeEntry
    readonly property bool hasAnswer: root.viewModel.hasAnswer(composer.answer)
    color: AppTheme.pageBackground

    function close(): void {
        if (root.viewModel.saving)
            return
        if (root.hasAnswer)
            discard.open()
        else
            root.router.pop(false)
    }

    Connections {
        target: root.viewModel
        function onSaved() { root.router.pop(true) }
        function onLeaveAsked() {
            discard.forLeave = true
            discard.open()
        }
    }
    Binding {
        target: root.viewModel
        property: "draft"
        value: composer.answer
    }

    focus: true
    Keys.onEscapePressed: root.close()

    Rectangle {
        id: bar
        width: parent.width
        height: 56
        color: "white"
        ToolButton {
            objectName: "write-my-answer-close"
            x: 4
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            focusPolicy: Qt.StrongFocus
            Accessible.name: qsTr("Close")
            AppToolTip { text: qsTr("Close") }
            contentItem: Item {
                AppIcon { anchors.centerIn: parent; width: 20; height: 20; name: "close"; color: AppTheme.ink }
            }
            onClicked: root.close()
        }
        Text {
            objectName: "writeMyAnswerTitle"
            anchors.centerIn: parent
            text: qsTr("Write my answer")
            font: AppTheme.fonts.titleSmall
            color: AppTheme.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: AppTheme.border }
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.bottom: footer.top
        width: parent.width
        contentHeight: composer.implicitHeight + 40
        clip: true
        ScrollBar.vertical: ScrollBar {}
        WriteMyAnswerComposer {
            id: composer
            x: Math.max(20, (scroller.width - width) / 2)
            y: 20
            width: Math.min(scroller.width - 40, 720)
            viewModel: root.viewModel
            minLines: 9
        }
    }

    Column {
        id: footer
        anchors.bottom: parent.bottom
        x: Math.max(20, (parent.width - width) / 2)
        width: Math.min(parent.width - 40, 720)
        bottomPadding: 16
        topPadding: 12
        spacing: 8
        WriteMyAnswerFullNotice {
            visible: root.viewModel.full
            width: parent.width
            onExpand: root.viewModel.expandCapacity(root.router)
        }
        AppButton {
            objectName: "write-my-answer-save"
            width: parent.width
            fullWidth: true
            label: qsTr("Save to knowledge base")
            iconName: "book"
            enabled: root.hasAnswer && root.viewModel.hasRoom
            loading: root.viewModel.saving
            onClicked: root.viewModel.save.trigger(composer.answer)
        }
        Item {
            visible: !root.viewModel.full
            width: parent.width
            height: 18
            Text {
                objectName: "write-my-answer-usage"
                visible: root.viewModel.showsUsage
                anchors.centerIn: parent
                text: root.viewModel.usageText
                textFormat: Text.PlainText
                font: AppTheme.font(12)
                color: AppTheme.secondaryText
            }
        }
    }

    WriteMyAnswerDiscardDialog {
        id: discard
        // Asked by a navigation: the answer goes to it, and it moves the page.
        property bool forLeave: false
        parent: Overlay.overlay
        onDiscarded: {
            if (discard.forLeave) {
                discard.forLeave = false
                root.viewModel.answerLeave(true)
            } else {
                root.router.pop(false)
            }
        }
        onClosed: {
            if (discard.forLeave) {
                discard.forLeave = false
                root.viewModel.answerLeave(false)
            }
        }
    }
}
