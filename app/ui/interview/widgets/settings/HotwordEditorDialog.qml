import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// The professional terms as plain text, one per line. Save replaces the account's list;
// Generate merges the service's suggestions into the draft. Closing with unsaved changes
// asks first; while saving or generating, close requests are ignored. `saved` follows a
// successful save (the caller shows its notice).
AdaptiveAppDialog {
    id: root
    required property InterviewSettingsPickers pickers
    property string errorText: ""
    property string noticeText: ""
    property bool allowClose: false
    property string initialKey: ""
    readonly property bool busy: pickers.hotwordsBusy
    readonly property HotwordDraft draft: HotwordDraft { text: field.text }
    readonly property bool hasUnsavedChanges: draft.key !== initialKey
    signal saved()

    title: qsTr("Edit professional terms")
    icon: "mic"
    maxWidth: 720
    maxHeight: 720
    scrollable: false
    barrierDismissible: false
    guardsClose: true
    onCloseRequested: root.requestClose()

    Component.onCompleted: {
        field.text = root.pickers.savedHotwordsText
        root.initialKey = root.draft.key
        root.errorText = ""
        root.noticeText = ""
    }

    // Closes when nothing would be lost; otherwise asks (never while busy).
    function requestClose() {
        if (root.allowClose || (!root.busy && !root.hasUnsavedChanges)) {
            root.allowClose = true
            root.close()
        } else if (!root.busy) {
            discardQuestion.open()
        }
    }

    function save() {
        root.errorText = root.draft.error
        if (root.errorText !== "")
            return
        root.pickers.saveHotwords.trigger(field.text)
    }

    Connections {
        target: root.pickers.saveHotwords
        function onChanged() {
            if (root.pickers.saveHotwords.running || !root.pickers.saveHotwords.hasResult || !root.opened)
                return
            if (root.pickers.saveHotwords.succeeded) {
                root.allowClose = true
                root.closeWith(true)
                root.saved()
            } else {
                root.errorText = root.pickers.saveHotwords.errorText
            }
        }
    }
    Connections {
        target: root.pickers.generateHotwords
        function onChanged() {
            if (root.pickers.generateHotwords.running || !root.pickers.generateHotwords.hasResult || !root.opened)
                return
            if (root.pickers.generateHotwords.failed) {
                root.errorText = root.pickers.generateHotwords.errorText
                return
            }
            field.text = root.pickers.generatedDraft
            field.cursorPosition = field.length
            root.noticeText = qsTr("Professional terms generated from the current material")
        }
    }

    ColumnLayout {
        width: parent.width
        height: 540
        spacing: 10

        Text {
            Layout.fillWidth: true
            text: qsTr("Prioritize company names, project names, and technical terms")
            font: AppTheme.font(14)
            color: AppTheme.secondaryText
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: qsTr("One term per line")
                font: AppTheme.font(14, 600)
                color: AppTheme.ink
            }
            Text {
                objectName: "hotwordCounter"
                text: root.draft.counter
                textFormat: Text.PlainText
                font: AppTheme.font(13, 600)
                color: root.draft.overLimit ? AppTheme.danger : AppTheme.mutedText
            }
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            TextArea {
                id: field
                objectName: "hotwordField"
                enabled: !root.busy
                wrapMode: TextEdit.Wrap
                padding: 12
                font: AppTheme.font(15)
                placeholderText: "GraphQL\nKubernetes\nMicrosoft"
                Accessible.name: qsTr("One term per line")
                background: Rectangle {
                    radius: 10
                    color: AppTheme.lightFill
                    border.width: field.activeFocus ? 2 : 1
                    border.color: field.activeFocus ? AppTheme.accent : AppTheme.border
                }
                onTextChanged: {
                    root.errorText = ""
                    root.noticeText = ""
                }
            }
        }
        Text {
            Layout.fillWidth: true
            text: qsTr("Up to 200 terms, 64 characters each. Saved terms improve speech recognition in future interviews.")
            font: AppTheme.font(12)
            color: AppTheme.mutedText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Rectangle {
            id: messageBox
            objectName: "hotwordMessage"
            readonly property bool isError: root.errorText !== ""
            property string text: isError ? root.errorText : root.noticeText
            visible: text !== ""
            Layout.fillWidth: true
            implicitHeight: 40
            radius: 8
            color: isError ? "#FEECEC" : "#E4F3EA"
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                AppIcon {
                    width: 18
                    height: 18
                    name: messageBox.isError ? "error" : "check_circle"
                    color: messageBox.isError ? "#B91C1C" : "#0A6E3A"
                }
                Text {
                    Layout.fillWidth: true
                    text: messageBox.text
                    textFormat: Text.PlainText
                    font: AppTheme.font(13)
                    color: messageBox.isError ? "#B91C1C" : "#0A6E3A"
                    elide: Text.ElideRight
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            AppButton {
                objectName: "hotwordGenerate"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                variant: AppTheme.ButtonSecondary
                iconName: root.pickers.generateHotwords.running ? "" : "sparkle"
                loading: root.pickers.generateHotwords.running
                enabled: !root.busy
                label: qsTr("Generate from resume")
                onClicked: root.pickers.generateHotwords.trigger(field.text)
            }
            AppButton {
                objectName: "hotwordSave"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                loading: root.pickers.saveHotwords.running
                enabled: !root.busy
                label: qsTr("Save")
                onClicked: root.save()
            }
        }
    }

    DiscardChangesDialog {
        id: discardQuestion
        parent: root.parent
        onDiscarded: {
            root.allowClose = true
            root.close()
        }
    }
}
