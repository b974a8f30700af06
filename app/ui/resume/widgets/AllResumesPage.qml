pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// Every resume of the account, page by page as the list scrolls.
Rectangle {
    id: root
    objectName: "allResumesPage"
    required property RouteEntry routeEntry
    required property AppRouter router
    // The materials hub that opened this page.
    readonly property MaterialsHubViewModel hub: routeEntry.objectArgument("hub") as MaterialsHubViewModel
    readonly property ResumeViewModel resumes: hub.resumes
    color: AppTheme.pageBackground

    GlobalAppBar {
        id: bar
        width: parent.width
        title: qsTr("All resumes")
        showBack: true
        showBottomBorder: true
        onBackRequested: root.router.pop()
        actions: [
            AppButton {
                objectName: "resume-list-all-add"
                label: qsTr("Add resume")
                iconName: "add"
                dense: true
                variant: AppTheme.ButtonText
                onClicked: addMenu.open()
                Menu {
                    id: addMenu
                    y: parent.height
                    MenuItem {
                        text: qsTr("Create blank resume")
                        onTriggered: root.hub.createBlankResume()
                    }
                    MenuItem {
                        text: qsTr("Import resume file")
                        onTriggered: root.hub.uploadResume()
                    }
                }
            }
        ]
    }

    MaterialsSectionMessage {
        anchors.top: bar.bottom
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 32, 760)
        visible: !root.resumes.threadsLoaded || root.resumes.threadsLoadFailed || list.count === 0
        busy: !root.resumes.threadsLoaded
        message: !root.resumes.threadsLoaded ? qsTr("Loading")
               : root.resumes.threadsLoadFailed ? qsTr("Failed to load") : qsTr("No resumes available")
        hasAction: root.resumes.threadsLoaded && root.resumes.threadsLoadFailed
        actionLabel: qsTr("Retry")
        onActionClicked: root.resumes.load.trigger()
    }

    ListView {
        id: list
        objectName: "resume-list-all"
        visible: root.resumes.threadsLoaded && !root.resumes.threadsLoadFailed
        anchors.top: bar.bottom
        anchors.topMargin: 12
        anchors.bottom: more.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 32, 760)
        clip: true
        model: root.resumes.threads
        ScrollBar.vertical: ScrollBar {}
        delegate: MaterialsListRow {
            id: row
            required property int index
            required property string resumeId
            // The row's own title, filled from the role: a property of the same name declared
            // here would hide it and leave every row blank.
            required title
            required property date updatedAt
            width: list.width
            iconName: "description"
            subtitle: root.hub.updatedLabel(row.updatedAt)
            divider: index < list.count - 1
            onClicked: root.hub.openResume(row.resumeId, false)
        }
        onAtYEndChanged: if (atYEnd && root.resumes.hasMoreThreads) root.resumes.loadMoreThreads()
    }
    // Below the list, not its footer: Qt 6.4 cannot make a Bound file's footer. A page that
    // failed says so and is asked for again from its retry.
    Item {
        id: more
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: list.width
        height: root.resumes.hasMoreThreads && list.visible ? 56 : 16
        AppBusyIndicator {
            objectName: "resume-list-all-more"
            anchors.centerIn: parent
            visible: root.resumes.hasMoreThreads && list.visible && !root.resumes.moreThreadsFailed
            running: visible
        }
        MaterialsSectionMessage {
            objectName: "resume-list-all-more-failed"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            visible: root.resumes.hasMoreThreads && list.visible && root.resumes.moreThreadsFailed
            message: qsTr("More resumes could not be loaded")
            hasAction: true
            actionLabel: qsTr("Retry")
            actionName: "resume-list-all-more-retry"
            onActionClicked: root.resumes.loadMoreThreads()
        }
    }
}
