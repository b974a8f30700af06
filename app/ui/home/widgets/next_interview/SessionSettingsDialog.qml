import QtQuick
import QtQuick.Controls
import Kestrova

// The next interview's settings. Every change applies at once to the copilot view model,
// which keeps it for later starts; the pickers open over the dialog through its signals.
AdaptiveAppDialog {
    id: root
    objectName: "sessionSettings"
    required property HomeInterviewPresenter presenter
    required property HomeInterviewController interview
    property bool showSoundCheck: true
    readonly property bool twoColumns: parent ? parent.width >= 900 : false
    signal languagePickerRequested()
    signal hotwordsRequested()
    signal edgeNodesRequested()
    signal modelPickerRequested()
    signal instructionsRequested()
    signal translationPickerRequested()
    signal soundCheckRequested()

    title: qsTr("Session settings")
    icon: "settings"
    maxWidth: root.twoColumns ? 940 : 560

    function use(action: string) {
        root.interview.trackAction(action, {})
    }

    Column {
        width: parent.width
        spacing: 12
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Changes apply at once and are used for later starts too.")
            font: AppTheme.font(13)
            color: AppTheme.secondaryText
        }
        // Explicit column widths: a layout would size the columns from their content, which
        // takes its width from the column, and squeeze the first one.
        Grid {
            id: grid
            width: parent.width
            columns: root.twoColumns ? 2 : 1
            columnSpacing: 24
            rowSpacing: 12
            readonly property real columnWidth: root.twoColumns ? (width - columnSpacing) / 2 : width

            Column {
                width: grid.columnWidth
                spacing: 0
                Text { text: qsTr("Recognition"); font: AppTheme.font(13, 700); color: AppTheme.mutedText; bottomPadding: 4 }
                SettingRow {
                    objectName: "settingLanguage"
                    width: parent.width
                    iconName: "language"
                    title: qsTr("Language")
                    subtitle: qsTr("The language you and the interviewer speak")
                    value: root.presenter.languageValue
                    onClicked: { root.use("settings_language_clicked"); root.languagePickerRequested() }
                }
                SettingRow {
                    objectName: "settingHotwords"
                    width: parent.width
                    iconName: "book"
                    title: qsTr("Professional terms")
                    subtitle: root.presenter.hotwordsSubtitle
                    value: root.presenter.hotwordsValue
                    accentValue: true
                    tappable: !root.presenter.hotwordsLoading
                    onClicked: { root.use("settings_hotwords_clicked"); root.hotwordsRequested() }
                }
                SettingRow {
                    objectName: "settingSilence"
                    width: parent.width
                    iconName: "settings"
                    title: qsTr("Sentence break")
                    subtitle: qsTr("How long a silence ends a sentence")
                    value: qsTr("%1 ms").arg(root.presenter.silenceTimeout)
                    onClicked: {
                        root.use("settings_silence_clicked")
                        silenceDialog.initialValue = root.presenter.silenceTimeout
                        silenceDialog.open()
                    }
                }
                SettingRow {
                    objectName: "settingSoundCheck"
                    visible: root.showSoundCheck
                    width: parent.width
                    iconName: "graphic_eq"
                    title: qsTr("Check sound")
                    subtitle: root.presenter.soundCheckSubtitle
                    onClicked: { root.use("settings_sound_check_clicked"); root.soundCheckRequested() }
                }
                Text { topPadding: 12; text: qsTr("Processing"); font: AppTheme.font(13, 700); color: AppTheme.mutedText; bottomPadding: 4 }
                SettingRow {
                    objectName: "settingRegion"
                    width: parent.width
                    iconName: "dashboard"
                    title: qsTr("Processing region")
                    subtitle: root.presenter.regionSubtitle
                    value: root.presenter.regionValue
                    onClicked: { root.use("settings_region_clicked"); root.edgeNodesRequested() }
                }
            }

            Column {
                width: grid.columnWidth
                spacing: 0
                Text { text: qsTr("Answers"); font: AppTheme.font(13, 700); color: AppTheme.mutedText; bottomPadding: 4 }
                SettingRow {
                    objectName: "settingModel"
                    width: parent.width
                    iconName: "sparkle"
                    title: qsTr("Answer model")
                    subtitle: root.presenter.modelSubtitle
                    value: root.presenter.modelValue
                    tappable: root.presenter.hasModel || root.presenter.loadFailed
                    onClicked: {
                        if (root.presenter.hasModel) {
                            root.use("settings_model_clicked")
                            root.modelPickerRequested()
                        } else {
                            root.presenter.load.trigger()
                        }
                    }
                }
                SettingRow {
                    objectName: "settingInstructions"
                    width: parent.width
                    iconName: "assignment"
                    title: qsTr("Answer instruction")
                    subtitle: qsTr("What the answers focus on and their tone")
                    value: root.presenter.instructionValue
                    onClicked: { root.use("settings_instructions_clicked"); root.instructionsRequested() }
                }
                SettingRow {
                    objectName: "settingKnowledgeBase"
                    width: parent.width
                    iconName: "folder"
                    title: qsTr("Knowledge base")
                    subtitle: qsTr("Use your own material in the answers")
                    hasSwitch: true
                    switchOn: root.presenter.knowledgeBase
                    onClicked: root.presenter.setKnowledgeBase(!root.presenter.knowledgeBase)
                    onToggled: on => {
                        root.interview.trackAction("settings_knowledge_base_toggled", { enabled: on })
                        root.presenter.setKnowledgeBase(on)
                    }
                }
                SettingRow {
                    objectName: "settingTranslation"
                    width: parent.width
                    iconName: "language"
                    title: qsTr("Translation")
                    subtitle: qsTr("20 more points per minute; off for every new interview")
                    value: root.presenter.translationValue
                    onClicked: { root.use("settings_translation_clicked"); root.translationPickerRequested() }
                }
            }
        }
    }
    actions: [
        AppButton {
            objectName: "settingsDone"
            label: qsTr("Done")
            onClicked: root.closeWith(true)
        }
    ]

    SilenceTimeoutDialog {
        id: silenceDialog
        parent: Overlay.overlay
        onSaved: milliseconds => root.presenter.setSilenceTimeout(milliseconds)
    }
}
