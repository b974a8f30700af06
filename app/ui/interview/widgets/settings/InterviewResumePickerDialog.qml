pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The resumes, page by page: scrolling near the end asks the view model for the next page.
// A tap reports the resume through `chosen` (the home screen records the choice) and closes.
AdaptiveAppDialog {
    id: root
    required property InterviewSettingsPickers pickers
    readonly property real windowHeight: parent ? parent.height : 0
    signal chosen(string resumeId)

    title: qsTr("Select Resume")
    // A list that could not be read is read again each time the picker opens.
    onOpened: if (root.pickers.resumesFailed) root.pickers.reloadResumes.trigger()
    icon: "description"
    maxWidth: 560
    scrollable: false
    contentInsets: AppLayout.insets(12, 8, 12, 8)
    actions: [
        AppButton {
            label: qsTr("Cancel")
            variant: AppTheme.ButtonText
            dense: true
            onClicked: root.closeWith(undefined)
        }
    ]

    Item {
        width: parent.width
        height: InterviewPickerRules.dialogListHeight(root.windowHeight, 420)

        Text {
            objectName: "noResumes"
            anchors.centerIn: parent
            visible: root.pickers.resumeRows.count === 0 && !root.pickers.resumesFailed
                     && !root.pickers.reloadResumes.running
            text: qsTr("No resumes available")
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
        }
        AppBusyIndicator {
            anchors.centerIn: parent
            width: 28
            height: 28
            visible: root.pickers.resumeRows.count === 0 && root.pickers.reloadResumes.running
            running: visible
        }
        // A list that could not be read is told as such, never as no resumes.
        Column {
            objectName: "resumesFailed"
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 12
            visible: root.pickers.resumeRows.count === 0 && root.pickers.resumesFailed
                     && !root.pickers.reloadResumes.running
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("Resumes could not be read. Check the network and try again.")
                textFormat: Text.PlainText
                font: AppTheme.font(14)
                color: AppTheme.danger
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppButton {
                objectName: "resumesRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                variant: AppTheme.ButtonSecondary
                dense: true
                label: qsTr("Retry")
                onClicked: root.pickers.reloadResumes.trigger()
            }
        }
        ListView {
            id: list
            objectName: "resumeList"
            anchors.top: parent.top
            anchors.bottom: more.top
            width: parent.width
            visible: root.pickers.resumeRows.count > 0
            clip: true
            model: root.pickers.resumeRows
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            onContentYChanged: {
                if (contentHeight > height && contentY - originY >= (contentHeight - height) * 0.9)
                    root.pickers.loadMoreResumes()
            }
            delegate: Column {
                id: resumeRow
                required property string resumeId
                required property string title
                required property string updated
                required property bool marked
                required property int index
                width: ListView.view ? ListView.view.width : 0
                AppListDivider { visible: resumeRow.index > 0; width: parent.width }
                PickerOptionRow {
                    objectName: "resume-" + resumeRow.resumeId
                    width: parent.width
                    iconName: "description"
                    title: resumeRow.title
                    subtitle: resumeRow.updated
                    marked: resumeRow.marked
                    onClicked: {
                        root.chosen(resumeRow.resumeId)
                        root.closeWith(resumeRow.resumeId)
                    }
                }
            }
        }
        // Below the list, not its footer: Qt 6.4 cannot make a Bound file's footer.
        Item {
            id: more
            anchors.bottom: parent.bottom
            width: parent.width
            height: visible ? 52 : 0
            visible: root.pickers.hasMoreResumes && list.visible
            AppBusyIndicator { objectName: "resumeMore"; anchors.centerIn: parent; width: 28; height: 28; running: parent.visible }
        }
    }
}
