import QtQuick
import QtQuick.Dialogs
import Kestrova

// The first step: a resume by the file picker or dropped anywhere on the page. The flow moves
// on to the target job as soon as the import begins.
Item {
    id: root
    objectName: "onboardingImportPage"
    required property OnboardingPage page
    // Drops count only while the onboarding is the topmost page and nothing covers it.
    property bool acceptsDrops: true

    readonly property bool twoColumns: OnboardingStyle.twoColumns(Window.width, Window.height)
    property bool dragging: false

    FileDialog {
        id: picker
        objectName: "onboardingResumePicker"
        title: qsTr("Choose a resume file")
        currentFolder: root.page.pickerFolder
        nameFilters: [qsTr("Resume files (*.pdf *.docx)")]
        onAccepted: root.page.resumePicked(selectedFile)
        onRejected: root.page.pickCancelled()
    }
    Connections {
        target: root.page
        function onFilePickRequested() { picker.open() }
    }

    Component {
        id: titleBlock
        OnboardingTitle {
            lead: qsTr("With your resume, the answers")
            //: The marked words; "|" marks where the line may break inside them.
            texts: [qsTr("sound |like |you"), qsTr(" wrote them")]
            marked: [true, false]
            size: 54
        }
    }

    // Two columns: title and actions on the left, centred; the card on the right.
    Item {
        id: wide
        visible: root.twoColumns
        anchors.fill: parent
        anchors.bottomMargin: 32
        Column {
            id: wideLeft
            width: Math.min(420, (parent.width - 56) / 2)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 40
            Loader {
                width: parent.width
                sourceComponent: root.twoColumns ? titleBlock : null
            }
            OnboardingImportActions {
                width: parent.width
                page: root.page
            }
        }
        OnboardingExampleAnswerCard {
            anchors.left: wideLeft.right
            anchors.leftMargin: 56
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 16
            anchors.bottom: parent.bottom
            showQuote: true
        }
    }

    // One column: the title and the card scroll; the actions stay below.
    Item {
        id: narrow
        visible: !root.twoColumns
        anchors.fill: parent
        Flickable {
            id: scroller
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: narrowActionsSlot.top
            anchors.bottomMargin: 16
            contentWidth: width
            contentHeight: Math.max(height, narrowColumn.implicitHeight)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Column {
                id: narrowColumn
                width: scroller.width - 32
                x: 16
                y: 12
                spacing: 24
                Loader {
                    id: narrowTitle
                    width: parent.width
                    sourceComponent: root.twoColumns ? null : titleBlock
                }
                OnboardingExampleAnswerCard {
                    width: parent.width
                    height: Math.max(260, scroller.height - narrowTitle.height - 36)
                    showQuote: Window.height > 800
                }
            }
        }
        OnboardingImportActions {
            id: narrowActionsSlot
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.bottomMargin: 24
            page: root.page
        }
    }

    // The whole page takes a dropped file.
    DropArea {
        objectName: "onboardingDropArea"
        anchors.fill: parent
        enabled: root.acceptsDrops
        keys: ["text/uri-list"]
        onEntered: root.dragging = true
        onExited: root.dragging = false
        onDropped: (drop) => {
            root.dragging = false
            root.page.dropResume(drop.urls)
            drop.accept(Qt.CopyAction)
        }
    }

    // A dashed accent outline just inside the page edge while a file is over it.
    Canvas {
        id: outline
        objectName: "onboardingDropOutline"
        visible: root.dragging
        anchors.fill: parent
        anchors.margins: 4
        enabled: false
        onVisibleChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = OnboardingStyle.accent
            ctx.lineWidth = 2
            ctx.setLineDash([6, 4])
            ctx.strokeRect(1, 1, width - 2, height - 2)
        }
    }
}
