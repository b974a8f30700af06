import QtQuick
import QtQuick.Dialogs
import Kestrova

// The second step: which job the trial is for, while the resume imports in the background.
// A preset, typed or pasted text, and up to three screenshots (picked, pasted or dropped on
// the box); "Start preparing" hands the job to the flow. The draft lives in the flow, so a
// new showing of the page shows it again.
FocusScope {
    id: root
    objectName: "onboardingTargetJobPage"
    required property OnboardingTargetJobModel model
    // Drops and the paste shortcut count only while the onboarding is the topmost page and
    // nothing covers it.
    property bool acceptsDrops: true

    readonly property bool twoColumns: OnboardingStyle.twoColumns(Window.width, Window.height)
    readonly property real gap: 56

    Component.onCompleted: root.forceActiveFocus()

    FileDialog {
        id: picker
        objectName: "onboardingJdImagePicker"
        title: qsTr("Choose a screenshot")
        currentFolder: root.model.pickerFolder
        nameFilters: [qsTr("Screenshots (*.png *.jpg *.jpeg)")]
        onAccepted: root.model.imagePicked(selectedFile)
        onRejected: root.model.pickCancelled()
    }
    Connections {
        target: root.model
        function onImagePickRequested() { picker.open() }
    }

    // A paste with the focus outside the box goes into the box; inside, the box takes it.
    // ("Ctrl" is Command on a Mac.)
    Shortcut {
        sequences: ["Ctrl+V", "Shift+Ins"]
        enabled: root.acceptsDrops && !jdBox.editing
        onActivated: jdBox.paste(false)
    }

    // A tap beside the controls takes the keyboard focus off the box.
    TapHandler {
        onTapped: {
            jdBox.leave()
            root.forceActiveFocus()
        }
    }

    Flickable {
        id: scroller
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: root.twoColumns ? parent.bottom : actions.top
        anchors.bottomMargin: root.twoColumns ? 0 : 16
        interactive: !root.twoColumns
        contentWidth: width
        contentHeight: root.twoColumns ? height : Math.max(height, jdBox.y + jdBox.height + 12)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        readonly property real half: (width - root.gap) / 2

        OnboardingJobIntro {
            id: intro
            model: root.model
            x: root.twoColumns ? 0 : 16
            width: root.twoColumns ? scroller.half : scroller.width - 32
            y: root.twoColumns ? Math.max(0, (scroller.height - height) / 2) : 12
        }
        OnboardingJdBox {
            id: jdBox
            model: root.model
            acceptsDrops: root.acceptsDrops
            x: root.twoColumns ? scroller.half + root.gap : 16
            y: root.twoColumns ? 16 : intro.y + intro.height + 28
            width: root.twoColumns ? scroller.width - x : scroller.width - 32
            height: root.twoColumns ? Math.max(minimumHeight, scroller.height - y - actions.height - 24 - 24)
                                    : Math.max(minimumHeight, scroller.height - y - 4)
        }
    }

    OnboardingTargetJobActions {
        id: actions
        model: root.model
        x: root.twoColumns ? jdBox.x : 16
        width: root.twoColumns ? jdBox.width : root.width - 32
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        showFreeLine: root.twoColumns || root.height >= 320
        onSubmitRequested: {
            root.forceActiveFocus()
            root.model.submit.trigger()
        }
    }
}
