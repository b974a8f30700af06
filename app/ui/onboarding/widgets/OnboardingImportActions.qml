import QtQuick
import Kestrova

// The import page's action block: the free line, the last import problem, the import button
// and the captions.
Column {
    id: root
    required property OnboardingPage page
    readonly property OnboardingFlowViewModel flow: root.page.flow
    objectName: "onboardingImportActions"
    spacing: 14
    OnboardingFreeLine {
        width: parent.width
        lead: qsTr("Import it and get ")
        highlight: qsTr("a free")
        tail: qsTr(" resume analysis")
    }
    Text {
        objectName: "onboardingImportError"
        visible: root.flow.importError !== ""
        width: parent.width
        text: root.flow.importError
        textFormat: Text.PlainText
        font: AppTheme.font(14)
        color: OnboardingStyle.error
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    OnboardingPrimaryButton {
        objectName: "onboardingImportButton"
        width: parent.width
        label: qsTr("Import resume")
        iconName: "upload"
        loading: root.page.importBusy
        onTriggered: root.page.pickResume()
    }
    OnboardingCaption {
        width: parent.width
        iconName: "lock"
        text: qsTr("Encrypted · used for nothing else · delete any time")
    }
    OnboardingCaption {
        width: parent.width
        text: qsTr("PDF or Word; you can also drag it into the window")
    }
}
