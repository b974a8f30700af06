pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrova

// The job description: the label row with the upload link, then the box with the text and
// the screenshots' thumbnails. The box takes dropped screenshots. Changes made elsewhere (a
// preset, a restored draft) replace its text with the caret and the view at the start.
Item {
    id: root
    required property OnboardingTargetJobModel model
    property bool acceptsDrops: true
    readonly property bool editing: field.activeFocus
    readonly property bool full: root.model.imageCount >= root.model.maxImages
    readonly property real minimumHeight: labelRow.height + 10 + (root.model.imageCount > 0 ? 250 : 160)
    property bool dragging: false
    // Whether the box has had a caret: a paste from outside goes there, else to the end.
    property bool hadSelection: false
    readonly property real textPadding: 14

    // The page's focus scope would hand the focus straight back to a field that keeps it.
    function leave(): void {
        field.focus = false
    }
    function syncDraft(): void {
        if (field.text === root.model.jdDraft)
            return
        field.text = root.model.jdDraft
        field.cursorPosition = 0
        textScroll.contentY = 0
        root.hadSelection = true
    }
    // Text from the clipboard goes in at the caret; without text, the model attaches its
    // image.
    function paste(inBox: bool): void {
        const text = root.model.pasteText()
        if (text === "")
            return
        if (inBox) {
            field.paste()
            return
        }
        const start = root.hadSelection ? Math.min(field.selectionStart, field.selectionEnd) : field.length
        const end = root.hadSelection ? Math.max(field.selectionStart, field.selectionEnd) : field.length
        field.remove(start, end)
        field.insert(start, text)
        field.cursorPosition = start + text.length
        field.forceActiveFocus()
    }

    Component.onCompleted: field.text = root.model.jdDraft
    Connections {
        target: root.model
        function onChanged() { root.syncDraft() }
    }

    Item {
        id: labelRow
        width: parent.width
        height: Math.max(jdLabel.implicitHeight, upload.implicitHeight)
        Text {
            id: jdLabel
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Job description")
            font: AppTheme.font(15, 600)
            color: OnboardingStyle.ink
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        AbstractButton {
            id: upload
            objectName: "onboardingJdUpload"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            enabled: !root.full
            implicitWidth: uploadRow.implicitWidth + 8
            implicitHeight: 32
            text: uploadText.text
            Accessible.name: text
            onClicked: root.model.pickImage()
            contentItem: Item {}
            background: Item {}
            Row {
                id: uploadRow
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    name: "add_photo"
                    color: uploadText.color
                }
                Text {
                    id: uploadText
                    objectName: "onboardingJdUploadText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.model.imageCount === 0 ? qsTr("Upload screenshot")
                          : qsTr("Upload screenshot %1/%2").arg(root.model.imageCount).arg(root.model.maxImages)
                    textFormat: Text.PlainText
                    font: AppTheme.font(14, 600)
                    color: root.full ? OnboardingStyle.muted : OnboardingStyle.brand
                }
            }
        }
    }

    Rectangle {
        id: box
        objectName: "onboardingJdBox"
        anchors.top: labelRow.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        radius: 14
        color: "white"
        border.width: root.dragging ? 2 : 1
        border.color: root.dragging ? OnboardingStyle.accent : OnboardingStyle.line

        // Above the thumbnails the view itself stops short by the text's padding: a text too
        // long for the box would otherwise run up to them and under their remove buttons.
        Flickable {
            id: textScroll
            objectName: "onboardingJdScroll"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: thumbs.visible ? thumbs.top : parent.bottom
            anchors.margins: 2
            anchors.bottomMargin: thumbs.visible ? 2 + root.textPadding : 2
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            TextArea.flickable: TextArea {
                id: field
                objectName: "onboardingJdField"
                placeholderText: qsTr("Paste the job description text or a screenshot")
                placeholderTextColor: OnboardingStyle.muted
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                persistentSelection: true
                selectByMouse: true
                font: AppTheme.font(15)
                color: OnboardingStyle.ink
                Material.accent: OnboardingStyle.accent
                padding: root.textPadding
                bottomPadding: thumbs.visible ? 0 : root.textPadding
                background: null
                Accessible.name: qsTr("Job description")
                onTextChanged: root.model.updateJdDraft(text)
                onActiveFocusChanged: if (activeFocus) root.hadSelection = true
                Keys.onPressed: (event) => {
                    if (event.matches(StandardKey.Paste)) {
                        event.accepted = true
                        root.paste(true)
                    }
                }
            }
            ScrollBar.vertical: ScrollBar {}
        }

        Flow {
            id: thumbs
            objectName: "onboardingJdThumbnails"
            visible: root.model.imageCount > 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 14
            spacing: 10
            Repeater {
                model: root.model.images
                delegate: OnboardingJdThumbnail {
                    onRemoveRequested: (imageId) => root.model.removeImage(imageId)
                }
            }
            AbstractButton {
                id: addTile
                objectName: "onboardingJdAddTile"
                visible: !root.full
                width: 72
                height: 96
                text: qsTr("Add another")
                Accessible.name: text
                onClicked: root.model.pickImage()
                contentItem: Item {}
                background: Item {}
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: addTile.hovered ? OnboardingStyle.paper : "white"
                    border.width: 1
                    border.color: OnboardingStyle.line
                }
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 8
                    spacing: 4
                    AppIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 20
                        height: 20
                        name: "add_photo"
                        color: OnboardingStyle.muted
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: addTile.text
                        textFormat: Text.PlainText
                        font: AppTheme.font(12)
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                        color: OnboardingStyle.muted
                    }
                }
            }
        }

        // Screenshots dropped on the box (not elsewhere on the page).
        DropArea {
            objectName: "onboardingJdDropArea"
            anchors.fill: parent
            enabled: root.acceptsDrops
            keys: ["text/uri-list"]
            onEntered: root.dragging = true
            onExited: root.dragging = false
            onDropped: (drop) => {
                root.dragging = false
                root.model.dropImages(drop.urls)
                drop.accept(Qt.CopyAction)
            }
        }
    }
}
