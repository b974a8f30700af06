import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// The live interview's settings: answer model, knowledge base, jumping to new questions,
// the answer prompt and how translations show. Every change goes to the view model at once
// (a running session receives it as it happens).
ConstrainedSettingsSheet {
    id: root
    required property InterviewSettingsPickers pickers
    readonly property CopilotViewModel copilot: pickers.viewModel
    signal message(string text, bool isError)

    title: qsTr("Settings")
    icon: "settings"
    maxWidth: 640
    footer: Component {
        AppButton {
            objectName: "settingsConfirm"
            fullWidth: true
            label: qsTr("Confirm")
            // The dialog creates its footer in its own context, so it cannot be bound to this
            // file's ids.
            onClicked: root.close() // qmllint disable unqualified compiler
        }
    }

    component ChoiceRow: AbstractButton {
        id: choice
        property string iconName
        property string title
        property string subtitle: ""
        property bool checkedMark: false
        property string chip: ""
        width: parent ? parent.width : 0
        implicitHeight: Math.max(52, choiceTexts.implicitHeight + 20)
        focusPolicy: Qt.StrongFocus
        text: title
        Accessible.role: Accessible.Button
        Accessible.name: title
        // The button's own checked state is what assistive technology reads (Qt's buttons
        // overwrite Accessible.checked with it); not checkable, so a tap never flips it.
        checked: choice.checkedMark
        Accessible.onPressAction: if (enabled) choice.clicked()
        Keys.onReturnPressed: choice.clicked()
        background: Rectangle {
            radius: 10
            color: choice.pressed ? Qt.rgba(0, 0, 0, 0.06) : (choice.hovered ? Qt.rgba(0, 0, 0, 0.03) : "transparent")
            border.width: choice.visualFocus ? 2 : 0
            border.color: AppTheme.accent
        }
        contentItem: Item {}
        RowLayout {
            anchors.fill: parent
            spacing: 12
            AppIcon { Layout.leftMargin: 8; width: 20; height: 20; name: choice.iconName; color: AppTheme.secondaryText }
            Column {
                id: choiceTexts
                Layout.fillWidth: true
                spacing: 2
                Text {
                    width: parent.width
                    text: choice.title
                    textFormat: Text.PlainText
                    font: AppTheme.font(15, 500)
                    color: AppTheme.ink
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    visible: choice.subtitle !== ""
                    text: choice.subtitle
                    textFormat: Text.PlainText
                    font: AppTheme.font(12)
                    color: AppTheme.secondaryText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            AppBadge { visible: choice.chip !== ""; label: choice.chip; tone: AppTheme.BadgeAccent }
            AppIcon {
                Layout.rightMargin: 8
                visible: choice.checkedMark
                width: 20
                height: 20
                name: "check_circle"
                color: AppTheme.accent
            }
        }
    }

    component SectionLabel: Text {
        width: parent ? parent.width : 0
        topPadding: 12
        bottomPadding: 4
        font: AppTheme.font(13, 600)
        color: AppTheme.mutedText
    }

    ChoiceRow {
        objectName: "settingsModelTier"
        iconName: "speed"
        title: root.pickers.modelTierLabel
        subtitle: root.pickers.modelTierDescription
        chip: root.pickers.modelTierShortLabel
        onClicked: tierDialog.open()
    }
    ChoiceRow {
        objectName: "settingsKnowledgeBase"
        iconName: "psychology"
        title: root.copilot && root.copilot.knowledgeBaseEnabled ? qsTr("KB Enabled") : qsTr("KB Disabled")
        checkedMark: root.copilot !== null && root.copilot.knowledgeBaseEnabled
        onClicked: root.pickers.setKnowledgeBaseEnabled(!root.copilot.knowledgeBaseEnabled)
    }
    ChoiceRow {
        objectName: "settingsAutoJump"
        iconName: "east"
        title: root.copilot && root.copilot.autoJumpToNewQuestion ? qsTr("Auto jump to new question")
                                                                   : qsTr("Do not auto jump to new question")
        checkedMark: root.copilot !== null && root.copilot.autoJumpToNewQuestion
        onClicked: root.pickers.setAutoJumpToNewQuestion(!root.copilot.autoJumpToNewQuestion)
    }

    Item {
        width: parent.width
        height: 44
        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Answer prompt")
            font: AppTheme.font(13, 600)
            color: AppTheme.mutedText
        }
        AppButton {
            objectName: "settingsViewPrompts"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            dense: true
            variant: AppTheme.ButtonSecondary
            label: qsTr("View")
            onClicked: instructions.open()
        }
    }
    Rectangle {
        objectName: "settingsCurrentPrompt"
        width: parent.width
        height: promptBox.implicitHeight + 24
        radius: 10
        color: AppTheme.lightFill
        border.width: 1
        border.color: AppTheme.border
        RowLayout {
            id: promptBox
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 10
            AppIcon {
                Layout.alignment: Qt.AlignTop
                width: 18
                height: 18
                name: root.pickers.hasCurrentInstruction ? "check" : "info"
                color: root.pickers.hasCurrentInstruction ? AppTheme.accent : AppTheme.secondaryText
            }
            Column {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "settingsCurrentPromptName"
                    width: parent.width
                    text: root.pickers.hasCurrentInstruction
                          ? qsTr("Current instruction: ") + root.pickers.currentInstructionName
                          : qsTr("Default answer style")
                    textFormat: Text.PlainText
                    font: AppTheme.font(14, 600)
                    color: AppTheme.ink
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    width: parent.width
                    visible: root.pickers.hasCurrentInstruction
                    text: root.pickers.currentInstructionDescription
                    textFormat: Text.PlainText
                    font: AppTheme.font(13)
                    color: AppTheme.secondaryText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 3
                }
            }
        }
    }

    SectionLabel { text: qsTr("Translation display mode") }
    ChoiceRow {
        objectName: "settingsOnlyOriginal"
        iconName: "translate"
        title: qsTr("Original only")
        checkedMark: root.copilot !== null && root.copilot.showTranslation === CopilotViewModel.ShowTranslation.onlyOriginal
        onClicked: root.pickers.setShowTranslation(CopilotViewModel.ShowTranslation.onlyOriginal)
    }
    ChoiceRow {
        objectName: "settingsOnlyTranslation"
        iconName: "translate"
        title: qsTr("Translation only")
        checkedMark: root.copilot !== null
                     && root.copilot.showTranslation === CopilotViewModel.ShowTranslation.onlyTranslation
        onClicked: root.pickers.setShowTranslation(CopilotViewModel.ShowTranslation.onlyTranslation)
    }
    ChoiceRow {
        objectName: "settingsBoth"
        iconName: "translate"
        title: qsTr("Both")
        checkedMark: root.copilot !== null && root.copilot.showTranslation === CopilotViewModel.ShowTranslation.both
        onClicked: root.pickers.setShowTranslation(CopilotViewModel.ShowTranslation.both)
    }

    InterviewModelTierPickerDialog {
        id: tierDialog
        parent: root.parent
        pickers: root.pickers
        fixedList: true
    }
    AnswerInstructionsPicker {
        id: instructions
        host: root.parent
        pickers: root.pickers
        inSession: true
        onMessage: (text, isError) => root.message(text, isError)
    }
}
