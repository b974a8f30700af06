import QtQuick
import QtQuick.Controls
import Kestrova

// The last step: the interviewer is ready. The job, the topics the trial focuses on and the
// start button, which checks the microphone, prepares the trial and opens it. A computer that
// cannot run it, or an account whose trial is used, ends the onboarding after a dialog.
Item {
    id: root
    objectName: "onboardingReadyPage"
    required property OnboardingReadyModel model

    readonly property bool twoColumns: OnboardingStyle.twoColumns(Window.width, Window.height)
    readonly property bool hasTopics: root.model.topics.count > 0

    Component.onDestruction: root.model.dispose()

    Connections {
        target: root.model
        function onEndDialogRequested(title: string, text: string) {
            endDialog.title = title
            endText.text = text
            endDialog.open()
        }
    }

    AdaptiveAppDialog {
        id: endDialog
        objectName: "onboardingReadyEndDialog"
        parent: Overlay.overlay
        showClose: false
        maxWidth: OnboardingStyle.dialogMaxWidth
        actions: [
            AppButton {
                objectName: "onboardingReadyEndOk"
                label: qsTr("Got it")
                dense: true
                onClicked: endDialog.closeWith(true)
            }
        ]
        onFinished: root.model.endDialogClosed()

        Text {
            id: endText
            objectName: "onboardingReadyEndText"
            width: parent.width
            font: AppTheme.font(15)
            color: OnboardingStyle.body
            wrapMode: Text.Wrap
        }
    }

    // Two columns: the title and the actions on the left, centred; the topics on the right.
    Item {
        id: wide
        visible: root.twoColumns
        anchors.fill: parent
        anchors.bottomMargin: 32
        Column {
            id: wideLeft
            width: root.hasTopics ? Math.min(420, (parent.width - 56) / 2) : Math.min(440, parent.width)
            x: root.hasTopics ? 0 : (parent.width - width) / 2
            anchors.verticalCenter: parent.verticalCenter
            spacing: 40
            OnboardingReadyHeading {
                width: parent.width
                jobLine: root.model.jobLine
            }
            OnboardingReadyActions {
                width: parent.width
                model: root.model
            }
        }
        OnboardingReadyTopicsCard {
            visible: root.hasTopics
            anchors.left: wideLeft.right
            anchors.leftMargin: 56
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: Math.min(implicitHeight, parent.height - 16)
            topics: root.model.topics
        }
    }

    // One column: the title and the topics scroll, the topics filling what is left; the
    // actions stay below.
    Item {
        id: narrow
        visible: !root.twoColumns
        anchors.fill: parent
        Flickable {
            id: scroller
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: narrowActions.top
            anchors.bottomMargin: 16
            contentWidth: width
            contentHeight: Math.max(height, narrowColumn.implicitHeight + 24)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: narrowColumn
                width: scroller.width - 32
                x: 16
                y: 12
                spacing: 24
                OnboardingReadyHeading {
                    id: narrowHeading
                    width: parent.width
                    jobLine: root.model.jobLine
                }
                OnboardingReadyTopicsCard {
                    visible: root.hasTopics
                    width: parent.width
                    height: Math.max(implicitHeight, scroller.height - narrowHeading.height - 36)
                    fill: true
                    topics: root.model.topics
                }
            }
        }
        OnboardingReadyActions {
            id: narrowActions
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.bottomMargin: 24
            model: root.model
        }
    }
}
