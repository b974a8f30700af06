pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The completed JD analyses to attach to an interview. It changes no settings: a choice
// comes out as `selected` (the attached JD unchanged when its row is the missing-current
// one), "Create JD analysis" as `createRequested`; Back, Escape or a tap outside give
// neither. Closing stops a load that is still reading pages.
AdaptiveAppDialog {
    id: root
    required property InterviewJdSelectorViewModel viewModel
    signal selected(int attemptId, string title)
    signal createRequested()
    // The row chosen, read when the dialog has closed.
    property int chosenAttemptId: 0
    property string chosenTitle: ""

    title: qsTr("Select a JD for interview")
    icon: "work"
    maxWidth: 468
    contentInsets: AppLayout.insets(24, 16, 24, 16)
    onOpened: root.viewModel.load.trigger()
    onClosed: root.viewModel.stop()
    onFinished: (result) => {
        if (result === "create")
            root.createRequested()
        else if (result === "select")
            root.selected(root.chosenAttemptId, root.chosenTitle)
    }
    actions: [
        AppButton {
            objectName: "jdBack"
            label: qsTr("Back")
            variant: AppTheme.ButtonText
            dense: true
            onClicked: root.closeWith(undefined)
        },
        AppButton {
            objectName: "jdCreate"
            label: qsTr("Create JD analysis")
            dense: true
            onClicked: root.closeWith("create")
        }
    ]

    Item {
        width: parent.width
        implicitHeight: root.viewModel.state === "loaded" && list.count > 0 ? list.height : 160
        height: implicitHeight

        AppBusyIndicator {
            objectName: "jdLoading"
            anchors.centerIn: parent
            visible: root.viewModel.state === "loading"
            running: visible
        }
        Column {
            objectName: "jdFailed"
            anchors.centerIn: parent
            visible: root.viewModel.state === "failed"
            spacing: 12
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Failed to load")
                font: AppTheme.font(15, 600)
                color: AppTheme.ink
            }
            AppButton {
                objectName: "jdRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                dense: true
                variant: AppTheme.ButtonSecondary
                label: qsTr("Retry")
                onClicked: root.viewModel.load.trigger()
            }
        }
        Column {
            objectName: "jdEmpty"
            anchors.centerIn: parent
            width: parent.width
            visible: root.viewModel.state === "loaded" && list.count === 0
            spacing: 8
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("No completed JD analyses")
                font: AppTheme.font(15, 600)
                color: AppTheme.ink
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Create and complete a JD analysis before attaching it to an interview.")
                font: AppTheme.font(13)
                color: AppTheme.secondaryText
                wrapMode: Text.Wrap
            }
        }
        ListView {
            id: list
            objectName: "jdList"
            width: parent.width
            height: Math.min(contentHeight, 360)
            visible: root.viewModel.state === "loaded" && count > 0
            interactive: contentHeight > height
            clip: true
            spacing: 4
            model: root.viewModel.rows
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: PickerOptionRow {
                id: jdRow
                required property int attemptId
                required title
                required subtitle
                required property bool selected
                required property int index
                objectName: "jdRow" + index
                width: ListView.view ? ListView.view.width : 0
                iconName: "work"
                trailingIcon: ""
                marked: jdRow.selected
                onClicked: {
                    root.chosenAttemptId = jdRow.attemptId
                    root.chosenTitle = jdRow.title
                    root.closeWith("select")
                }
            }
        }
    }
}
