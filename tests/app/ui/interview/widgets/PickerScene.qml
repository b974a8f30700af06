import QtQuick
import Kestrova

// Every interview picker over one copilot view model, for checks and pictures.
Rectangle {
    id: scene
    property CopilotViewModel copilot: null
    property InterviewJdSelectorViewModel jd: null
    property string jdChoice: ""
    property bool preflightShown: false
    width: 1100
    height: 760
    color: AppTheme.pageBackground

    function openHotwords() {
        const editor = hotwordComponent.createObject(scene)
        editor.open()
        return editor
    }
    function openJd() {
        const dialog = jdComponent.createObject(scene, { viewModel: scene.jd })
        dialog.open()
        return dialog
    }

    InterviewSettingsPickers { id: source; objectName: "pickers"; viewModel: scene.copilot }

    InterviewLanguagePickerDialog { objectName: "speechPicker"; pickers: source }
    InterviewLanguagePickerDialog { objectName: "translationPicker"; pickers: source; translationMode: true }
    InterviewModelTierPickerDialog { objectName: "tierPicker"; pickers: source }
    InterviewModelTierPickerDialog { objectName: "sessionTierPicker"; pickers: source; fixedList: true }
    InterviewResumePickerDialog { objectName: "resumePicker"; pickers: source }
    MicrophoneSettingsDialog { objectName: "microphoneDialog" }
    EdgeNodePickerDialog { objectName: "edgePicker"; pickers: source }
    AnswerInstructionsPicker { objectName: "instructions"; pickers: source }
    InSessionSettingsSheet { objectName: "sessionSheet"; pickers: source }

    Component {
        id: hotwordComponent
        HotwordEditorDialog { objectName: "hotwordEditor"; pickers: source }
    }
    Component {
        id: jdComponent
        InterviewJdSelectorDialog {
            objectName: "jdSelector"
            onSelected: (attemptId, title) => scene.jdChoice = attemptId + ":" + title
            onCreateRequested: scene.jdChoice = "create"
        }
    }

    AudioPreflightPanel {
        objectName: "preflight"
        visible: scene.preflightShown
        anchors.centerIn: parent
        width: 560
        permissionsKnown: true
        allPermissionsGranted: false
        systemAudioGranted: true
        systemAudioHeard: true
        systemAudioLevel: 0.62
        microphoneGranted: false
        microphoneAvailable: false
        errorText: ""
    }
}
