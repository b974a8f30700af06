pragma ComponentBehavior: Bound

import QtQuick
import Kestrova

// The speech language (translationMode false) or the translation target with its off row.
// A choice is applied to the view model when the dialog has closed; Cancel, the close
// button, Escape or a tap outside change nothing.
AdaptiveAppDialog {
    id: root
    required property InterviewSettingsPickers pickers
    property bool translationMode: false
    // The code chosen, or "off" for the translation's off row.
    signal picked(string selection)

    title: translationMode ? qsTr("Translation") : qsTr("Language")
    icon: translationMode ? "translate" : "mic"
    maxWidth: 480
    contentInsets: AppLayout.insets(12, 8, 12, 12)
    actions: [
        AppButton {
            objectName: "languageCancel"
            label: qsTr("Cancel")
            variant: AppTheme.ButtonText
            dense: true
            onClicked: root.closeWith(undefined)
        }
    ]
    onFinished: (result) => {
        if (result === undefined)
            return
        if (root.translationMode)
            root.pickers.applyTranslationSelection(result)
        else
            root.pickers.selectSpeechLanguage(result)
        root.picked(result)
    }

    Column {
        width: parent.width
        spacing: 2
        InterviewLanguageCatalogStatus {
            width: parent.width
            pickers: root.pickers
        }
        PickerOptionRow {
            objectName: "translation-off"
            visible: root.translationMode
            width: parent.width
            title: qsTr("Disabled")
            iconName: "close"
            marked: root.pickers.translationOff
            onClicked: root.closeWith("off")
        }
        Repeater {
            model: root.translationMode ? root.pickers.translationRows : root.pickers.speechLanguageRows
            delegate: PickerOptionRow {
                id: languageRow
                required property string key
                required property string code
                required property string label
                required marked
                required property bool recommended
                objectName: languageRow.key
                width: parent ? parent.width : 0
                title: languageRow.label
                iconName: "language"
                subtitle: root.translationMode && languageRow.recommended ? qsTr("Recommended") : ""
                onClicked: root.closeWith(languageRow.code)
            }
        }
    }
}
